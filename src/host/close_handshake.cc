// The window's close (close_handshake.h).
#include "host/close_handshake.h"

#include <utility>

namespace tickwell {

CloseHandshake::CloseHandshake(Window& window, std::function<Clock::time_point()> clock,
                               std::function<std::optional<std::string>()> unsaved_changes)
    : window_(window), clock_(std::move(clock)), unsaved_changes_(std::move(unsaved_changes)) {}

// The window stays shown meanwhile: a hidden page gets no frames, and its
// timers slow down.
void CloseHandshake::close_requested(bool page_responsive) {
  if (closed_ || asking_) return;
  if (!page_responsive) {
    finish_close();
    return;
  }
  const CloseWait::Step step = wait_.start(clock_());
  if (step == CloseWait::Step::none) return;  // already closing
  window_.cancel_file_chooser();
  window_.start_saving_timer();
  take_step(step);
}

void CloseHandshake::window_lost(bool page_responsive) {
  lost_ = true;
  close_requested(page_responsive);
}

void CloseHandshake::page_answered(const std::optional<CloseWait::PageAnswer>& answer) {
  if (closed_) return;
  take_step(wait_.answered(answer, calls_when_asked_ != calls_));
}

void CloseHandshake::page_gone() {
  if (closed_) return;
  take_step(wait_.page_gone());
}

void CloseHandshake::saving_time() {
  if (!closed_ && wait_.show_saving_note(clock_())) window_.show_saving_note();
}

void CloseHandshake::user_answered(bool close) {
  asking_ = false;
  wait_.give_up();
  if (close && !closed_) window_.destroy();
}

void CloseHandshake::take_step(CloseWait::Step step) {
  switch (step) {
    case CloseWait::Step::none:
      return;
    case CloseWait::Step::ask_page:
      calls_when_asked_ = calls_;
      window_.ask_page();
      return;
    case CloseWait::Step::close:
      window_.stop_saving_note();
      finish_close();
      return;
    case CloseWait::Step::ask_user:
      window_.stop_saving_note();
      ask_user(wait_.failure());
      return;
  }
}

// Closes the window, unless the program knows that the page's latest
// changes could not be saved: then it asks.
void CloseHandshake::finish_close() {
  if (closed_ || asking_) return;
  const std::optional<std::string> unsaved = unsaved_changes_ ? unsaved_changes_() : std::nullopt;
  if (!unsaved) {
    window_.destroy();
    return;
  }
  ask_user(*unsaved);
}

void CloseHandshake::ask_user(const std::string& reason) {
  if (closed_ || asking_) return;
  // A question to the page still under way would close the window later.
  window_.cancel_page_question();
  if (lost_) {
    window_.report_unsaved(reason);
    window_.destroy();
    return;
  }
  asking_ = true;
  window_.ask_user(reason);
}

}  // namespace tickwell
