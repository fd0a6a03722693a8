// Watching a file with GIO's file monitor: its events arrive on the GLib main
// loop of the thread that made the watch, and a timer there waits for the
// file to settle.
#include <gio/gio.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "desktop/file_watch.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

// A burst of changes (a write through a temporary file, a sync tool's steps)
// comes in quicker than this; GIO's default holds content changes back 800 ms.
constexpr int RATE_LIMIT_MS = 100;

class GioFileWatch : public FileWatch {
 public:
  GioFileWatch(const std::filesystem::path& path, std::function<void()> changed)
      : changed_(std::move(changed)) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    // With moves watched, a rename to or from the name is one event that
    // names both sides, rather than a deletion and a creation.
    monitor_ = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(file);
    if (monitor_ == nullptr) {
      std::string reason = error != nullptr ? error->message : "unknown error";
      if (error != nullptr) g_error_free(error);
      throw std::runtime_error("cannot watch " + path_text(path) + ": " + reason);
    }
    g_file_monitor_set_rate_limit(monitor_, RATE_LIMIT_MS);
    g_signal_connect(monitor_, "changed", G_CALLBACK(on_event), this);
  }

  ~GioFileWatch() override {
    if (timer_ != 0) g_source_remove(timer_);
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_file_monitor_cancel(monitor_);
    g_object_unref(monitor_);
  }

  GioFileWatch(const GioFileWatch&) = delete;
  GioFileWatch& operator=(const GioFileWatch&) = delete;

 private:
  // Every event starts the wait for quiet again.
  static void on_event(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
    auto* self = static_cast<GioFileWatch*>(data);
    if (self->timer_ != 0) g_source_remove(self->timer_);
    self->timer_ = g_timeout_add(FILE_SETTLE_MS, on_settled, self);
  }

  static gboolean on_settled(gpointer data) {
    auto* self = static_cast<GioFileWatch*>(data);
    self->timer_ = 0;
    // The call may destroy this watch (the file was renamed and the new name
    // is watched instead), so it runs on a copy and nothing of the watch is
    // used after it.
    const std::function<void()> changed = self->changed_;
    changed();
    return G_SOURCE_REMOVE;
  }

  std::function<void()> changed_;
  GFileMonitor* monitor_ = nullptr;
  guint timer_ = 0;
};

}  // namespace

std::unique_ptr<FileWatch> watch_file(const std::filesystem::path& path,
                                      std::function<void()> changed) {
  return std::make_unique<GioFileWatch>(path, std::move(changed));
}

}  // namespace tickwell
