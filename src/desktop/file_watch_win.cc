// Watching a file on Windows: a thread reads the folder's change journal
// (ReadDirectoryChangesW), keeps the entries that name the file, and reports
// once they have been quiet for FILE_SETTLE_MS.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "desktop/file_watch.h"
#include "storage/paths.h"

namespace tickwell {

namespace {

// FILE_NAME covers files created, deleted and renamed, so a save that writes a temporary file and
// renames it into place is noticed like one that writes the file directly.
constexpr DWORD WATCHED_CHANGES =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

std::string utf8(const wchar_t* text, size_t length) {
  // The first call has no output buffer and returns only the size needed, and the second fills the
  // string. The length is passed because journal names carry no terminating null. If the size
  // comes back as 0, the result is an empty string.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr,
                        nullptr);
  return out;
}

class JournalFileWatch : public FileWatch {
 public:
  JournalFileWatch(const std::filesystem::path& path, std::function<void()> changed)
      : name_(path_text(path.filename())), changed_(std::move(changed)) {
    std::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent path, which CreateFileW could not open.
    if (folder.empty()) folder = L".";
    // A folder can only be opened with FILE_FLAG_BACKUP_SEMANTICS, and FILE_FLAG_OVERLAPPED lets
    // run() wait for a read and for stop_ at once. The sharing flags leave others free to write,
    // rename or delete in the meantime.
    folder_ = ::CreateFileW(
        folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder_ == INVALID_HANDLE_VALUE) {
      throw std::runtime_error("cannot watch " + path_text(path) + ": error " +
                               std::to_string(::GetLastError()));
    }
    read_done_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Started last, because run() uses the name, the callback and all three handles from its first
    // moment.
    thread_ = std::thread([this] { run(); });
  }

  ~JournalFileWatch() override {
    ::SetEvent(stop_);
    // The thread uses the handles until it returns, so they are closed only after the join.
    // `changed_` runs on that thread, so the callback must not destroy the watch: it would be
    // joining itself.
    thread_.join();
    ::CloseHandle(stop_);
    ::CloseHandle(read_done_);
    ::CloseHandle(folder_);
  }

  JournalFileWatch(const JournalFileWatch&) = delete;
  JournalFileWatch& operator=(const JournalFileWatch&) = delete;

 private:
  void run() {
    // ReadDirectoryChangesW requires a DWORD-aligned buffer. The system writes into it, and into
    // `overlapped`, until the read has completed.
    alignas(DWORD) char buffer[16 * 1024];
    bool pending = false;
    for (;;) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = read_done_;
      ::ResetEvent(read_done_);
      if (!::ReadDirectoryChangesW(folder_, buffer, sizeof buffer, FALSE, WATCHED_CHANGES, nullptr,
                                   &overlapped, nullptr)) {
        return;  // the folder is gone: nothing more to watch
      }
      const HANDLE events[] = {read_done_, stop_};
      // A timeout leaves the read outstanding, so this loop waits on it again rather than starting
      // a second one into the same buffer.
      for (;;) {
        // With nothing pending there is no deadline. Once the file was named, each completed read
        // starts the quiet time anew, even one that names only other files.
        const DWORD waited =
            ::WaitForMultipleObjects(2, events, FALSE, pending ? FILE_SETTLE_MS : INFINITE);
        if (waited == WAIT_TIMEOUT) {
          pending = false;
          changed_();
          continue;
        }
        if (waited != WAIT_OBJECT_0) {
          ::CancelIoEx(folder_, &overlapped);
          // Cancelling only asks for the end of the read. The blocking call waits until it has
          // ended, since the buffer and `overlapped` are on this stack. A change still settling is
          // not reported.
          DWORD ignored = 0;
          ::GetOverlappedResult(folder_, &overlapped, &ignored, TRUE);
          return;
        }
        break;
      }
      DWORD size = 0;
      if (!::GetOverlappedResult(folder_, &overlapped, &size, FALSE)) return;
      // A journal that overflowed (size 0) may have lost the file's entry.
      pending = pending || size == 0 || names_file(buffer, size);
    }
  }

  bool names_file(const char* buffer, DWORD size) const {
    for (DWORD at = 0; at < size;) {
      // Entries are chained by byte offsets counted from the entry itself, and 0 marks the last.
      // FileNameLength is in bytes too: 10 bytes are 5 UTF-16 units.
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
      const std::string name = utf8(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (is_watched_name(Platform::windows, name_, name)) return true;
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
    return false;
  }

  std::string name_;
  std::function<void()> changed_;
  HANDLE folder_ = INVALID_HANDLE_VALUE;
  HANDLE read_done_ = nullptr;
  HANDLE stop_ = nullptr;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<FileWatch> watch_file(const std::filesystem::path& path,
                                      std::function<void()> changed) {
  return std::make_unique<JournalFileWatch>(path, std::move(changed));
}

}  // namespace tickwell
