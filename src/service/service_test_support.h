// What the service's tests share: a fresh home and data folder per test, the
// one fake of the system (FakeEnv), a fake window, and a counter of
// whole-file writes.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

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
  if (!out) throw std::runtime_error("test setup cannot write " + path_text(path));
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
  document.name = path_text(path.stem());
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

// Every test runs in a fresh folder with its own home folder, XDG_DATA_HOME
// and program folder (where Windows keeps the checklists), so that the
// storage locations (worked out at every call) point inside it.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.emplace();
    root = resolved_path(tmp_->path());
    home_.emplace(HOME_VARIABLE, path_text(root / "home"));
    data_.emplace("XDG_DATA_HOME", path_text(root / "data"));
    program_.emplace(root / "program");
    fs::create_directories(root / "home");
    fs::create_directories(app_data_dir());
    old_cwd_ = fs::current_path();
  }

  void TearDown() override {
    services_.clear();
    fs::current_path(old_cwd_);
    program_.reset();
    data_.reset();
    home_.reset();
    tmp_.reset();
  }

  fs::path checklists() const { return checklist_documents_dir(); }
  // A place named in a test table: "C/x" lies in the checklists folder, "L/x"
  // in the legacy checklists folder, anything else below the test's root.
  // The place is taken in the system's path form ("\\" on Windows), as the
  // service holds paths.
  fs::path at(std::string_view where) const {
    const auto native = [](std::string_view text) {
      return path_from_text(normalize_path_text(native_path_style(), text));
    };
    if (where.starts_with("C/")) return checklists() / native(where.substr(2));
    if (where.starts_with("L/")) return legacy() / native(where.substr(2));
    return root / native(where);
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
  std::optional<TempDir> tmp_;
  std::optional<ScopedEnv> home_;
  std::optional<ScopedEnv> data_;
  std::optional<ScopedSourceFolder> program_;
  fs::path old_cwd_;
};

// What happens to the files of some folders, in order: "write NAME" when a
// file is written or renamed into place, "delete NAME" when one goes. The
// temporary files of crash-safe writes are left out.
#ifdef _WIN32
class FolderLog {
 public:
  // One watch over the tree of the folders' common ancestor: a watch per
  // folder gives each folder's changes in order, but not the order between
  // folders.
  explicit FolderLog(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
      fs::create_directories(folder);
      folders_.push_back(path_text(resolved_path(folder)));
    }
    base_ = resolved_path(folders.front());
    for (const fs::path& folder : folders) {
      while (!is_within(resolved_path(folder), base_)) base_ = base_.parent_path();
    }
    watch_.folder = ::CreateFileW(
        base_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watch_.folder == INVALID_HANDLE_VALUE || !watch_.start()) {
      throw std::runtime_error("cannot watch " + path_text(base_));
    }
  }
  FolderLog(const FolderLog&) = delete;
  FolderLog& operator=(const FolderLog&) = delete;

  // What happened since the last call. A file renamed over another shows on
  // Windows as the other's removal and a new name: one write, as elsewhere.
  std::vector<std::string> take() {
    std::vector<std::string> log;
    DWORD got = 0;
    while (::GetOverlappedResult(watch_.folder, &watch_.pending, &got, FALSE)) {
      for (DWORD at = 0; got > 0;) {
        const auto* event = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch_.buffer + at);
        const fs::path changed =
            base_ /
            fs::path(std::wstring(event->FileName, event->FileNameLength / sizeof(wchar_t)));
        const std::string name = path_text(changed.filename());
        if (watched(changed) && !name.empty() &&
            !(name.starts_with(".") && name.ends_with(".tmp"))) {
          if (event->Action == FILE_ACTION_REMOVED) {
            log.push_back("delete " + name);
          } else if (event->Action == FILE_ACTION_ADDED ||
                     event->Action == FILE_ACTION_RENAMED_NEW_NAME) {
            if (!log.empty() && log.back() == "delete " + name) log.pop_back();
            log.push_back("write " + name);
          } else if (event->Action == FILE_ACTION_MODIFIED && !fs::is_directory(changed) &&
                     (log.empty() || log.back() != "write " + name)) {
            // A write in place; the system may tell of one write several times.
            log.push_back("write " + name);
          }
        }
        if (event->NextEntryOffset == 0) break;
        at += event->NextEntryOffset;
      }
      if (!watch_.start()) break;
    }
    return log;
  }

 private:
  static bool is_within(const fs::path& path, const fs::path& folder) {
    const std::string inner = path_text(path);
    const std::string outer = path_text(folder);
    return paths_equal(PathStyle::windows, inner, outer) ||
           paths_equal(PathStyle::windows, inner.substr(0, outer.size() + 1), outer + "\\");
  }
  // Whether `path` lies directly in one of the folders.
  bool watched(const fs::path& path) const {
    const std::string parent = path_text(path.parent_path());
    return std::any_of(folders_.begin(), folders_.end(), [&](const std::string& folder) {
      return paths_equal(PathStyle::windows, parent, folder);
    });
  }

  struct Watch {
    HANDLE folder = INVALID_HANDLE_VALUE;
    OVERLAPPED pending{};
    alignas(DWORD) char buffer[64 * 1024];
    bool start() {
      pending = OVERLAPPED{};
      return ::ReadDirectoryChangesW(folder, buffer, sizeof buffer, TRUE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE,
                                     nullptr, &pending, nullptr) != 0;
    }
    ~Watch() {
      DWORD got = 0;
      if (::CancelIoEx(folder, &pending)) ::GetOverlappedResult(folder, &pending, &got, TRUE);
      ::CloseHandle(folder);
    }
  };
  std::vector<std::string> folders_;
  fs::path base_;
  Watch watch_;
};
#else
class FolderLog {
 public:
  explicit FolderLog(const std::vector<fs::path>& folders) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot watch folders");
    for (const fs::path& folder : folders) {
      fs::create_directories(folder);
      if (::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE) < 0) {
        throw std::runtime_error("cannot watch " + path_text(folder));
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

#endif

// Counts the times one file is written.
class FileWriteCounter {
 public:
  explicit FileWriteCounter(const fs::path& file)
      : write_("write " + path_text(file.filename())), log_({file.parent_path()}) {}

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
