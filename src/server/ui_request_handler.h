// How the page server answers requests: the page's files from one folder,
// never anything outside it, only to requests that name the server itself,
// every response uncached and limited to its own origin.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace tickwell {

// Headers on every response, whatever its status.
inline constexpr const char* CACHE_CONTROL_VALUE = "no-store";
inline constexpr const char* CONTENT_SECURITY_POLICY_VALUE =
    "default-src 'self'; frame-ancestors 'none'";
inline constexpr const char* CONTENT_TYPE_OPTIONS_VALUE = "nosniff";
// The methods answered; any other gets 405 before its body is read.
inline constexpr const char* ALLOWED_METHODS = "GET, HEAD";

// Content types by file extension (without the dot).
struct ContentTypeEntry {
  const char* extension;
  const char* type;
};
inline constexpr ContentTypeEntry UI_CONTENT_TYPES[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"ico", "image/vnd.microsoft.icon"},
    {"json", "application/json"},
    {"woff2", "font/woff2"},
};

// Whether a request's Host header value names the server listening on
// (`host`, `port`): "host:port" or "localhost:port", the name in any letter
// case. Any other name could be a site's own name pointed at this machine,
// whose pages could then read the server's.
bool names_this_server(std::string_view host_header, std::string_view host, int port);

class UiRequestHandler {
 public:
  // `directory` is the folder whose files are served; it is resolved (links
  // followed) once, here.
  explicit UiRequestHandler(const std::filesystem::path& directory);

  // Sets `server`, which listens on (`host`, `port`), up to serve the folder
  // as static files, refuse what `refusal` refuses, add the headers above to
  // every response, and log nothing. Throws std::runtime_error naming the
  // folder when it is not one.
  void install(httplib::Server& server, const std::string& host, int port) const;

  // nullopt when a request for `request_path` (already percent-decoded, no
  // query) may be answered from the folder; otherwise the status to answer
  // with: 400 for a path holding a NUL character, 404 for one that would
  // leave the folder, through ".." or through a symbolic link.
  std::optional<int> refusal(std::string_view request_path) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path directory_;
  std::filesystem::path root_;
};

}  // namespace tickwell
