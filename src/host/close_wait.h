// What a closing window waits for: the page's last keys and saves. A plain
// state machine, fed by the platform's window with the page's answers and
// the time, so that every platform closes by the same rules.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tickwell {

// A window asked to close does not go at once: keys typed just before the
// close may still wait in the web view's queue, which hands the page one key
// event at a time and the next only once the page has taken the one before,
// and the page's last saves may still be on their way. So the window asks
// the page (close check) again and again. The page answers with the count of
// key events it has received and the state of its saves. The window goes
// once an answer says the saves are done, no call reached the program while
// that question was out, and the key count is the one of the answer before:
// a key still queued when the question went would have been handed to the
// page ahead of it, since the web view hands on the next key as soon as the
// page has taken one, before the page's answer to the question before can
// even have come back. No time limit drops work: after SAVING_NOTE_AFTER the
// window says "Saving…" and goes on waiting. A save that fails makes the
// window ask the user; a page whose process ended or stopped responding is
// asked nothing more.
class CloseWait {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds SAVING_NOTE_AFTER{300};
  static constexpr char SAVING_NOTE[] = "Saving…";

  enum class Saves { done, saving, failed };
  struct PageAnswer {
    double key_events = 0;  // trusted key events the page has received
    Saves saves = Saves::done;
    std::string error;  // why the last save failed (with Saves::failed)
  };

  enum class Step {
    none,      // nothing to do: not closing, or already deciding
    ask_page,  // ask the page (again)
    close,     // the page has nothing left: close, unless the program itself
               // knows of a change that is not on disk
    ask_user,  // a save failed: ask whether to close anyway (failure())
  };

  // The window was asked to close at `now`: ask_page, or none while a close
  // is already under way.
  Step start(Clock::time_point now);
  // The page's answer to the last question; nullopt from a page that has no
  // close check (nothing to wait for). `calls_meanwhile`: a call of the page
  // reached the program while the question was out.
  Step answered(const std::optional<PageAnswer>& answer, bool calls_meanwhile);
  // The page's process ended or stopped responding: no answer will come.
  Step page_gone();
  // The close was given up (the user kept the window open): the next close
  // starts over.
  void give_up();

  bool closing() const { return started_.has_value(); }
  // Whether the window should say SAVING_NOTE at `now`.
  bool show_saving_note(Clock::time_point now) const;
  // Why the page's changes are not on disk, after ask_user.
  const std::string& failure() const { return failure_; }

 private:
  std::optional<Clock::time_point> started_;
  std::optional<double> last_key_events_;
  bool deciding_ = false;  // close or ask_user was given
  std::string failure_;
};

}  // namespace tickwell
