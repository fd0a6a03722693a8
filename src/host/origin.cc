// Origins through GLib's URI parser.
#include "host/origin.h"

#include <glib.h>

namespace tickwell {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string text) {
  for (char& c : text) c = g_ascii_tolower(c);
  return text;
}

struct Origin {
  std::string scheme;
  std::string host;  // an IPv6 address in brackets
  int port = 0;
};

// The strings GLib returns belong to `uri`, so they are copied into the Origin before the unref.
std::optional<Origin> parse_origin(std::string_view url) {
  std::string text(url);
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return std::nullopt;
  std::optional<Origin> origin;
  std::string scheme = lower(g_uri_get_scheme(uri));
  const char* host = g_uri_get_host(uri);
  if ((scheme == "http" || scheme == "https") && host != nullptr && *host != '\0') {
    int port = g_uri_get_port(uri);
    if (port < 0) port = scheme == "http" ? 80 : 443;
    std::string host_text = lower(host);
    // GLib returns an IPv6 host without its brackets: "::1" becomes "[::1]", which keeps its
    // colons apart from the one before the port.
    if (host_text.find(':') != std::string::npos) host_text = "[" + host_text + "]";
    origin = Origin{scheme, host_text, port};
  }
  g_uri_unref(uri);
  return origin;
}

}  // namespace

std::optional<std::string> url_origin(std::string_view url) {
  std::optional<Origin> origin = parse_origin(url);
  if (!origin) return std::nullopt;
  return origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port);
}

bool same_origin(std::string_view a, std::string_view b) {
  std::optional<std::string> origin_a = url_origin(a);
  // Testing origin_a first matters: two empty optionals compare equal, so two texts without an
  // origin would otherwise match.
  return origin_a && origin_a == url_origin(b);
}

bool navigation_allowed(std::string_view page_url, std::string_view target) {
  if (target == "about:blank" || target == "about:srcdoc") return true;
  return same_origin(page_url, target);
}

std::optional<std::string> origin_pattern(std::string_view page_url) {
  std::optional<Origin> origin = parse_origin(page_url);
  if (!origin) return std::nullopt;
  return origin->scheme + "://" + origin->host + "/*";
}

}  // namespace tickwell
