// The whole close of the window, as every platform's host does it: the wait
// for the page's last keys and saves (close_wait.h), "Saving…" when that
// takes more than a moment, and the question to the user when a save failed
// or the program knows of a change that is not on disk. A plain state
// machine: the platform's window tells it what happened and does what it
// asks through CloseHandshake::Window; time comes from an injected clock.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/close_wait.h"

namespace tickwell {

class CloseHandshake {
 public:
  using Clock = CloseWait::Clock;

  // What the platform's window does for the close. Each call returns at
  // once; an answer comes back later through the handshake's own methods.
  class Window {
   public:
    virtual ~Window() = default;
    // Asks the page's close check (bridge.js); the answer goes to
    // page_answered(), unless cancel_page_question() came first.
    virtual void ask_page() = 0;
    // Drops a question to the page still under way: its answer never comes.
    virtual void cancel_page_question() = 0;
    // Calls saving_time() once SAVING_NOTE_AFTER has passed.
    virtual void start_saving_timer() = 0;
    virtual void show_saving_note() = 0;
    // Stops the saving timer and hides the note.
    virtual void stop_saving_note() = 0;
    // Cancels a file chooser a call of the page shows, if any, so that the
    // calls waiting behind it reach the program before the window goes.
    virtual void cancel_file_chooser() = 0;
    // Asks whether to close although the latest changes are not on disk
    // (`reason`: why), "Keep open" the default; the answer goes to
    // user_answered().
    virtual void ask_user(const std::string& reason) = 0;
    // Closes the window for good; the platform then calls window_closed().
    virtual void destroy() = 0;
    // Says why the latest changes are not on disk where nobody can be asked
    // any more: the window was taken away (window_lost()).
    virtual void report_unsaved(const std::string& reason) = 0;
  };

  // `unsaved_changes` says why the program's latest changes are not on
  // disk, nullopt when they are (or nothing to say: it may be empty).
  CloseHandshake(Window& window, std::function<Clock::time_point()> clock,
                 std::function<std::optional<std::string>()> unsaved_changes);

  // The window was asked to close. `page_responsive`: there is a page that
  // responds; without one the window closes (or asks) at once.
  void close_requested(bool page_responsive);
  // A call of the page reached the program.
  void call_received() { ++calls_; }
  // The page's answer to ask_page(); nullopt from a page without the close
  // check, or one that failed to answer.
  void page_answered(const std::optional<CloseWait::PageAnswer>& answer);
  // The page's process ended or stopped responding: it is asked nothing more.
  void page_gone();
  // The saving timer ran out.
  void saving_time();
  // The user's answer to ask_user(): true to close anyway.
  void user_answered(bool close);
  // Another program took the window away (destroyed it from outside, as a
  // session tool may): the page, which still runs, is waited for as for a
  // close; where the close would ask, nobody can answer any more, so the
  // window reports why and closes.
  void window_lost(bool page_responsive);
  // The window has gone: nothing more happens.
  void window_closed() { closed_ = true; }

  // Whether the window waits for the page before it closes.
  bool closing() const { return wait_.closing(); }

 private:
  void take_step(CloseWait::Step step);
  void finish_close();
  void ask_user(const std::string& reason);

  Window& window_;
  std::function<Clock::time_point()> clock_;
  std::function<std::optional<std::string>()> unsaved_changes_;
  CloseWait wait_;
  bool asking_ = false;  // the user is being asked
  bool lost_ = false;    // nobody can be asked: the window was taken away
  bool closed_ = false;
  // Calls of the page received so far, and the count when it was last asked.
  unsigned long calls_ = 0;
  unsigned long calls_when_asked_ = 0;
};

}  // namespace tickwell
