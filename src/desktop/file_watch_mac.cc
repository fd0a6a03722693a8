// Watching a file on macOS: a thread looks at the file's stamp twice a second
// and reports a change once the stamp has held still for FILE_SETTLE_MS. The
// system's own file events (FSEvents) need the CoreServices framework; a
// stamp is one stat, and this is the only file watched.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "desktop/file_watch.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

constexpr auto LOOK_EVERY = std::chrono::milliseconds(500);

class PollingFileWatch : public FileWatch {
 public:
  PollingFileWatch(const std::filesystem::path& path, std::function<void()> changed)
      : path_(path), changed_(std::move(changed)), thread_([this] { run(); }) {}

  ~PollingFileWatch() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  PollingFileWatch(const PollingFileWatch&) = delete;
  PollingFileWatch& operator=(const PollingFileWatch&) = delete;

 private:
  // Waits `how_long` unless the watch stops first; false when it stops.
  bool wait(std::chrono::milliseconds how_long) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_for(lock, how_long, [this] { return stopping_; });
  }

  void run() {
    std::optional<FileStamp> seen = file_stamp(path_);
    while (wait(LOOK_EVERY)) {
      std::optional<FileStamp> now = file_stamp(path_);
      if (now == seen) continue;
      // Changed: wait until it holds still, then report.
      do {
        seen = now;
        if (!wait(std::chrono::milliseconds(FILE_SETTLE_MS))) return;
        now = file_stamp(path_);
      } while (now != seen);
      changed_();
    }
  }

  std::filesystem::path path_;
  std::function<void()> changed_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<FileWatch> watch_file(const std::filesystem::path& path,
                                      std::function<void()> changed) {
  return std::make_unique<PollingFileWatch>(path, std::move(changed));
}

}  // namespace tickwell
