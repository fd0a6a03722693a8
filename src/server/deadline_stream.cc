// The page server's connection stream: deadlines and the head budget.
#include "server/deadline_stream.h"

#include <algorithm>
#include <cstring>

namespace tickwell {
namespace {

// One read from the socket at most; the library asks for a byte at a time.
constexpr std::size_t BUFFER_SIZE = 4096;

std::chrono::milliseconds time_left(DeadlineStream::Clock::time_point deadline) {
  // Rounded up, so that 0.3 ms left becomes 1 ms and not 0, which `wait` takes as expired. A
  // deadline in the past gives 0, never a negative timeout.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - DeadlineStream::Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

DeadlineStream::DeadlineStream(NativeSocket socket, std::size_t max_head_bytes,
                               std::size_t max_head_lines)
    : socket_(socket),
      max_head_bytes_(max_head_bytes),
      max_head_lines_(max_head_lines),
      deadline_(Clock::now()),
      buffer_(BUFFER_SIZE) {
  // On a socket that still blocks, a receive or send could outlast any deadline, so the stream
  // counts as broken from the start.
  broken_ = !make_non_blocking(socket_);
}

bool DeadlineStream::wait(bool for_writing, Clock::time_point deadline) const {
  for (;;) {
    const std::chrono::milliseconds left = time_left(deadline);
    // Checked before the socket is, so a passed deadline fails even when bytes are ready. The loop
    // waits again if the system's wait ends a little early.
    if (left.count() == 0) return false;
    if (wait_until_ready(socket_, for_writing, left)) return true;
  }
}

bool DeadlineStream::wait_for_request(Clock::time_point deadline) {
  if (broken_) return false;
  // Bytes of the next request may have been read along with the last one; the socket would not
  // show them, and waiting for it could time out.
  return has_buffered_input() || wait(false, deadline);
}

// Starts the counts afresh for each request but leaves the buffer alone, since it may already hold
// the start of this one.
void DeadlineStream::begin_request(Clock::time_point deadline) {
  deadline_ = deadline;
  head_bytes_ = 0;
  head_lines_ = 0;
  line_end_sent_ = 0;
  head_ended_ = false;
  line_.clear();
  framing_ = HeadFraming();
}

bool DeadlineStream::fill() {
  if (buffer_start_ < buffer_end_) return true;
  buffer_start_ = buffer_end_ = 0;
  while (!broken_) {
    // Tries the socket first and waits only when nothing has arrived. The end of the stream, a
    // failure and a passed deadline all end in false.
    const SocketTransfer got = receive_now(socket_, buffer_.data(), buffer_.size());
    if (got.outcome == SocketTransfer::moved) {
      buffer_end_ = got.count;
      return true;
    }
    if (got.outcome != SocketTransfer::not_ready || !wait(false, deadline_)) break;
  }
  return false;
}

void DeadlineStream::finish(Clock::time_point until, std::size_t max_bytes) {
  if (broken_) return;
  // The client sees the end of the answer first, then its input is drained: closing a socket with
  // unread input can reset the connection and lose an answer still on its way.
  end_sending(socket_);
  deadline_ = until;
  // Whole buffers are dropped, so the total may pass `max_bytes` by less than one buffer.
  for (std::size_t dropped = 0; dropped < max_bytes && fill(); buffer_start_ = buffer_end_) {
    dropped += buffer_end_ - buffer_start_;
  }
}

ssize_t DeadlineStream::read(char* ptr, std::size_t size) {
  if (size == 0) return 0;
  if (head_ended_ || head_lines_ >= max_head_lines_ || !framing_.sound()) return -1;
  // When the budget runs out inside the request line, the library is handed a made-up line end,
  // one byte per call, so that it gets a finished line rather than a failed read; the read after
  // that fails. Past the first line the read fails at once.
  if (head_bytes_ >= max_head_bytes_) {
    if (head_lines_ > 0 || line_end_sent_ == 2) return -1;
    *ptr = "\r\n"[line_end_sent_++];
    return 1;
  }
  if (!fill()) return -1;
  const char* start = buffer_.data() + buffer_start_;
  const char* available_end = buffer_.data() + buffer_end_;
  const char* line_end = std::find(start, available_end, '\n');
  const bool ends_line = line_end != available_end;
  // Stops at the first line end, so that `framing_` gets one line at a time and the line limit is
  // exact. With "GET / HTTP/1.1\r\nHost" buffered and 100 bytes asked for, 16 are given.
  const std::size_t count =
      std::min({size, static_cast<std::size_t>(line_end - start) + (ends_line ? 1 : 0),
                max_head_bytes_ - head_bytes_});
  std::memcpy(ptr, start, count);
  line_.append(start, count);
  head_bytes_ += count;
  buffer_start_ += count;
  // `line_` is not empty here: `fill` left at least one byte, and `size` and the budget left are
  // both above zero.
  if (line_.back() == '\n') {
    ++head_lines_;
    framing_.take_line(line_);
    line_.clear();
  }
  return static_cast<ssize_t>(count);
}

ssize_t DeadlineStream::write(const char* ptr, std::size_t size) {
  std::size_t sent = 0;
  while (sent < size && !broken_) {
    const SocketTransfer put = send_now(socket_, ptr + sent, size - sent);
    if (put.outcome == SocketTransfer::moved) {
      sent += put.count;
      // A large answer (a whole checklist the page fetches) is not cut for
      // its size: each byte taken gives the rest of the answer more time, at
      // the slowest pace a busy window reads. A client that stops reading
      // still meets the deadline.
      deadline_ += std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(static_cast<double>(put.count) / SLOWEST_READ_PER_SECOND));
    } else if (put.outcome != SocketTransfer::not_ready || !wait(true, deadline_)) {
      // Stays set, so later reads and writes fail at once: an answer cut partway cannot be taken
      // up again. The caller gets the full size or -1, never a partial count.
      broken_ = true;
    }
  }
  return broken_ ? -1 : static_cast<ssize_t>(size);
}

bool DeadlineStream::is_readable() const {
  // Buffered bytes count first, since the socket itself may have nothing more to show.
  return !broken_ && (buffer_start_ < buffer_end_ || wait(false, deadline_));
}

bool DeadlineStream::is_writable() const { return !broken_ && wait(true, deadline_); }

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip.clear();
  port = -1;
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip.clear();
  port = -1;
}

}  // namespace tickwell
