// The page server's connections: one thread each, admitted up to a limit,
// cut all at once when the server stops.
#include "server/bounded_http_server.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "server/connection_socket.h"
#include "server/deadline_stream.h"
#include "server/port_probe.h"

namespace tickwell {
namespace {

// How long, and how much, a refused client may go on sending (its input is
// dropped) before its connection is closed.
constexpr std::chrono::seconds LINGER_TIME{1};
constexpr std::size_t LINGER_BYTES = 1024 * 1024;

// Descriptors of connections cut to make way, not yet let go by their
// threads, may take the server this many times over its limit at most.
constexpr std::size_t MAX_HELD_FACTOR = 2;

// Connections the system may queue before the loop accepts them.
constexpr int LISTEN_BACKLOG = 128;

// The library's loop hands each accepted socket to a task queue; this one
// runs the task at once on the loop's thread, where
// `process_and_close_socket` decides what becomes of the connection.
class RunAtOnce : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

void answer_then_close(httplib::Request& request) {
  // The library writes "Connection: close" on the answer when the request
  // asked for it.
  request.headers.erase("Connection");
  request.headers.emplace("Connection", "close");
}

}  // namespace

BoundedHttpServer::BoundedHttpServer(ConnectionLimits limits) : limits_(limits) {
  // Both are only advertised in each answer's Keep-Alive header; the
  // connection threads keep the limits themselves.
  set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits_.idle_timeout).count());
  set_keep_alive_max_count(limits_.max_requests_per_connection);
  new_task_queue = [] { return new RunAtOnce; };
}

BoundedHttpServer::~BoundedHttpServer() { shut_down(); }

bool BoundedHttpServer::listen_on(const std::string& host, int port) {
  if (!bind_to_port(host, port)) return false;
  host_ = host;
  port_ = port;
  // The library listens with a queue of 5: a page opening a few connections
  // at once, while the loop starts the threads of earlier ones, would see
  // some refused and retried a second later. Where the system keeps the
  // first depth, the server still serves, only less promptly.
  set_listen_backlog(static_cast<NativeSocket>(svr_sock_.load()), LISTEN_BACKLOG);
  return true;
}

bool BoundedHttpServer::serve() {
  const bool served = listen_after_bind();
  std::lock_guard<std::mutex> lock(mutex_);
  loop_ended_ = true;
  changed_.notify_all();
  return served;
}

bool BoundedHttpServer::wait_until_serving() {
  // Only an accepted connection shows that the loop serves: one whose very
  // first accept fails has run and ended all the same.
  if (!port_accepts(host_, port_)) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return accepted_any_ || loop_ended_; });
  return accepted_any_;
}

void BoundedHttpServer::shut_down() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutting_down_) return;
    shutting_down_ = true;
    for (const auto& [sock, connection] : open_) cut_connection(static_cast<NativeSocket>(sock));
  }
  stop();
  // A loop that never ran leaves the listening socket open; the library
  // closes it only from a running loop.
  const socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
  if (listening != INVALID_SOCKET) close_connection_socket(static_cast<NativeSocket>(listening));
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return open_.empty(); });
}

std::size_t BoundedHttpServer::open_connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.size();
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepted_any_) {
      accepted_any_ = true;
      changed_.notify_all();
    }
    if (shutting_down_ || !make_room()) {
      close_connection_socket(static_cast<NativeSocket>(sock));
      return false;
    }
    open_.emplace(sock, OpenConnection{Phase::waiting, std::chrono::steady_clock::now(), false});
  }
  try {
    std::thread([this, sock] {
      try {
        serve_connection(sock);
      } catch (...) {
        // A failure ends this connection only; the server goes on.
      }
      release(sock);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the connection goes as one over the limit does.
    release(sock);
    return false;
  }
  return true;
}

bool BoundedHttpServer::make_room() {
  using TimePoint = std::chrono::steady_clock::time_point;
  std::size_t live = 0;
  std::vector<std::pair<TimePoint, socket_t>> waiting;
  std::vector<std::pair<TimePoint, socket_t>> slow_heads;
  const TimePoint slow_since = std::chrono::steady_clock::now() - limits_.slow_head_time;
  for (const auto& [sock, connection] : open_) {
    if (connection.cut) continue;
    ++live;
    if (connection.phase == Phase::waiting) waiting.emplace_back(connection.since, sock);
    if (connection.phase == Phase::reading_head && connection.since <= slow_since) {
      slow_heads.emplace_back(connection.since, sock);
    }
  }
  if (live < limits_.max_connections) return true;
  // Cut connections hold their descriptors until their threads let go;
  // while there are that many, a new one is closed as when none waits.
  if (open_.size() >= MAX_HELD_FACTOR * limits_.max_connections) return false;
  std::sort(waiting.begin(), waiting.end());
  for (const auto& [since, sock] : waiting) {
    // Its next request has begun to arrive and its thread has yet to take
    // it up, as on a machine busy enough that a new connection's thread has
    // not run: cutting it would drop a request its client has sent.
    if (has_unread_input(static_cast<NativeSocket>(sock))) continue;
    // A connection between requests may be closed at any time; its client
    // opens another when it has one more.
    cut_to_make_way(sock);
    return true;
  }
  // A head still arriving after so long is not a browser's: the request it
  // has begun is lost, as it would be at its deadline.
  if (slow_heads.empty()) return false;
  cut_to_make_way(std::min_element(slow_heads.begin(), slow_heads.end())->second);
  return true;
}

void BoundedHttpServer::cut_to_make_way(socket_t sock) {
  cut_connection(static_cast<NativeSocket>(sock));
  open_.at(sock).cut = true;
}

void BoundedHttpServer::set_phase(socket_t sock, Phase phase) {
  std::lock_guard<std::mutex> lock(mutex_);
  OpenConnection& connection = open_.at(sock);
  connection.phase = phase;
  connection.since = std::chrono::steady_clock::now();
}

std::size_t BoundedHttpServer::connections_reading_heads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(std::count_if(open_.begin(), open_.end(), [](const auto& entry) {
    return !entry.second.cut && entry.second.phase == Phase::reading_head;
  }));
}

void BoundedHttpServer::serve_connection(socket_t sock) {
  using Clock = DeadlineStream::Clock;
  // The request line, the headers and the blank line that ends them.
  DeadlineStream stream(static_cast<NativeSocket>(sock), limits_.max_head_bytes,
                        limits_.max_header_count + 2);
  for (std::size_t served = 0; served < limits_.max_requests_per_connection; ++served) {
    // A request already read with the one before it has begun: the
    // connection is not waiting.
    if (served > 0 && !stream.has_buffered_input()) set_phase(sock, Phase::waiting);
    if (!stream.wait_for_request(Clock::now() + limits_.idle_timeout)) return;
    set_phase(sock, Phase::reading_head);
    stream.begin_request(Clock::now() + limits_.request_deadline);
    bool body_left = false;
    bool client_closes = false;
    const bool last = served + 1 == limits_.max_requests_per_connection;
    const bool answered =
        process_request(stream, last, client_closes, [&](httplib::Request& request) {
          stream.end_head();
          set_phase(sock, Phase::answering);
          // Request bodies are never read, so what follows one on the
          // connection cannot be taken for the next request. A head that
          // gets here is soundly framed: no Transfer-Encoding, one length.
          if (stream.framing().announces_body()) {
            body_left = true;
            answer_then_close(request);
          }
          // Several ranges would send the file many times over for one
          // small request: such a request is answered with the whole file.
          if (request.ranges.size() > 1) {
            request.ranges.clear();
            request.headers.erase("Range");
          }
        });
    if (answered && (body_left || !stream.head_ended())) {
      stream.finish(Clock::now() + LINGER_TIME, LINGER_BYTES);
      return;
    }
    if (!answered || client_closes) return;
  }
}

void BoundedHttpServer::release(socket_t sock) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(sock);
  // Closed under the lock, so that `shut_down` never cuts a handle the
  // system has given to something else meanwhile.
  close_connection_socket(static_cast<NativeSocket>(sock));
  // Told under the lock: once `shut_down` sees no connection left, the
  // server may be gone, and this thread touches it no more.
  if (open_.empty()) changed_.notify_all();
}

}  // namespace tickwell
