// What the window does when its page does not load: the page server can
// refuse a connection for a moment (while it is full of clients that send
// nothing useful), so the window asks again a few times, waiting longer each
// time, before it says it could not load its page. Every platform's host
// follows it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace tickwell {

// The waits before each new attempt. Together they outlast the page
// server's slow_head_time (2 s), after which a new connection always finds
// a place, and stay short enough that a page that cannot come is reported
// within 4 s.
inline constexpr std::array<std::chrono::milliseconds, 4> PAGE_LOAD_RETRY_DELAYS = {
    std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
    std::chrono::milliseconds(2000)};

struct PageLoadStep {
  enum Kind { load_again, give_up };
  Kind kind;
  // How long to wait before loading again (zero when giving up).
  std::chrono::milliseconds delay{0};

  bool operator==(const PageLoadStep&) const = default;
};

class PageLoadRetry {
 public:
  // A load of the page failed: the connection broke or was refused, or the
  // server answered with an error status. Returns the next step: load again
  // after the next delay, or give up once every delay has been used since
  // the page last loaded.
  PageLoadStep on_failed();
  // The page loaded: a later failure starts the delays afresh.
  void on_loaded() { failures_ = 0; }

 private:
  std::size_t failures_ = 0;
};

}  // namespace tickwell
