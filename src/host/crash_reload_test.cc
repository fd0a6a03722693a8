/*
 * Feeds lists of crashes to CrashReload and compares the step returned for each. One object serves
 * a whole row, because its count of reloads must carry over from crash to crash.
 */
#include "host/crash_reload.h"

#include <gtest/gtest.h>

#include <vector>

namespace tickwell {
namespace {

using Crash = CrashReload::Crash;

const Crash CRASH{};
// The values follow the order of Crash's fields: by_host, window_closed, closing. Reordering those
// fields would silently change what these constants mean.
const Crash BY_HOST{true, false, false};
const Crash CLOSED{false, true, false};
const Crash CLOSING{false, false, true};

// The crashes of one window's life, one after another, and the step after each.
TEST(CrashReload, ReloadsAFewTimesThenShowsTheFailure) {
  struct Case {
    const char* name;
    std::vector<Crash> crashes;
    std::vector<CrashStep> steps;
  };
  // In the row for a closing window, the first CLOSING leaves the count at 0 and three crashes
  // bring it to 3. The second CLOSING still ends the wait, as it is decided before the count is
  // read; the last crash finds no reload left.
  const Case cases[] = {
      {"reloads three times, then gives up",
       {CRASH, CRASH, CRASH, CRASH, CRASH},
       {CrashStep::reload, CrashStep::reload, CrashStep::reload, CrashStep::show_failure,
        CrashStep::show_failure}},
      {"the host's own ending counts for nothing",
       {BY_HOST, BY_HOST, BY_HOST, BY_HOST, CRASH},
       {CrashStep::ignore, CrashStep::ignore, CrashStep::ignore, CrashStep::ignore,
        CrashStep::reload}},
      {"a closed window",
       {CLOSED, Crash{false, true, true}},
       {CrashStep::ignore, CrashStep::ignore}},
      {"a closing window ends its wait and uses no reload",
       {CLOSING, CRASH, CRASH, CRASH, CLOSING, CRASH},
       {CrashStep::end_close_wait, CrashStep::reload, CrashStep::reload, CrashStep::reload,
        CrashStep::end_close_wait, CrashStep::show_failure}},
      {"the host's own ending while closing", {Crash{true, false, true}}, {CrashStep::ignore}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row sets the count back to 0.
    CrashReload reload;
    std::vector<CrashStep> steps;
    for (const Crash& crash : c.crashes) steps.push_back(reload.on_crash(crash));
    EXPECT_EQ(c.steps, steps);
  }
}

}  // namespace
}  // namespace tickwell
