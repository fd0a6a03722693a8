// PageLoadRetry: loads again with growing waits, gives up after the last,
// and starts afresh once the page has loaded.
#include "host/page_load_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace tickwell {
namespace {

using std::chrono::milliseconds;

TEST(PageLoadRetry, LoadsAgainWithGrowingWaitsThenGivesUpUntilThePageLoads) {
  const PageLoadStep give_up{PageLoadStep::give_up};
  auto again = [](int ms) { return PageLoadStep{PageLoadStep::load_again, milliseconds(ms)}; };
  struct Case {
    const char* name;
    std::vector<bool> loads;          // each attempt's outcome: true when the page loaded
    std::vector<PageLoadStep> steps;  // the step after each failure
  };
  const Case cases[] = {
      {"fails for good",
       {false, false, false, false, false, false},
       {again(250), again(500), again(1000), again(2000), give_up, give_up}},
      {"loads on the third try", {false, false, true}, {again(250), again(500)}},
      {"fails again after loading",
       {false, false, false, true, false, false},
       {again(250), again(500), again(1000), again(250), again(500)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageLoadRetry retry;
    std::vector<PageLoadStep> steps;
    for (bool loaded : c.loads) {
      if (loaded) {
        retry.on_loaded();
      } else {
        steps.push_back(retry.on_failed());
      }
    }
    EXPECT_EQ(c.steps, steps);
  }
}

}  // namespace
}  // namespace tickwell
