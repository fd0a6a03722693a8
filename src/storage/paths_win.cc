// The Windows side of paths.h: the home folder from the user's profile, file
// identity from GetFileInformationByHandle, whole-file reading and the
// crash-safe write through a flushed temporary file and MoveFileExW.
#include <windows.h>
// windows.h first: the others build on it.
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "storage/paths.h"
#include "storage/temporary_files.h"
#include "storage/windows_text.h"

namespace tickwell {

namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take at most a DWORD at a time.
constexpr std::size_t CHUNK = 1u << 20;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  bool close() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

std::string reason(int err) { return std::generic_category().message(err); }

[[noreturn]] void fail(const std::string& what, const fs::path& path, const std::string& why) {
  throw std::runtime_error(what + " " + path_text(path) + ": " + why);
}
[[noreturn]] void fail(const std::string& what, const fs::path& path, DWORD error) {
  fail(what, path, windows_error_text(error));
}

// A FILETIME (100 ns since 1601) as nanoseconds since 1970.
std::int64_t unix_ns(std::int64_t ticks) { return (ticks - 116444736000000000LL) * 100; }
std::int64_t unix_ns(FILETIME time) {
  return unix_ns(static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                           time.dwLowDateTime));
}

std::optional<FileStamp> stamp_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.modified_ns = unix_ns(info.ftLastWriteTime);
  FILE_BASIC_INFO basic{};
  stamp.changed_ns = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
                         ? unix_ns(basic.ChangeTime.QuadPart)
                         : stamp.modified_ns;
  return stamp;
}

// Opens whatever is at `path` (a folder too) only to look at it.
HANDLE open_to_examine(const fs::path& path) {
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(bytes.size() < CHUNK ? bytes.size() : CHUNK);
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), size, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Why the content of the existing entry at `path` may not be replaced, as
// the POSIX side words it: a folder, or a file marked read-only (a rename
// would replace such a file where writing it is refused). "" when it may
// be written, or when nothing is there.
std::string write_refusal(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return reason(EISDIR);
  if (attributes & FILE_ATTRIBUTE_READONLY) return reason(EACCES);
  return "";
}

// Writes `bytes` over the content of the existing file `path` through the
// file itself, for a folder that takes no new file. A write that fails (a
// full disk) puts the old content back, as far as the system lets it.
FileStamp write_in_place(const fs::path& path, std::string_view bytes) {
  const std::optional<std::string> old = read_file_bytes(path);
  if (!old) fail("cannot read", path, ::GetLastError());
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) fail("cannot write", path, ::GetLastError());
  auto put = [&file](std::string_view content) {
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) &&
           write_all(file.get(), content) && ::SetEndOfFile(file.get()) &&
           ::FlushFileBuffers(file.get());
  };
  if (!put(bytes)) {
    const DWORD error = ::GetLastError();
    put(*old);
    fail("cannot write", path, error);
  }
  const std::optional<FileStamp> stamp = stamp_of(file.get());
  const DWORD error = ::GetLastError();
  if (!file.close() || !stamp) fail("cannot write", path, stamp ? ::GetLastError() : error);
  return *stamp;
}

// A new content written and flushed to a temporary file beside its target,
// ready to be renamed into place; or, for a folder that takes no new file,
// word that the target must be written in place.
struct Prepared {
  fs::path path;  // the target, a link in its place followed
  fs::path folder;
  bool existed = false;
  bool in_place = false;
  fs::path temporary;
  FileStamp written;
};

Prepared prepare_replacement(const fs::path& requested, std::string_view bytes) {
  if (holds_nul(requested)) refuse_nul_path("cannot write", requested);
  Prepared out;
  out.path = requested;
  // A link in the target's place keeps pointing where it did: the content
  // is replaced at the file it leads to.
  std::error_code ec;
  if (fs::is_symlink(out.path, ec)) {
    fs::path target = fs::weakly_canonical(out.path, ec);
    if (!ec) out.path = target;
  }
  const fs::path& path = out.path;
  out.folder = path.parent_path();
  if (out.folder.empty()) out.folder = ".";
  create_folders(out.folder);

  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  out.existed = attributes != INVALID_FILE_ATTRIBUTES;
  if (out.existed) {
    const std::string refused = write_refusal(path);
    if (!refused.empty()) fail("cannot write", path, refused);
  }

  remove_leftover_temporary_files(out.folder, fs::file_time_type::clock::now());

  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    out.temporary = out.folder / path_from_text(temporary_file_name());
    created = ::CreateFileW(out.temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    // A folder that takes no new file may still hold a file that can be
    // written: the file is then written in place (see the header).
    if (out.existed && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && error == ERROR_ACCESS_DENIED) {
      out.in_place = true;
      return out;
    }
    fail("cannot write", path, error);
  }
  Handle file(created);
  if (!file) fail("cannot write", path, ERROR_FILE_EXISTS);

  auto abandon = [&](DWORD error) {
    file.close();
    ::DeleteFileW(out.temporary.c_str());
    fail("cannot write", path, error);
  };
  if (!write_all(file.get(), bytes) || !::FlushFileBuffers(file.get())) abandon(::GetLastError());
  const std::optional<FileStamp> stamp = stamp_of(file.get());
  if (!stamp) abandon(::GetLastError());
  out.written = *stamp;
  if (!file.close()) abandon(::GetLastError());
  return out;
}

// The stamp of the file just put in place under `path`: taken again under
// the name when it still leads to the file just written, whose change time
// the rename moved; otherwise (another writer came in between) the stamp
// from before the rename, which tells the two apart.
FileStamp stamp_in_place(const fs::path& path, const FileStamp& written) {
  const std::optional<FileStamp> now = file_stamp(path);
  return now && same_version(*now, written) ? *now : written;
}

// What is at `path` now is what `expected` describes (nothing, for nullopt).
bool still_expected(const fs::path& path, const std::optional<FileStamp>& expected) {
  return file_stamp(path) == expected;
}

constexpr DWORD REPLACE_FLAGS = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

}  // namespace

const HomeLookup& native_home_lookup() {
  // The profile folder: USERPROFILE as the system sets it, else the known folder.
  static const HomeLookup lookup{
      []() -> std::optional<std::string> {
        if (const wchar_t* env = ::_wgetenv(L"USERPROFILE"); env != nullptr && env[0] != L'\0') {
          return utf8_text(env);
        }
        wchar_t* folder = nullptr;
        std::optional<std::string> out;
        if (::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder) == S_OK) {
          out = utf8_text(folder);
        }
        ::CoTaskMemFree(folder);
        return out;
      },
      // Another user's profile lies beside this user's, under that user's name.
      [](std::string_view user) -> std::optional<std::string> {
        const std::optional<std::string> own = native_home_lookup().current_home();
        if (!own) return std::nullopt;
        const std::string parent = parent_path_text(PathStyle::windows, *own);
        if (parent.empty()) return std::nullopt;
        return parent + "\\" + std::string(user);
      }};
  return lookup;
}

bool same_file(const fs::path& a, const fs::path& b) noexcept {
  if (holds_nul(a) || holds_nul(b)) return false;
  Handle first(open_to_examine(a));
  Handle second(open_to_examine(b));
  if (!first || !second) return false;
  const std::optional<FileStamp> sa = stamp_of(first.get());
  const std::optional<FileStamp> sb = stamp_of(second.get());
  return sa && sb && sa->device == sb->device && sa->inode == sb->inode;
}

std::optional<FileStamp> file_stamp(const fs::path& path) noexcept {
  if (holds_nul(path)) return std::nullopt;
  Handle file(open_to_examine(path));
  if (!file) return std::nullopt;
  return stamp_of(file.get());
}

std::optional<std::string> read_file_bytes(const fs::path& path) {
  return read_file_bytes(path, nullptr);
}

std::optional<std::string> read_file_bytes(const fs::path& path, FileStamp* stamp) {
  if (holds_nul(path)) return std::nullopt;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened; a pipe or
  // a device can, and is not read.
  Handle file(::CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  // The stamp from before the read, as on the POSIX side: the bytes read are
  // that version or a later one.
  const std::optional<FileStamp> before = stamp_of(file.get());
  if (!before) return std::nullopt;
  std::string out(before->size > 0 ? static_cast<std::size_t>(before->size) + 1 : 0, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() < 4096 ? 4096 : out.size() * 2);
    const std::size_t room = out.size() - used;
    DWORD got = 0;
    if (!::ReadFile(file.get(), out.data() + used, static_cast<DWORD>(room < CHUNK ? room : CHUNK),
                    &got, nullptr)) {
      return std::nullopt;
    }
    if (got == 0) break;
    used += got;
  }
  out.resize(used);
  if (stamp != nullptr) *stamp = *before;
  return out;
}

FileStamp write_file_atomically(const fs::path& requested, std::string_view bytes) {
  Prepared prepared = prepare_replacement(requested, bytes);
  if (prepared.in_place) return write_in_place(prepared.path, bytes);
  if (!::MoveFileExW(prepared.temporary.c_str(), prepared.path.c_str(), REPLACE_FLAGS)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(prepared.temporary.c_str());
    fail("cannot write", prepared.path, error);
  }
  return stamp_in_place(prepared.path, prepared.written);
}

GuardedReplace replace_file_if_unchanged(const fs::path& requested, std::string_view bytes,
                                         const std::optional<FileStamp>& expected,
                                         const ReplaceOptions& options) {
  Prepared prepared = prepare_replacement(requested, bytes);
  const fs::path& path = prepared.path;
  GuardedReplace out;
  if (options.before_replace) options.before_replace();
  auto discard = [&] { ::DeleteFileW(prepared.temporary.c_str()); };

  if (prepared.in_place) {
    if (!still_expected(path, expected)) return out;
    out.outcome = GuardedReplace::Outcome::written;
    out.stamp = write_in_place(path, bytes);
    return out;
  }

  if (!expected) {
    // Without MOVEFILE_REPLACE_EXISTING the rename never replaces a file
    // that another writer created meanwhile.
    if (!::MoveFileExW(prepared.temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = ::GetLastError();
      discard();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return out;
      fail("cannot write", path, error);
    }
    out.outcome = GuardedReplace::Outcome::written;
    out.stamp = stamp_in_place(path, prepared.written);
    return out;
  }

  // Windows has no exchange of two names: the target is looked at once more
  // right before the rename. A writer can still land in that moment, but not
  // in the whole of the write and flush before it.
  if (!still_expected(path, expected)) {
    discard();
    return out;
  }
  if (options.before_exchange) options.before_exchange();
  if (!still_expected(path, expected)) {
    discard();
    return out;
  }
  if (options.keep_displaced) {
    out.displaced = prepared.folder / path_from_text(temporary_file_name());
    if (!::CreateHardLinkW(out.displaced->c_str(), path.c_str(), nullptr)) out.displaced.reset();
  }
  // The version replaced is not held (ReplaceOptions::hold_displaced): a
  // file that another program holds open, without letting others delete it
  // (as programs open files by default), cannot be renamed over, so no
  // writer is left writing into it once the rename is done.
  if (!::MoveFileExW(prepared.temporary.c_str(), path.c_str(), REPLACE_FLAGS)) {
    const DWORD error = ::GetLastError();
    if (out.displaced) ::DeleteFileW(out.displaced->c_str());
    discard();
    fail("cannot write", path, error);
  }
  out.outcome = GuardedReplace::Outcome::written;
  out.stamp = stamp_in_place(path, prepared.written);
  return out;
}

// A held file's descriptor is one of the C runtime's, over a system handle.
HeldFile::~HeldFile() { ::_close(descriptor_); }

bool HeldFile::changed() const {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor_));
  const std::optional<FileStamp> now = stamp_of(handle);
  return !now || !same_version(*now, stamp_);
}

std::optional<std::string> HeldFile::read() const {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor_));
  std::string out;
  char buffer[65536];
  for (std::uint64_t at = 0;;) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &got, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return out;
      return std::nullopt;
    }
    if (got == 0) return out;
    out.append(buffer, got);
    at += got;
  }
}

std::string write_problem(const fs::path& path) {
  if (holds_nul(path)) return "a path cannot hold the character U+0000";
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
  return write_refusal(path);
}

}  // namespace tickwell
