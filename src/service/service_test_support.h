// What the service's tests share: a fresh home and data folder per test, the
// one fake of the system (FakeEnv), a fake window, and a counter of
// whole-file writes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ports/fake_host_window.h"
#include "records/checklist.h"
#include "records/record_file.h"
#include "records/settings.h"
#include "service/checklist_api.h"
#include "service/fake_service_env.h"
#include "storage/locations.h"
#include "storage/test_support.h"

namespace tickwell::testing {

namespace fs = std::filesystem;

inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("test setup cannot write " + path.string());
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A checklist file holding `task_texts` as top-level tasks.
inline void write_checklist(const fs::path& path, const std::vector<std::string>& task_texts = {},
                            std::int64_t created_at = 1'700'000'000'000) {
  Document document;
  document.name = path.stem().string();
  document.created_at = created_at;
  document.updated_at = created_at;
  for (const std::string& text : task_texts) {
    Task task;
    task.id = "id-" + text;
    task.text = text;
    document.tasks.push_back(task);
  }
  write_document_file(path, document);
}

inline std::vector<std::string> task_texts(const std::vector<Task>& tasks) {
  std::vector<std::string> texts;
  for (const Task& task : tasks) texts.push_back(task.text);
  return texts;
}
inline std::vector<std::string> task_texts(const Document& document) {
  return task_texts(document.tasks);
}

inline size_t count_files(const fs::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// Sets a file's modification time `hours` before now.
inline void set_age(const fs::path& path, int hours) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hours));
}

// Opens every folder and file below `root` (and `root` itself) to every
// user, so that a child running as an ordinary user reaches them; a test
// then takes away what that user must not have.
inline void open_to_everyone(const fs::path& root) {
  fs::permissions(root, fs::perms::all);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(), entry.is_directory()
                                      ? fs::perms::all
                                      : fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::group_write |
                                            fs::perms::others_read | fs::perms::others_write);
  }
}

// Every test runs in a fresh folder with its own HOME and XDG_DATA_HOME, so
// that the storage locations (worked out at every call) point inside it.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tickwell-service-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = fs::canonical(pattern);
    save_env("HOME", old_home_);
    save_env("XDG_DATA_HOME", old_data_);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    fs::create_directories(root / "home");
    fs::create_directories(app_data_dir());
    old_cwd_ = fs::current_path();
  }

  void TearDown() override {
    services_.clear();
    fs::current_path(old_cwd_);
    restore_env("HOME", old_home_);
    restore_env("XDG_DATA_HOME", old_data_);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path checklists() const { return checklist_documents_dir(); }
  // A place named in a test table: "C/x" lies in the checklists folder, "L/x"
  // in the legacy checklists folder, anything else below the test's root.
  fs::path at(std::string_view where) const {
    if (where.starts_with("C/")) return checklists() / where.substr(2);
    if (where.starts_with("L/")) return legacy() / where.substr(2);
    return root / where;
  }
  fs::path legacy() const { return legacy_checklist_documents_dir(); }
  Settings stored_settings() const { return load_settings_file(settings_path()); }

  void store_settings(const Settings& settings) const {
    save_settings_file(settings_path(), settings);
  }
  // Settings as after an earlier start, so that the state import stays quiet.
  void store_migrated_settings() const {
    Settings settings = default_settings();
    settings.migration_complete = true;
    store_settings(settings);
  }

  // A service on `env` after its initial load on `document` (none: the
  // launch rules choose), kept until the test ends.
  ChecklistApi& opened(const std::optional<fs::path>& document) {
    services_.push_back(std::make_unique<ChecklistApi>(settings_path(), document, false, env));
    services_.back()->load_state();
    return *services_.back();
  }

  fs::path root;
  // The system as every service in the test sees it.
  FakeEnv env;

 private:
  std::vector<std::unique_ptr<ChecklistApi>> services_;
  static void save_env(const char* name, std::optional<std::string>& slot) {
    const char* value = std::getenv(name);
    if (value != nullptr) slot = value;
  }
  static void restore_env(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      ::setenv(name, slot->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> old_home_;
  std::optional<std::string> old_data_;
  fs::path old_cwd_;
};

// What happens to the files of some folders, in order: "write NAME" when a
// file is written or renamed into place, "delete NAME" when one goes. The
// temporary files of crash-safe writes are left out.
class FolderLog {
 public:
  explicit FolderLog(const std::vector<fs::path>& folders) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot watch folders");
    for (const fs::path& folder : folders) {
      fs::create_directories(folder);
      if (::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE) < 0) {
        throw std::runtime_error("cannot watch " + folder.string());
      }
    }
  }
  ~FolderLog() { ::close(fd_); }
  FolderLog(const FolderLog&) = delete;
  FolderLog& operator=(const FolderLog&) = delete;

  // What happened since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> log;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const std::string name = event->len > 0 ? event->name : "";
        if (name.empty() || (name.starts_with(".") && name.ends_with(".tmp"))) continue;
        log.push_back(((event->mask & IN_DELETE) ? "delete " : "write ") + name);
      }
    }
    return log;
  }

 private:
  int fd_ = -1;
};

// Counts the times one file is written.
class FileWriteCounter {
 public:
  explicit FileWriteCounter(const fs::path& file)
      : write_("write " + file.filename().string()), log_({file.parent_path()}) {}

  // Writes of the file since the last call.
  int take() {
    const std::vector<std::string> log = log_.take();
    return static_cast<int>(std::count(log.begin(), log.end(), write_));
  }

 private:
  std::string write_;
  FolderLog log_;
};

}  // namespace tickwell::testing
