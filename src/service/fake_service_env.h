// For tests: the one ServiceEnv every service test gives the service. Files
// still go to the test's own folder; each seam does by default what the
// system would (a rename renames, a pause sleeps, the clocks are the real
// ones) except that the trash and the recent documents are only recorded,
// and a test sets a seam's hook to make a rename fail, the trash refuse, the
// clock stand still, or another writer land during a pause or right before
// a replace. Work handed to the background runs at once, unless a test holds
// it (`hold_background`) to see what waits for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/recent_documents.h"
#include "records/clock.h"
#include "service/service_env.h"
#include "storage/paths.h"
#include "storage/platform.h"

namespace tickwell::testing {

// A recent-documents shell that keeps what it was told.
class RecordingShell : public RecentDocumentsShell {
 public:
  void add_path(const std::u16string& path) override {
    paths.push_back(path_text(std::filesystem::path(path)));
  }
  std::vector<std::string> paths;
};

class FakeEnv : public ServiceEnv {
 public:
  using Rename = std::function<void(const std::filesystem::path& from,
                                    const std::filesystem::path& to, std::error_code& ec)>;
  // How a file is renamed; nullptr: std::filesystem::rename.
  Rename rename;
  // How a file goes to the trash; nullptr: it is taken away (its content
  // kept in `trash_bin`, so that it can be restored) and its path recorded
  // in `trashed`.
  std::function<void(const std::filesystem::path&)> trash;
  std::vector<std::filesystem::path> trashed;
  struct Binned {
    TrashedFile file;
    std::string bytes;
  };
  std::vector<Binned> trash_bin;
  // The platform whose rules decide what is announced, and the shell that
  // hears it (on Windows only, as announce_recent_document does).
  Platform platform = Platform::other;
  RecordingShell shell;
  // The wall clock; nullptr: the real one.
  std::function<std::int64_t()> clock;
  // What a pause does; nullptr: it sleeps. Every pause is counted.
  std::function<void(std::chrono::milliseconds)> on_pause;
  int pauses = 0;
  // What runs right before a write replaces a file; nullptr: nothing. A hook
  // may clear itself.
  std::function<void()> on_before_replace;
  // Work handed to the background waits here while true, until
  // wait_for_background or run_background runs it.
  bool hold_background = false;
  std::vector<std::function<void()>> background;

  void rename_file(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& ec) override {
    if (rename) {
      rename(from, to, ec);
    } else {
      std::filesystem::rename(from, to, ec);
    }
  }
  void move_to_trash(const std::filesystem::path& path) override {
    if (trash) return trash(path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::filesystem::remove(path);
    trashed.push_back(path);
    const std::string id = path_text(path.filename()) + "." + std::to_string(trash_bin.size());
    trash_bin.push_back({{id, path, now_ms()}, bytes.str()});
  }
  std::vector<TrashedFile> list_trash() override {
    std::vector<TrashedFile> files;
    for (const Binned& binned : trash_bin) files.push_back(binned.file);
    return files;
  }
  void restore_from_trash(const TrashedFile& file) override {
    for (auto it = trash_bin.begin(); it != trash_bin.end(); ++it) {
      if (it->file != file) continue;
      if (path_exists(file.original)) {
        throw std::runtime_error("cannot restore " + path_text(file.original) +
                                 " from the trash: a file is already there");
      }
      std::ofstream out(file.original, std::ios::binary);
      out << it->bytes;
      trash_bin.erase(it);
      return;
    }
    throw std::runtime_error("cannot restore " + path_text(file.original) +
                             " from the trash: it is no longer in the trash");
  }
  void announce_recent_document(const std::filesystem::path& path) override {
    tickwell::announce_recent_document(platform, path, &shell);
  }
  std::int64_t now_ms() override { return clock ? clock() : tickwell::now_ms(); }
  std::chrono::steady_clock::time_point steady_now() override {
    return std::chrono::steady_clock::now();
  }
  void pause(std::chrono::milliseconds wait) override {
    ++pauses;
    const auto hook = on_pause;
    if (hook) {
      hook(wait);
    } else {
      std::this_thread::sleep_for(wait);
    }
  }
  void before_replace() override {
    const auto hook = on_before_replace;  // a copy: the hook may clear itself
    if (hook) hook();
  }
  void run_in_background(std::function<void()> work) override {
    if (hold_background) {
      background.push_back(std::move(work));
    } else {
      work();
    }
  }
  void wait_for_background() override { run_background(); }
  // Runs the work held so far, in the order handed in.
  void run_background() {
    std::vector<std::function<void()>> held;
    held.swap(background);
    for (const std::function<void()>& work : held) work();
  }
};

}  // namespace tickwell::testing
