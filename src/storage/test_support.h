// Helpers for the storage tests and the modules above it: a fresh temporary
// folder, environment variables set for the length of a test, the home
// folder's variable, a check run as an ordinary user, and the other
// system-dependent steps tests take. Each has a POSIX and a Windows form.
#pragma once

#ifdef _WIN32
#include <windows.h>
// windows.h first: the others build on it.
#include <stdio.h>
#include <stdlib.h>
#else
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "storage/paths.h"
#include "storage/test_source_folder.h"

namespace tickwell::testing {

class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() /
          ("tickwell-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random() % 1000000));
      if (::CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
    std::string pattern =
        path_text(std::filesystem::temp_directory_path() / "tickwell-test-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = path_from_text(pattern);
#endif
  }
  ~TempDir() {
    std::error_code ec;
#ifdef _WIN32
    // Windows removes no file marked read-only.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code ignored;
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ignored);
    }
#endif
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) a variable and restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
#ifdef _WIN32
    const std::wstring wide_name = std::filesystem::path(path_from_text(name_)).wstring();
    if (const wchar_t* old = ::_wgetenv(wide_name.c_str())) {
      old_ = path_text(std::filesystem::path(old));
    }
#else
    if (const char* old = ::getenv(name)) old_ = std::string(old);
#endif
    put(name_, value);
  }
  ~ScopedEnv() { put(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void put(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // The wide call keeps the wide and the narrow environment in step; an
    // empty value removes the variable there, so "" cannot be set.
    ::_wputenv_s(std::filesystem::path(path_from_text(name)).c_str(),
                 value ? path_from_text(*value).c_str() : L"");
#else
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

// The variable that names the current user's home folder.
#ifdef _WIN32
inline constexpr const char* HOME_VARIABLE = "USERPROFILE";
#else
inline constexpr const char* HOME_VARIABLE = "HOME";
#endif

// The install root and resource root of the test program's runs are
// `folder` while this lives (on Windows the checklists folder lies there).
class ScopedSourceFolder {
 public:
  explicit ScopedSourceFolder(const std::filesystem::path& folder)
      : old_(development_source_folder()) {
    set_test_source_folder(path_text(folder));
  }
  ~ScopedSourceFolder() { set_test_source_folder(old_); }
  ScopedSourceFolder(const ScopedSourceFolder&) = delete;
  ScopedSourceFolder& operator=(const ScopedSourceFolder&) = delete;

 private:
  std::string old_;
};

inline void put_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

#ifdef _WIN32
// Windows has no fork: a test that needs another user skips where this is false.
inline constexpr bool CAN_RUN_AS_OTHER_USER = false;
inline int exit_status_as_user(const std::function<int()>&) { return -1; }

// The id of a process that has ended: a child that exits at once. The system
// gives ids out again only after a while.
inline ::DWORD ended_process_id() {
  wchar_t command[] = L"cmd.exe /c exit 0";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start cmd.exe");
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return process.dwProcessId;
}

// A process that runs while this lives: a child held suspended.
class OtherRunningProcess {
 public:
  OtherRunningProcess() {
    wchar_t command[] = L"cmd.exe /c exit 0";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process_)) {
      throw std::runtime_error("cannot start cmd.exe");
    }
  }
  ~OtherRunningProcess() {
    ::TerminateProcess(process_.hProcess, 0);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  OtherRunningProcess(const OtherRunningProcess&) = delete;
  OtherRunningProcess& operator=(const OtherRunningProcess&) = delete;
  unsigned long id() const { return process_.dwProcessId; }

 private:
  PROCESS_INFORMATION process_{};
};

// Windows has no FIFOs in folders: false, and a test that needs one skips.
inline bool make_fifo(const std::filesystem::path&) { return false; }

inline std::string program_output(const std::filesystem::path& program) {
  std::string out;
  FILE* pipe = ::_wpopen((L"\"" + program.wstring() + L"\"").c_str(), L"rb");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::_pclose(pipe);
  // Lines end in CR LF on Windows.
  std::erase(out, '\r');
  return out;
}
#else
inline constexpr bool CAN_RUN_AS_OTHER_USER = true;

// Runs `check` in a child process as an ordinary user (root may write any
// file, so permission checks need one) and returns its exit status: what
// `check` returned, 3 when the child could not become that user, -1 when it
// did not end normally.
inline int exit_status_as_user(const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    ::_exit(check());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The id of a process that has ended and been reaped: a child that exits at
// once. The system gives ids in turn, so no new process takes it soon.
inline pid_t ended_process_id() {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) ::_exit(0);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return child;
}

// A process that runs while this lives: this one's parent.
class OtherRunningProcess {
 public:
  unsigned long id() const { return static_cast<unsigned long>(::getppid()); }
};

// Makes a FIFO at `path`; false when it cannot.
inline bool make_fifo(const std::filesystem::path& path) {
  return ::mkfifo(path.c_str(), 0600) == 0;
}

// What `program` prints on its standard output.
inline std::string program_output(const std::filesystem::path& program) {
  std::string out;
  FILE* pipe = ::popen(("'" + path_text(program) + "'").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}
#endif

}  // namespace tickwell::testing
