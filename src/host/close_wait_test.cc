/*
 * Tests the wait by itself, with no window: each test starts a wait, feeds it answers and made-up
 * times, and checks the step that comes back. The caller says outright whether a call came in
 * meanwhile, where the handshake would work it out from its counts. The tests cover when the wait
 * ends, the note, the start after a failure, and a page that is gone.
 */
#include "host/close_wait.h"

#include <gtest/gtest.h>

#include <vector>

namespace tickwell {
namespace {

using Step = CloseWait::Step;
using Saves = CloseWait::Saves;
using Answer = CloseWait::PageAnswer;
using namespace std::chrono_literals;

// Any fixed point would do, as the wait only subtracts times.
const CloseWait::Clock::time_point T0{};

Answer done(double keys) { return Answer{keys, Saves::done, ""}; }
Answer saving(double keys) { return Answer{keys, Saves::saving, ""}; }
Answer failed(double keys, const char* error) { return Answer{keys, Saves::failed, error}; }

struct Reply {
  std::optional<Answer> answer;
  // False unless a row says otherwise, so `{done(4)}` is an answer with no call in between.
  bool calls_meanwhile = false;
};

// The page's answers, one after another, and the step after each.
TEST(CloseWait, GoesOnlyOnceThePageIsDoneWithItsKeysAndSaves) {
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    std::vector<Step> steps;
  };
  // In the row with a call, the second done(4) matches the first but comes with true, so the page
  // is asked again. Its count is kept all the same, and the third done(4) closes.
  const Case cases[] = {
      {"two answers alike, saves done", {{done(4)}, {done(4)}}, {Step::ask_page, Step::close}},
      {"a key arrived between the answers",
       {{done(4)}, {done(6)}, {done(6)}},
       {Step::ask_page, Step::ask_page, Step::close}},
      {"saving, then done with the same keys",
       {{saving(4)}, {saving(4)}, {done(4)}},
       {Step::ask_page, Step::ask_page, Step::close}},
      {"a call reached the program while a question was out",
       {{done(4)}, {done(4), true}, {done(4)}},
       {Step::ask_page, Step::ask_page, Step::close}},
      {"a page without a close check", {{std::nullopt}}, {Step::close}},
      {"a failed save asks",
       {{saving(4)}, {failed(4, "disk full")}},
       {Step::ask_page, Step::ask_user}},
      {"a late answer after the decision",
       {{done(4)}, {done(4)}, {done(4)}},
       {Step::ask_page, Step::close, Step::none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseWait wait;
    ASSERT_EQ(Step::ask_page, wait.start(T0));
    std::vector<Step> steps;
    for (const Reply& reply : c.replies) {
      // The steps are gathered and compared as a whole, so a mismatch shows the full sequence.
      steps.push_back(wait.answered(reply.answer, reply.calls_meanwhile));
    }
    EXPECT_EQ(c.steps, steps);
  }
}

// However long the page takes, the wait never runs out: it only says so.
TEST(CloseWait, SaysSavingAfterAMomentAndNeverGivesUpByItself) {
  CloseWait wait;
  EXPECT_FALSE(wait.show_saving_note(T0));
  ASSERT_EQ(Step::ask_page, wait.start(T0));
  EXPECT_EQ(Step::none, wait.start(T0 + 10ms));  // a second close request
  EXPECT_FALSE(wait.show_saving_note(T0 + 299ms));
  EXPECT_TRUE(wait.show_saving_note(T0 + 300ms));
  for (int i = 0; i < 1000; ++i) {
    // Here three things hold the close back: saves under way, a new key count each time, and a
    // call meanwhile.
    ASSERT_EQ(Step::ask_page, wait.answered(saving(double(i)), true));
  }
  EXPECT_TRUE(wait.show_saving_note(T0 + 3600s));
  // The loop's last count was 999, so this answer matches it and closes at once, without a further
  // question.
  EXPECT_EQ(Step::close, wait.answered(done(999), false));
  EXPECT_FALSE(wait.show_saving_note(T0 + 3600s));
}

TEST(CloseWait, AskingTheUserNamesTheFailureAndKeepingOpenStartsOver) {
  CloseWait wait;
  wait.start(T0);
  EXPECT_EQ(Step::ask_user, wait.answered(failed(1, "cannot write /a/Plan.tkwl"), false));
  EXPECT_EQ("cannot write /a/Plan.tkwl", wait.failure());
  EXPECT_FALSE(wait.show_saving_note(T0 + 1s));  // the question shows instead
  wait.give_up();
  EXPECT_FALSE(wait.closing());
  EXPECT_EQ(Step::ask_page, wait.start(T0 + 5s));
  // Had give_up() or start() kept the count, it would be 1 here, not the 3 given next; a first
  // answer must ask again either way.
  EXPECT_EQ(Step::ask_page, wait.answered(done(3), false));  // the earlier count is gone
  EXPECT_EQ(Step::close, wait.answered(done(3), false));
}

// A crashed or hung page is asked nothing more: the window closes (where
// the program's own record of a failed save still asks).
TEST(CloseWait, APageThatIsGoneEndsTheWait) {
  CloseWait wait;
  EXPECT_EQ(Step::none, wait.page_gone());  // not closing
  wait.start(T0);
  EXPECT_EQ(Step::ask_page, wait.answered(saving(2), false));
  EXPECT_EQ(Step::close, wait.page_gone());
  // The decision stands: an answer that was already on its way when the page went changes nothing.
  EXPECT_EQ(Step::none, wait.answered(done(2), false));
}

}  // namespace
}  // namespace tickwell
