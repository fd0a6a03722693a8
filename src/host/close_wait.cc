// The closing window's wait for the page (close_wait.h).
#include "host/close_wait.h"

namespace tickwell {

CloseWait::Step CloseWait::start(Clock::time_point now) {
  if (started_) return Step::none;
  started_ = now;
  last_key_events_.reset();
  deciding_ = false;
  failure_.clear();
  return Step::ask_page;
}

// A failure is looked at before keys and calls, so neither can put off the question to the user.
CloseWait::Step CloseWait::answered(const std::optional<PageAnswer>& answer, bool calls_meanwhile) {
  if (!started_ || deciding_) return Step::none;
  if (!answer) {
    deciding_ = true;
    return Step::close;
  }
  if (answer->saves == Saves::failed) {
    deciding_ = true;
    failure_ = answer->error.empty() ? "The checklist could not be saved." : answer->error;
    return Step::ask_user;
  }
  // On the first answer the earlier count is empty and equals no number, so one answer alone never
  // closes: counts 4, 6, 6 close on the third.
  const bool same_keys = last_key_events_ == answer->key_events;
  last_key_events_ = answer->key_events;
  if (answer->saves == Saves::done && same_keys && !calls_meanwhile) {
    deciding_ = true;
    return Step::close;
  }
  return Step::ask_page;
}

CloseWait::Step CloseWait::page_gone() {
  if (!started_ || deciding_) return Step::none;
  deciding_ = true;
  return Step::close;
}

// failure_ keeps its text until the next start() clears it.
void CloseWait::give_up() {
  started_.reset();
  last_key_events_.reset();
  deciding_ = false;
}

bool CloseWait::show_saving_note(Clock::time_point now) const {
  // started_ is tested before it is dereferenced; the limit itself counts, so 300 ms is enough.
  return started_ && !deciding_ && now - *started_ >= SAVING_NOTE_AFTER;
}

}  // namespace tickwell
