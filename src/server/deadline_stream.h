// One connection of the page server as the HTTP library's stream: every
// request must arrive and be answered by a deadline, its head (request line
// and headers) is read up to a budget and only while its framing is sound,
// and a body is never read.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "server/connection_socket.h"
#include "server/head_framing.h"

namespace tickwell {

// Bytes a second at which an answer is still being taken: each byte sent
// moves the request's deadline on by its share of a second.
inline constexpr double SLOWEST_READ_PER_SECOND = 1 << 20;

class DeadlineStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  // Serves `socket` (put in non-blocking mode here; the caller closes it).
  // A request head may hold at most `max_head_bytes` bytes and
  // `max_head_lines` lines, the request line included.
  DeadlineStream(NativeSocket socket, std::size_t max_head_bytes, std::size_t max_head_lines);

  // Waits for the first byte of the next request (or the peer's end) until
  // `deadline`. Returns false when the time ran out or the connection broke.
  bool wait_for_request(Clock::time_point deadline);
  // Whether bytes read from the socket are still to be handed out (the
  // start of a request sent right after the one before).
  bool has_buffered_input() const { return buffer_start_ < buffer_end_; }
  // Starts a request: its head is read afresh, and reading and writing fail
  // once `deadline` has passed.
  void begin_request(Clock::time_point deadline);
  // The head is complete: no more bytes are read for this request.
  void end_head() { head_ended_ = true; }
  bool head_ended() const { return head_ended_; }
  // The framing of the head read so far.
  const HeadFraming& framing() const { return framing_; }

  // Ends a connection whose peer may still be sending (a body, the rest of
  // a refused head): sends the end, then reads and drops what arrives until
  // the peer's end, `until`, or `max_bytes` dropped. Closing with unread
  // bytes resets the connection, and the peer could lose the answer sent
  // just before.
  void finish(Clock::time_point until, std::size_t max_bytes);

  // Reads of the head, within its budget, a line at most at a time. Once the
  // budget is spent, a read fails; when the request line alone spent it, the
  // line is ended first ("\r\n"), so that the library answers it as too
  // long (414). Once a line is found malformed (head_framing.h), a read
  // fails too, so that the library answers the head as malformed (400)
  // before it reads another line.
  ssize_t read(char* ptr, std::size_t size) override;
  // Sends all of `ptr` before the deadline; -1 when it cannot.
  ssize_t write(const char* ptr, std::size_t size) override;
  bool is_readable() const override;
  bool is_writable() const override;
  // Neither end's address is looked up (the library asks on every request,
  // for a handler that never uses them): empty, and port -1.
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return static_cast<socket_t>(socket_); }

 private:
  // Waits until the socket is ready or the deadline has passed; false then.
  bool wait(bool for_writing, Clock::time_point deadline) const;
  // Tops the buffer up from the socket; false at the end of the stream, on
  // failure or past the deadline.
  bool fill();

  NativeSocket socket_;
  std::size_t max_head_bytes_;
  std::size_t max_head_lines_;
  Clock::time_point deadline_;
  std::vector<char> buffer_;
  std::size_t buffer_start_ = 0;
  std::size_t buffer_end_ = 0;
  bool broken_ = false;
  std::size_t head_bytes_ = 0;
  std::size_t head_lines_ = 0;
  std::size_t line_end_sent_ = 0;
  bool head_ended_ = false;
  // The line being read, and the framing of those before it.
  std::string line_;
  HeadFraming framing_;
};

}  // namespace tickwell
