/*
 * Drives the handshake through scripted lists of events and compares the calls it makes on its
 * window with an expected log. happen() turns an event into one call of the handshake, or moves
 * the fake clock; the fake window writes a line for each call it gets. Nothing runs by itself: the
 * page's answers, the timer and the user's reply come only from the list, so the order of the list
 * is the order of the close. A second test follows closing() through a failed save.
 */
#include "host/close_handshake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tickwell {
namespace {

using namespace std::chrono_literals;
using Answer = CloseWait::PageAnswer;
using Saves = CloseWait::Saves;

// Writes down what the handshake asks of the window, one line each.
class FakeWindow : public CloseHandshake::Window {
 public:
  // Compared word for word and in order with a row's expected log, so a text changed below must
  // change in the rows too.
  std::vector<std::string> log;
  // Set after construction, since the handshake needs its window first. destroy() follows this
  // pointer, so it must be set before the first event.
  CloseHandshake* handshake = nullptr;

  // Only notes the question. The answer is a later event of the row, and one that follows a
  // cancelled question is still delivered.
  void ask_page() override { log.push_back("ask page"); }
  void cancel_page_question() override { log.push_back("cancel question"); }
  void start_saving_timer() override { log.push_back("start timer"); }
  void show_saving_note() override { log.push_back("show note"); }
  void stop_saving_note() override { log.push_back("stop note"); }
  void cancel_file_chooser() override { log.push_back("cancel chooser"); }
  void ask_user(const std::string& reason) override { log.push_back("ask user: " + reason); }
  void report_unsaved(const std::string& reason) override { log.push_back("report: " + reason); }
  // As a platform's window does, the handshake hears of the close at once.
  void destroy() override {
    log.push_back("destroy");
    // Sets closed_ while the handshake is still inside its own call to destroy(), so that call
    // must ask nothing of the window afterwards.
    handshake->window_closed();
  }
};

// A clock that moves only when told.
struct FakeClock {
  // Starts at the clock's epoch; only differences between times matter to the wait.
  CloseHandshake::Clock::time_point now{};
  std::function<CloseHandshake::Clock::time_point()> function() {
    // Reads `now` at each call, so a later change is seen by a handshake built earlier. It holds a
    // pointer to this object, which must stay in place as long as the function is used.
    return [this] { return now; };
  }
};

// One thing that happens to a closing window.
struct Event {
  // `close` and `dead_close` differ only in whether the page responds. `wait` and `timer` are
  // apart so that a row can let the timer fire too early, or let time pass without it.
  enum Kind {
    close,
    dead_close,
    lost,
    call,
    answer,
    no_answer,
    gone,
    wait,
    timer,
    keep,
    close_anyway
  };
  Kind kind;
  // Read only for `answer`, as `time` is only for `wait`; other kinds leave both at their
  // defaults.
  Answer page_answer{};
  std::chrono::milliseconds time{0};
};

Event done(double keys) { return {Event::answer, {keys, Saves::done, ""}}; }
Event saving(double keys) { return {Event::answer, {keys, Saves::saving, ""}}; }
// The key count is a fixed 1 because a failed save is decided before counts are compared.
Event failed(const char* error) { return {Event::answer, {1, Saves::failed, error}}; }
Event after(std::chrono::milliseconds time) { return {Event::wait, {}, time}; }
const Event CLOSE{Event::close};
const Event DEAD_CLOSE{Event::dead_close};
const Event LOST{Event::lost};
const Event CALL{Event::call};
const Event NO_ANSWER{Event::no_answer};
const Event GONE{Event::gone};
const Event TIMER{Event::timer};
const Event KEEP{Event::keep};
const Event CLOSE_ANYWAY{Event::close_anyway};

// Returns before the next event is taken, and so does everything the handshake asks of the window
// on the way.
void happen(const Event& event, CloseHandshake& handshake, FakeClock& clock) {
  switch (event.kind) {
    case Event::close:
      return handshake.close_requested(true);
    case Event::dead_close:
      return handshake.close_requested(false);
    case Event::lost:
      return handshake.window_lost(true);
    case Event::call:
      return handshake.call_received();
    case Event::answer:
      return handshake.page_answered(event.page_answer);
    case Event::no_answer:
      return handshake.page_answered(std::nullopt);
    case Event::gone:
      return handshake.page_gone();
    case Event::wait:
      // Calls nothing on the handshake: time alone shows no note until a `timer` event follows.
      clock.now += event.time;
      return;
    case Event::timer:
      return handshake.saving_time();
    case Event::keep:
      return handshake.user_answered(false);
    case Event::close_anyway:
      return handshake.user_answered(true);
  }
}

// Example for a call between answers: CLOSE asks with 0 calls counted, and the first done(3) has
// no earlier count to match, so the page is asked again. CALL makes the count 1, so the second
// done(3) has the same keys but 1 != 0, and a third question goes out with 1 noted. The last
// done(3) matches in both and closes.
TEST(CloseHandshake, WaitsForThePageSaysSavingAndAsksOnlyWhenASaveFailed) {
  struct Case {
    const char* name;
    // Handed out only where the window would otherwise close. A failed save goes to the user with
    // the page's own reason and never reads this.
    std::optional<std::string> unsaved;  // what the program knows is not on disk
    std::vector<Event> events;
    std::vector<std::string> log;
  };
  // What a first close request causes while the page responds. DEAD_CLOSE skips all three steps,
  // so its rows spell out their whole log.
  const std::vector<std::string> start = {"cancel chooser", "start timer", "ask page"};
  // Appends to a copy of `start`, which already holds the first question: a page done at once adds
  // only one more "ask page".
  auto then = [&](std::vector<std::string> more) {
    std::vector<std::string> log = start;
    log.insert(log.end(), more.begin(), more.end());
    return log;
  };
  // In the row for the note, the timer at 299 ms shows nothing and the one at 300 ms does. The
  // count from saving(3) serves as the earlier one, so the first done(3) closes, and the last
  // finds the window gone.
  const Case cases[] = {
      {"the page is done at once",
       std::nullopt,
       {CLOSE, done(3), done(3)},
       then({"ask page", "stop note", "destroy"})},
      {"a call between the answers asks once more",
       std::nullopt,
       {CLOSE, done(3), CALL, done(3), done(3)},
       then({"ask page", "ask page", "stop note", "destroy"})},
      {"a call before the first question does not count",
       std::nullopt,
       {CALL, CLOSE, done(3), done(3)},
       then({"ask page", "stop note", "destroy"})},
      {"\"Saving…\" only after a moment, and the wait goes on",
       std::nullopt,
       {CLOSE, saving(3), after(299ms), TIMER, after(1ms), TIMER, saving(3), after(1h), done(3),
        done(3)},
       then({"ask page", "show note", "ask page", "stop note", "destroy"})},
      {"a second close request while waiting", std::nullopt, {CLOSE, CLOSE}, start},
      {"a page without the close check",
       std::nullopt,
       {CLOSE, NO_ANSWER},
       then({"stop note", "destroy"})},
      {"a page that is not there or does not respond", std::nullopt, {DEAD_CLOSE}, {"destroy"}},
      {"a page that dies while the window waits",
       std::nullopt,
       {CLOSE, saving(3), GONE, done(3)},
       then({"ask page", "stop note", "destroy"})},
      {"a page that dies when not closing", std::nullopt, {GONE}, {}},
      {"a failed save asks; keep open, then close again",
       std::nullopt,
       {CLOSE, failed("disk full"), KEEP, CLOSE, done(2), done(2)},
       then({"stop note", "cancel question", "ask user: disk full", "cancel chooser", "start timer",
             "ask page", "ask page", "stop note", "destroy"})},
      {"a failed save without a reason",
       std::nullopt,
       {CLOSE, failed("")},
       then({"stop note", "cancel question", "ask user: The checklist could not be saved."})},
      {"close anyway",
       std::nullopt,
       {CLOSE, failed("disk full"), CLOSE_ANYWAY},
       then({"stop note", "cancel question", "ask user: disk full", "destroy"})},
      {"close requests while the user is asked are ignored",
       std::nullopt,
       {CLOSE, failed("disk full"), CLOSE, DEAD_CLOSE, done(1)},
       then({"stop note", "cancel question", "ask user: disk full"})},
      {"the program knows of a change not on disk",
       "cannot write /a/Plan.tkwl",
       {CLOSE, done(3), done(3), CLOSE_ANYWAY},
       then({"ask page", "stop note", "cancel question", "ask user: cannot write /a/Plan.tkwl",
             "destroy"})},
      {"the program's unsaved change, with no page to ask",
       "cannot write /a/Plan.tkwl",
       {DEAD_CLOSE, KEEP},
       {"cancel question", "ask user: cannot write /a/Plan.tkwl"}},
      {"a window taken away waits for the page as a close does",
       std::nullopt,
       {LOST, saving(3), done(3)},
       then({"ask page", "stop note", "destroy"})},
      {"a window taken away while closing goes on waiting",
       std::nullopt,
       {CLOSE, saving(3), LOST, done(3)},
       then({"ask page", "stop note", "destroy"})},
      {"a window taken away cannot ask: it reports a failed save and closes",
       std::nullopt,
       {LOST, failed("disk full")},
       then({"stop note", "cancel question", "report: disk full", "destroy"})},
      {"a window taken away reports the program's unsaved change",
       "cannot write /a/Plan.tkwl",
       {LOST, done(3), done(3)},
       then({"ask page", "stop note", "cancel question", "report: cannot write /a/Plan.tkwl",
             "destroy"})},
      {"nothing happens once the window has gone",
       std::nullopt,
       {CLOSE, NO_ANSWER, done(1), GONE, TIMER, CLOSE, DEAD_CLOSE, CLOSE_ANYWAY},
       then({"stop note", "destroy"})},
  };
  // Each row needs a new handshake: closed_ and lost_ are never set back, and a call count left
  // over would blur what a row shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    FakeClock clock;
    // The window and the clock are declared first and so outlive the handshake, which keeps a
    // reference to one and a function pointing into the other.
    CloseHandshake handshake(window, clock.function(), [&] { return c.unsaved; });
    window.handshake = &handshake;
    for (const Event& event : c.events) happen(event, handshake, clock);
    EXPECT_EQ(c.log, window.log);
  }
}

TEST(CloseHandshake, SaysWhetherItWaitsForThePage) {
  FakeWindow window;
  FakeClock clock;
  // The null function becomes an empty std::function, which finish_close() tests for before
  // calling it.
  CloseHandshake handshake(window, clock.function(), nullptr);
  window.handshake = &handshake;
  EXPECT_FALSE(handshake.closing());
  handshake.close_requested(true);
  EXPECT_TRUE(handshake.closing());
  // A failed save ends the questions to the page but leaves the start time set, and closing()
  // looks only at that.
  handshake.page_answered(CloseWait::PageAnswer{1, Saves::failed, "disk full"});
  EXPECT_TRUE(handshake.closing());  // until the user answers
  // Keeping the window open runs give_up(), which clears the start time, so a later request starts
  // a new wait.
  handshake.user_answered(false);
  EXPECT_FALSE(handshake.closing());
}

}  // namespace
}  // namespace tickwell
