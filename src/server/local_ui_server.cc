// The page server: port choice, start and stop around the HTTP library.
#include "server/local_ui_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "server/ui_request_handler.h"

namespace tickwell {
namespace {

// Idle keep-alive connections and slow requests are dropped after this long,
// so that `stop` does not wait long for the connection threads.
constexpr time_t CONNECTION_TIMEOUT_SECONDS = 1;

}  // namespace

int choose_port(int preferred_port, const PortProbe& probe) {
  if (probe.binds(preferred_port)) return preferred_port;
  for (int port : FALLBACK_UI_PORTS) {
    if (probe.binds(port)) return port;
  }
  return probe.system_port();
}

LocalUiServer::LocalUiServer(std::filesystem::path directory, std::string host, int preferred_port)
    : directory_(std::move(directory)),
      host_(std::move(host)),
      preferred_port_(preferred_port),
      port_(preferred_port) {}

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
  auto server = std::make_unique<httplib::Server>();
  UiRequestHandler(directory_).install(*server);
  port_ = _choose_port();
  server->set_address_family(AF_INET);
  // Without it each small response waits for the peer's delayed ACK.
  server->set_tcp_nodelay(true);
  server->set_socket_options(
      [](auto socket) { set_address_reuse_only(static_cast<std::uintptr_t>(socket)); });
  server->set_keep_alive_timeout(CONNECTION_TIMEOUT_SECONDS);
  server->set_read_timeout(CONNECTION_TIMEOUT_SECONDS, 0);
  if (!server->bind_to_port(host_, port_)) {
    throw std::runtime_error("cannot serve the page on " + url("/") + ": the port cannot be bound");
  }
  httplib::Server* running = server.get();
  auto loop_ended = std::make_shared<std::atomic<bool>>(false);
  httpd_ = std::move(server);
  thread_ = std::thread([running, loop_ended] {
    running->listen_after_bind();
    loop_ended->store(true);
  });
  // The socket already listens; waiting for the loop to run makes a `stop`
  // right after `start` reach it (the library ignores a stop before that).
  for (int waited = 0; !running->is_running() && !loop_ended->load() && waited < 10000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string LocalUiServer::url(std::string_view path) const {
  return "http://" + host_ + ":" + std::to_string(port_) + std::string(path);
}

void LocalUiServer::stop() {
  if (!httpd_) return;
  httpd_->stop();
  if (thread_.joinable()) thread_.join();
  httpd_.reset();
}

}  // namespace tickwell
