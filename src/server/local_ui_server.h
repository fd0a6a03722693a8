// The loopback HTTP server that serves the page's files to the window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "server/bounded_http_server.h"
#include "server/parked_answers.h"
#include "server/port_probe.h"

namespace tickwell {

inline constexpr const char* DEFAULT_UI_HOST = "127.0.0.1";
inline constexpr int DEFAULT_UI_PORT = 38421;
// Tried in this order after the preferred port; fixed, whatever that port is.
inline constexpr int FALLBACK_UI_PORTS[] = {38422, 38423, 38424};

// What the port choice asks of the system (see port_probe.h for the native one).
struct PortProbe {
  std::function<bool(int port)> binds;  // false when the port cannot be bound
  std::function<int()> system_port;     // a port the system assigns
};

// The preferred port when it binds, else the first fallback that binds, else
// a system-assigned port. Errors of the probe other than a failed bind pass
// through.
int choose_port(int preferred_port, const PortProbe& probe);

class LocalUiServer {
 public:
  // Opens no socket; `port()` is `preferred_port` until `start`. `limits`
  // bound what each client may take of the server (tests shorten them).
  explicit LocalUiServer(std::filesystem::path directory, std::string host = DEFAULT_UI_HOST,
                         int preferred_port = DEFAULT_UI_PORT, ConnectionLimits limits = {});
  // Stops serving, as `stop` does.
  ~LocalUiServer();
  LocalUiServer(const LocalUiServer&) = delete;
  LocalUiServer& operator=(const LocalUiServer&) = delete;

  // Chooses the port and serves `directory` on a background thread; returns
  // with the server listening. Throws std::runtime_error while it already
  // serves, and when the folder cannot be served, the port choice fails,
  // the chosen port cannot be bound (another program took it since the
  // probe) or the serving loop ends at once.
  void start();
  // "http://" host ":" port, then `path` unchanged.
  std::string url(std::string_view path = "/index.html") const;
  // Holds `text` for one GET of the path returned (PARKED_ANSWERS_PATH and a
  // fresh ticket, no host), answered as JSON; any other request for it, a
  // second GET or one after more answers were parked is answered 404.
  // Safe to call from any thread, also before `start`.
  std::string park_answer(std::string text);
  // Calls `done` on the server's thread after each parked answer has been
  // sent (or its client went) and its text freed. Set it before `start`.
  void after_answer(std::function<void()> done) { after_answer_ = std::move(done); }
  // Ends serving and releases the port at once: open connections are cut,
  // requests still being answered are not finished. Does nothing before
  // `start` or when already stopped.
  void stop();

  // The port to serve on, as `start` chooses it: probes the real sockets.
  int _choose_port() const;

  const std::filesystem::path& directory() const { return directory_; }
  const std::string& host() const { return host_; }
  int preferred_port() const { return preferred_port_; }
  int port() const { return port_; }
  bool serving() const { return httpd_ != nullptr; }
  // Connections being served now; 0 when not serving.
  std::size_t open_connections() const { return httpd_ ? httpd_->open_connections() : 0; }
  std::size_t connections_reading_heads() const {
    return httpd_ ? httpd_->connections_reading_heads() : 0;
  }

 private:
  std::filesystem::path directory_;
  std::string host_;
  int preferred_port_;
  int port_;
  ConnectionLimits limits_;
  ParkedAnswers answers_;
  std::function<void()> after_answer_;
  std::unique_ptr<BoundedHttpServer> httpd_;
  std::thread thread_;
};

}  // namespace tickwell
