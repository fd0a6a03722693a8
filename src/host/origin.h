// Web origins of the page's addresses: which documents may use the script
// bridge, and where the window may navigate.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tickwell {

// The origin of an http or https URL as "scheme://host:port" (scheme and host
// in lower case, the default port written out, an IPv6 host in brackets);
// nullopt for any other URL or text that is not a URL.
std::optional<std::string> url_origin(std::string_view url);

// Whether both URLs have an origin and it is the same.
bool same_origin(std::string_view a, std::string_view b);

// Whether a frame may navigate to `target` while the page is served from
// `page_url`: only addresses of the page's own origin, plus the empty
// documents "about:blank" and "about:srcdoc", which take their creator's.
bool navigation_allowed(std::string_view page_url, std::string_view target);

// The pattern that limits the bridge's user script to the page's scheme and
// host ("http://127.0.0.1/*": the web view's patterns cannot name a port, so
// the bridge itself checks the port); nullopt when `page_url` has no origin.
std::optional<std::string> origin_pattern(std::string_view page_url);

}  // namespace tickwell
