// The page server's HTTP server: the library's request handling, with every
// connection served on a thread of its own under fixed limits, so that no
// client, however slow, idle, large or numerous, stalls the others, grows the
// program's memory or keeps it from stopping.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace tickwell {

struct ConnectionLimits {
  // Connections served at once, well below the process's usual limit of
  // 1024 descriptors. When a new one comes, the connection that has waited
  // longest for its next request makes way (one whose request has begun to
  // arrive waits no more, read or not); when none is waiting, the one whose
  // head (request line and headers) has been arriving longest, for at least
  // `slow_head_time`; when there is none either, the new one is closed as
  // soon as it is accepted.
  std::size_t max_connections = 128;
  // A browser on this machine sends a request's head in one piece, read a
  // moment after it began to arrive; 2 s leaves room for a thread starved on
  // a busy machine many times over. A client that takes longer holds its
  // place only while no new connection needs it: clients that trickle their
  // heads cannot keep the page's own requests out.
  std::chrono::milliseconds slow_head_time{2000};
  // How long a connection may wait before its next request begins.
  std::chrono::milliseconds idle_timeout{5000};
  // From a request's first byte to the last byte of its answer; moved on as
  // a large answer is taken (SLOWEST_READ_PER_SECOND, deadline_stream.h).
  std::chrono::milliseconds request_deadline{10000};
  // The request line and the headers together.
  std::size_t max_head_bytes = 16 * 1024;
  std::size_t max_header_count = 100;
  std::size_t max_requests_per_connection = 1000;
};

class BoundedHttpServer : public httplib::Server {
 public:
  explicit BoundedHttpServer(ConnectionLimits limits = {});
  // Shuts down, as `shut_down` does.
  ~BoundedHttpServer() override;
  BoundedHttpServer(const BoundedHttpServer&) = delete;
  BoundedHttpServer& operator=(const BoundedHttpServer&) = delete;

  // Binds to (host, port) and listens with a queue deep enough for a burst
  // of connections. Returns false when the port cannot be bound.
  bool listen_on(const std::string& host, int port);
  // Runs the serving loop on the calling thread after `listen_on`, until
  // `shut_down`; returns false when the loop failed.
  bool serve();
  // Blocks until the loop `serve` runs has accepted a connection (it makes
  // one itself), or has ended. Returns false when the loop ended, or the
  // connection was refused: the server does not serve. Throws what
  // `port_accepts` throws.
  bool wait_until_serving();
  // Stops accepting, cuts every open connection and waits until their
  // threads have let go, which they do at once whatever their clients do.
  // Requests being answered are not finished. Does nothing the second time.
  void shut_down();

  // Connections being served now.
  std::size_t open_connections() const;
  // Those of them whose request's head is being read.
  std::size_t connections_reading_heads() const;

 private:
  enum class Phase {
    waiting,       // for its next request (or its first)
    reading_head,  // of a request that has begun to arrive
    answering,     // a request whose head has been read
  };
  struct OpenConnection {
    Phase phase = Phase::waiting;
    // When it entered its phase.
    std::chrono::steady_clock::time_point since;
    // Cut to make way for a newer one; its thread has yet to let go.
    bool cut = false;
  };

  // Called by the library's loop, on its thread, for each accepted socket:
  // hands it to a thread of its own, or closes it when the server is full
  // or shutting down.
  bool process_and_close_socket(socket_t sock) override;
  // Whether there is room for one more connection, once the one waiting
  // longest for a request, or else the one slowest to send a head, has been
  // cut if need be. Called with the lock held.
  bool make_room();
  // Cuts a connection to make way for a new one. Called with the lock held.
  void cut_to_make_way(socket_t sock);
  void serve_connection(socket_t sock);
  void set_phase(socket_t sock, Phase phase);
  // Forgets and closes a connection's socket.
  void release(socket_t sock);

  const ConnectionLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<socket_t, OpenConnection> open_;
  std::string host_;
  int port_ = 0;
  bool accepted_any_ = false;
  bool loop_ended_ = false;
  bool shutting_down_ = false;
};

}  // namespace tickwell
