// The page server's request handling on top of the library's static files.
#include "server/ui_request_handler.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <system_error>

#include "storage/paths.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;

fs::path resolved_or_lexical(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return fs::absolute(path, error).lexically_normal();
  return resolved;
}

bool lies_within(const fs::path& path, const fs::path& root) {
  auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

bool names_this_server(std::string_view host_header, std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  for (std::string_view name : {host, std::string_view("localhost")}) {
    if (equal_ignoring_ascii_case(host_header, std::string(name) + suffix)) return true;
  }
  return false;
}

UiRequestHandler::UiRequestHandler(const fs::path& directory)
    : directory_(directory), root_(resolved_or_lexical(directory)) {}

std::optional<int> UiRequestHandler::refusal(std::string_view request_path) const {
  // The library opens files through C strings, so a decoded NUL would cut
  // the name short of what was checked.
  if (request_path.find('\0') != std::string_view::npos) return 400;
  std::string relative(request_path);
  relative.erase(0, relative.find_first_not_of('/'));
  // The library answers a folder path with the folder's index page.
  if (relative.empty() || relative.back() == '/') relative += "index.html";
  // Joined as text, as the library joins it: a second leading slash must not
  // turn the request into an absolute path.
  const fs::path target = resolved_or_lexical(path_from_text(path_text(root_) + "/" + relative));
  if (!lies_within(target, root_)) return 404;
  return std::nullopt;
}

void UiRequestHandler::install(httplib::Server& server, const std::string& host, int port) const {
  if (!server.set_mount_point("/", path_text(root_))) {
    throw std::runtime_error("cannot serve the page files from " + path_text(directory_) +
                             ": not a folder");
  }
  for (const ContentTypeEntry& entry : UI_CONTENT_TYPES) {
    server.set_file_extension_and_mimetype_mapping(entry.extension, entry.type);
  }
  // Sets the refusal's status (and headers) on `response`; false when the
  // request may be answered.
  auto refuse = [handler = *this, host, port](const httplib::Request& request,
                                              httplib::Response& response) {
    if (request.get_header_value_count("Host") != 1 ||
        !names_this_server(request.get_header_value("Host"), host, port)) {
      response.status = 421;  // Misdirected Request
    } else if (request.method != "GET" && request.method != "HEAD") {
      response.status = 405;
      response.set_header("Allow", ALLOWED_METHODS);
    } else if (const std::optional<int> status = handler.refusal(request.path)) {
      response.status = *status;
    } else {
      return false;
    }
    return true;
  };
  server.set_pre_routing_handler(
      [refuse](const httplib::Request& request, httplib::Response& response) {
        return refuse(request, response) ? httplib::Server::HandlerResponse::Handled
                                         : httplib::Server::HandlerResponse::Unhandled;
      });
  // A client that waits for leave to send a body is refused before it does.
  server.set_expect_100_continue_handler(
      [refuse](const httplib::Request& request, httplib::Response& response) {
        return refuse(request, response) ? response.status : 100;
      });
  // The one hook that sees every response before it is written, error
  // answers of the library included; default headers would add a second copy.
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", CACHE_CONTROL_VALUE);
    response.set_header("Content-Security-Policy", CONTENT_SECURITY_POLICY_VALUE);
    response.set_header("X-Content-Type-Options", CONTENT_TYPE_OPTIONS_VALUE);
  });
  server.set_logger(nullptr);
}

}  // namespace tickwell
