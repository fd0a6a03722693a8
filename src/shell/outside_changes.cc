// Keeps a watch on the open checklist's file and tells the page when another
// program changed, renamed or deleted it.
#include "shell/outside_changes.h"

#include <exception>
#include <utility>

namespace tickwell {

OutsideChanges::OutsideChanges(ChecklistApi& api, WatchFile watch_file, Post post_to_loop,
                               Post post_to_calls)
    : api_(api),
      watch_file_(std::move(watch_file)),
      post_to_loop_(std::move(post_to_loop)),
      post_to_calls_(std::move(post_to_calls)),
      link_(std::make_shared<Link>()) {
  link_->self = this;
}

OutsideChanges::~OutsideChanges() {
  {
    std::lock_guard<std::recursive_mutex> lock(link_->mutex);
    link_->self = nullptr;
  }
  watch_.reset();
}

std::function<void()> OutsideChanges::guarded(std::shared_ptr<Link> link,
                                              std::function<void(OutsideChanges&)> job) {
  return [link = std::move(link), job = std::move(job)] {
    std::lock_guard<std::recursive_mutex> lock(link->mutex);
    if (link->self != nullptr) job(*link->self);
  };
}

void OutsideChanges::bind_window(HostWindow* window) { window_ = window; }

void OutsideChanges::follow() {
  // An operation that merged a conflict copy tells the page as a change
  // made elsewhere would.
  const Json pending = api_.take_pending_change();
  if (!pending.is_null() && window_ != nullptr) window_->send_to_page(pending.dump(-1, ' ', true));
  const std::optional<std::filesystem::path>& current = api_.current_document_path();
  if (current == asked_) return;
  asked_ = current;
  post_to_loop_(guarded(link_, [path = current](OutsideChanges& self) { self.watch(path); }));
}

void OutsideChanges::watch(const std::optional<std::filesystem::path>& path) {
  watch_.reset();
  if (!path) return;
  std::shared_ptr<Link> link = link_;
  Post post_to_calls = post_to_calls_;
  try {
    watch_ = watch_file_(*path, [link, post_to_calls] {
      post_to_calls(guarded(link, [](OutsideChanges& self) { self.settled(); }));
    });
  } catch (const std::exception&) {
    // A folder the system will not watch (a network share, no more watches
    // left): outside changes then show at the next save, which checks the
    // file in any case.
  }
}

void OutsideChanges::settled() {
  const Json notice = api_.check_outside_change();
  if (!notice.is_null() && window_ != nullptr) {
    window_->send_to_page(notice.dump(-1, ' ', true));
  }
  follow();
}

}  // namespace tickwell
