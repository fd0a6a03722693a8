// The page server: port choice, start and stop around the HTTP library.
#include "server/local_ui_server.h"

#include <httplib.h>

#include <memory>
#include <stdexcept>

#include "server/ui_request_handler.h"

namespace tickwell {

int choose_port(int preferred_port, const PortProbe& probe) {
  if (probe.binds(preferred_port)) return preferred_port;
  for (int port : FALLBACK_UI_PORTS) {
    if (probe.binds(port)) return port;
  }
  return probe.system_port();
}

LocalUiServer::LocalUiServer(std::filesystem::path directory, std::string host, int preferred_port,
                             ConnectionLimits limits)
    : directory_(std::move(directory)),
      host_(std::move(host)),
      preferred_port_(preferred_port),
      port_(preferred_port),
      limits_(limits) {}

LocalUiServer::~LocalUiServer() { stop(); }

int LocalUiServer::_choose_port() const {
  const PortProbe probe{
      [this](int port) { return port_binds(host_, port); },
      [this] { return system_assigned_port(host_); },
  };
  return choose_port(preferred_port_, probe);
}

void LocalUiServer::start() {
  if (httpd_) throw std::runtime_error("the page server on " + url("/") + " is already serving");
  auto server = std::make_unique<BoundedHttpServer>(limits_);
  const UiRequestHandler handler(directory_);
  port_ = _choose_port();
  handler.install(*server, host_, port_);
  // No file of the folder lies under the answers' path: the folder's files
  // are looked for first, and a request for it comes here. A HEAD request
  // would take the answer without its body.
  server->Get(std::string(PARKED_ANSWERS_PATH) + "([0-9a-f]{32})",
              [this](const httplib::Request& request, httplib::Response& response) {
                std::optional<std::string> text;
                if (request.method == "GET") text = answers_.take(request.matches[1].str());
                if (!text) {
                  response.status = 404;
                  return;
                }
                // Sent from the text taken, not from a copy (14 MB at 100k tasks),
                // and freed as soon as it has gone.
                auto body = std::make_shared<std::optional<std::string>>(std::move(text));
                const std::size_t size = (*body)->size();
                response.set_content_provider(
                    size, "application/json; charset=utf-8",
                    [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                      return sink.write((*body)->data() + offset, length);
                    },
                    [this, body](bool) {
                      body->reset();
                      if (after_answer_) after_answer_();
                    });
              });
  server->set_address_family(AF_INET);
  // Without it each small response waits for the peer's delayed ACK.
  server->set_tcp_nodelay(true);
  server->set_socket_options(
      [](auto socket) { set_address_reuse_only(static_cast<std::uintptr_t>(socket)); });
  if (!server->listen_on(host_, port_)) {
    throw std::runtime_error("cannot serve the page on " + url("/") + ": the port cannot be bound");
  }
  BoundedHttpServer* running = server.get();
  httpd_ = std::move(server);
  thread_ = std::thread([running] { running->serve(); });
  // Once the loop has taken a connection, the URL loads at once, and a
  // `stop` right after `start` reaches the loop (the library ignores one
  // before it runs).
  bool serving = false;
  try {
    serving = running->wait_until_serving();
  } catch (...) {
    stop();
    throw;
  }
  if (!serving) {
    stop();
    throw std::runtime_error("cannot serve the page on " + url("/") +
                             ": the server takes no connection");
  }
}

std::string LocalUiServer::url(std::string_view path) const {
  return "http://" + host_ + ":" + std::to_string(port_) + std::string(path);
}

std::string LocalUiServer::park_answer(std::string text) {
  return std::string(PARKED_ANSWERS_PATH) + answers_.park(std::move(text));
}

void LocalUiServer::stop() {
  if (!httpd_) return;
  httpd_->shut_down();
  if (thread_.joinable()) thread_.join();
  httpd_.reset();
}

}  // namespace tickwell
