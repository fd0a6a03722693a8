// What the window does when its page's web process ends: every platform's
// host follows it. A plain state machine, fed with what the web view says.
#pragma once

namespace tickwell {

enum class CrashStep {
  ignore,          // the host ended the process itself, or the window has closed
  end_close_wait,  // the window is closing: the page is asked nothing more, and
                   // what it had not sent is gone (CloseWait::page_gone)
  reload,          // load the page again
  show_failure,    // the page keeps failing: show PAGE_FAILED_TITLE in its place
};

// A page whose web process keeps crashing is not reloaded forever: after
// MAX_CRASH_RELOADS reloads in the window's life, the next crash shows the
// failure.
class CrashReload {
 public:
  static constexpr int MAX_CRASH_RELOADS = 3;

  struct Crash {
    bool by_host = false;        // the host asked the engine to end the process
    bool window_closed = false;  // the window is gone
    bool closing = false;        // the window waits for the page before it closes
  };

  // The page's process ended as `crash` says. Returns what to do.
  CrashStep on_crash(const Crash& crash);

 private:
  int reloads_ = 0;
};

}  // namespace tickwell
