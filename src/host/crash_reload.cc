// The window's answer to a page whose process ended (crash_reload.h).
#include "host/crash_reload.h"

namespace tickwell {

CrashStep CrashReload::on_crash(const Crash& crash) {
  if (crash.by_host || crash.window_closed) return CrashStep::ignore;
  // A closing window does not bring the page back: what it had not sent is gone.
  if (crash.closing) return CrashStep::end_close_wait;
  if (reloads_ < MAX_CRASH_RELOADS) {
    ++reloads_;
    return CrashStep::reload;
  }
  return CrashStep::show_failure;
}

}  // namespace tickwell
