// The page server's request handling on top of the library's static files.
#include "server/ui_request_handler.h"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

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

}  // namespace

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
  const fs::path target = resolved_or_lexical(fs::path(root_.string() + "/" + relative));
  if (!lies_within(target, root_)) return 404;
  return std::nullopt;
}

void UiRequestHandler::install(httplib::Server& server) const {
  if (!server.set_mount_point("/", root_.string())) {
    throw std::runtime_error("cannot serve the page files from " + directory_.string() +
                             ": not a folder");
  }
  for (const ContentTypeEntry& entry : UI_CONTENT_TYPES) {
    server.set_file_extension_and_mimetype_mapping(entry.extension, entry.type);
  }
  server.set_pre_routing_handler(
      [handler = *this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<int> status = handler.refusal(request.path);
        if (!status) return httplib::Server::HandlerResponse::Unhandled;
        response.status = *status;
        return httplib::Server::HandlerResponse::Handled;
      });
  // The one hook that sees every response before it is written, error
  // answers of the library included; default headers would add a second copy.
  server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", CACHE_CONTROL_VALUE);
    response.set_header("Content-Security-Policy", CONTENT_SECURITY_POLICY_VALUE);
  });
  server.set_logger(nullptr);
}

}  // namespace tickwell
