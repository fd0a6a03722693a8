// The POSIX side of paths.h: home folders from the environment and the user
// database, file identity, whole-file reading and crash-safe writing.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "storage/file_swap.h"
#include "storage/paths.h"
#include "storage/temporary_files.h"

namespace tickwell {

namespace {

std::optional<std::string> home_from_passwd(bool by_name, uid_t uid, const std::string& name) {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 16384;
  // Grows the buffer while the entry does not fit, up to a bound.
  for (int attempt = 0; attempt < 8; ++attempt, size *= 2) {
    std::vector<char> buffer(size);
    passwd entry{};
    passwd* found = nullptr;
    const int rc = by_name ? getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found)
                           : getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE) continue;
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

std::string reason(int err) { return std::generic_category().message(err); }

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
  throw std::runtime_error(what + " " + path_text(path) + ": " + reason(err));
}

bool write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

FileStamp stamp_of(const struct stat& st) {
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size),
                   st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
                   st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

// Writes `bytes` over the content of the existing file `path` through the
// file itself, for a folder that takes no new file. A write that fails (a
// full disk) puts the old content back, as far as the system lets it.
FileStamp write_in_place(const fs::path& path, std::string_view bytes) {
  const std::optional<std::string> old = read_file_bytes(path);
  if (!old) fail("cannot read", path, errno != 0 ? errno : EIO);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot write", path, errno);
  auto put = [fd](std::string_view content) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, content) &&
           ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 && ::fsync(fd) == 0;
  };
  if (!put(bytes)) {
    const int err = errno;
    put(*old);
    ::close(fd);
    fail("cannot write", path, err);
  }
  struct stat written {};
  const bool stamped = ::fstat(fd, &written) == 0;
  const int err = errno;
  if (::close(fd) != 0 || !stamped) fail("cannot write", path, stamped ? errno : err);
  return stamp_of(written);
}

// Why the existing entry at `path` (whose status is `st`) may not have its
// content replaced: EISDIR for a folder; for a file its owner made
// read-only, or one on a read-only file system, the error of a write check
// (a rename would replace such a file where writing it is refused). 0 when
// it may be written.
int write_refusal(const fs::path& path, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    // Gone since the look (another writer deleting it to write it anew):
    // nothing to refuse; the replace looks again.
    return errno == ENOENT ? 0 : errno;
  }
  return 0;
}

// Flushes the folder, so that a rename inside it survives a power cut. Best
// effort: the new content is already in place when this runs, and some
// folders cannot be opened for it (one that may be written but not listed)
// or flushed at all (some file systems refuse with EINVAL).
void flush_folder(const fs::path& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  ::fsync(dir_fd);
  ::close(dir_fd);
}

}  // namespace

const HomeLookup& native_home_lookup() {
  static const HomeLookup lookup{[]() -> std::optional<std::string> {
                                   const char* env = std::getenv("HOME");
                                   if (env != nullptr && env[0] != '\0') return std::string(env);
                                   return home_from_passwd(false, ::getuid(), std::string());
                                 },
                                 [](std::string_view user) -> std::optional<std::string> {
                                   return home_from_passwd(true, 0, std::string(user));
                                 }};
  return lookup;
}

bool same_file(const fs::path& a, const fs::path& b) noexcept {
  if (holds_nul(a) || holds_nul(b)) return false;
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<FileStamp> file_stamp(const fs::path& path) noexcept {
  if (holds_nul(path)) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

std::optional<std::string> read_file_bytes(const fs::path& path) {
  return read_file_bytes(path, nullptr);
}

std::optional<std::string> read_file_bytes(const fs::path& path, FileStamp* stamp) {
  if (holds_nul(path)) return std::nullopt;
  // O_NONBLOCK keeps a FIFO under the name from stalling the program; only
  // regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Read straight into the string, sized from fstat with one spare byte so
  // that the read which meets the end needs no growth; grown if the file grows.
  std::string out(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 0, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() < 4096 ? 4096 : out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  // The stamp from before the read: the bytes read are that version or a
  // later one. A writer that changes the file in place while (or just after)
  // it is read leaves the file with another stamp, so the change is seen at
  // the next look; a stamp taken after the read would name the writer's
  // version while the bytes held the one before it, and its change would
  // never be seen.
  if (stamp != nullptr) *stamp = stamp_of(st);
  ::close(fd);
  return out;
}

namespace {

// A new content written and flushed to a temporary file beside its target,
// ready to be renamed into place; or, for a folder that takes no new file,
// word that the target must be written in place.
struct Prepared {
  fs::path path;  // the target, a link in its place followed
  fs::path folder;
  bool existed = false;
  struct stat old_st {};
  bool in_place = false;
  fs::path temporary;
  struct stat written {};
};

Prepared prepare_replacement(const fs::path& requested, std::string_view bytes) {
  if (holds_nul(requested)) refuse_nul_path("cannot write", requested);
  Prepared out;
  out.path = requested;
  // A link in the target's place keeps pointing where it did: the content
  // is replaced at the file it leads to.
  struct stat link_st {};
  if (::lstat(out.path.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    std::error_code ec;
    fs::path target = fs::weakly_canonical(out.path, ec);
    if (!ec) out.path = target;
  }
  const fs::path& path = out.path;
  out.folder = path.parent_path();
  if (out.folder.empty()) out.folder = ".";
  create_folders(out.folder);

  out.existed = ::stat(path.c_str(), &out.old_st) == 0;
  if (out.existed) {
    const int refused = write_refusal(path, out.old_st);
    if (refused != 0) fail("cannot write", path, refused);
  }

  remove_leftover_temporary_files(out.folder, fs::file_time_type::clock::now());

  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    out.temporary = out.folder / temporary_file_name();
    // 0666 lets the umask decide the bits of a new file, as for any other.
    fd = ::open(out.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno == EEXIST) continue;
    const int err = errno;
    // A folder that takes no new file may still hold a file that can be
    // written: the file is then written in place (see the header).
    if (out.existed && S_ISREG(out.old_st.st_mode) && (err == EACCES || err == EPERM)) {
      out.in_place = true;
      return out;
    }
    fail("cannot write", path, err);
  }
  if (fd < 0) fail("cannot write", path, EEXIST);

  auto abandon = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(out.temporary.c_str());
    fail("cannot write", path, err);
  };
  if (out.existed && ::fchmod(fd, out.old_st.st_mode & 07777) != 0) abandon(errno);
  if (!write_all(fd, bytes)) abandon(errno);
  if (::fsync(fd) != 0) abandon(errno);
  if (::fstat(fd, &out.written) != 0) abandon(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) abandon(errno);
  return out;
}

// The stamp of the file just put in place under `path`. A rename changes the
// file's change time, so the stamp is taken again under the name when the
// name still leads to the file just written, unchanged but for that time. A
// writer that replaced it since, or already wrote into it in place, leaves
// another version there, and the stamp from before the rename then tells the
// two apart.
FileStamp stamp_in_place(const fs::path& path, struct stat written) {
  struct stat now {};
  if (::stat(path.c_str(), &now) == 0 && same_version(stamp_of(now), stamp_of(written))) {
    written = now;
  }
  return stamp_of(written);
}

// Undoes an exchange that displaced another writer's version: exchanged once
// more, the target holds that version again (a writer still writing into it
// in place goes on writing into the file under the name), and the new
// content, back under the temporary name, is removed. False, with the
// target as it was before this was called, when something else replaced
// the new content in between (or the target went): the caller then merges
// the displaced version as it would without this.
// With `hold`, the new content taken back out is held (see HeldFile) rather
// than just removed: a writer that opened the file while it stood there may
// still write into it.
bool put_back(const Prepared& prepared, bool hold, std::shared_ptr<HeldFile>& held) {
  if (swap_files(prepared.temporary, prepared.path) != SwapResult::done) return false;
  struct stat back {};
  if (::stat(prepared.temporary.c_str(), &back) == 0 && back.st_dev == prepared.written.st_dev &&
      back.st_ino == prepared.written.st_ino) {
    if (hold) {
      const int descriptor = ::open(prepared.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (descriptor >= 0)
        held = std::make_shared<HeldFile>(descriptor, stamp_of(prepared.written));
    }
    ::unlink(prepared.temporary.c_str());
    flush_folder(prepared.folder);
    return true;
  }
  swap_files(prepared.temporary, prepared.path);
  return false;
}

// What is at `path` now is what `expected` describes (nothing, for nullopt).
bool still_expected(const fs::path& path, const std::optional<FileStamp>& expected) {
  const std::optional<FileStamp> now = file_stamp(path);
  return now == expected;
}

}  // namespace

FileStamp write_file_atomically(const fs::path& requested, std::string_view bytes) {
  Prepared prepared = prepare_replacement(requested, bytes);
  if (prepared.in_place) return write_in_place(prepared.path, bytes);
  if (::rename(prepared.temporary.c_str(), prepared.path.c_str()) != 0) {
    const int err = errno;
    ::unlink(prepared.temporary.c_str());
    fail("cannot write", prepared.path, err);
  }
  const FileStamp stamp = stamp_in_place(prepared.path, prepared.written);
  flush_folder(prepared.folder);
  return stamp;
}

GuardedReplace replace_file_if_unchanged(const fs::path& requested, std::string_view bytes,
                                         const std::optional<FileStamp>& expected,
                                         const ReplaceOptions& options) {
  Prepared prepared = prepare_replacement(requested, bytes);
  const fs::path& path = prepared.path;
  GuardedReplace out;
  if (options.before_replace) options.before_replace();

  auto abandon = [&](int err) {
    if (!prepared.temporary.empty()) ::unlink(prepared.temporary.c_str());
    fail("cannot write", path, err);
  };
  if (prepared.in_place) {
    // No atomic step is to be had in place: the file is looked at once more
    // right before it is written.
    if (!still_expected(path, expected)) return out;
    out.outcome = GuardedReplace::Outcome::written;
    out.stamp = write_in_place(path, bytes);
    return out;
  }

  if (!expected) {
    switch (rename_without_replacing(prepared.temporary, path)) {
      case SwapResult::done:
        break;
      case SwapResult::exists:
        ::unlink(prepared.temporary.c_str());
        return out;
      default:
        abandon(errno);
    }
    out.outcome = GuardedReplace::Outcome::written;
    out.stamp = stamp_in_place(path, prepared.written);
    flush_folder(prepared.folder);
    return out;
  }

  // A last look, for the writer that landed while the new content was being
  // flushed; what lands after it is caught by the exchange.
  if (!still_expected(path, expected)) {
    ::unlink(prepared.temporary.c_str());
    return out;
  }
  if (options.before_exchange) options.before_exchange();
  switch (swap_files(prepared.temporary, path)) {
    case SwapResult::done: {
      // The temporary name now holds what stood at the target a moment ago.
      const std::optional<FileStamp> displaced = file_stamp(prepared.temporary);
      const bool as_expected = displaced && same_version(*displaced, *expected);
      if (!as_expected) {
        if (options.after_exchange) options.after_exchange();
        if (put_back(prepared, options.hold_displaced, out.held)) return out;
      }
      out.stamp = stamp_in_place(path, prepared.written);
      flush_folder(prepared.folder);
      out.outcome =
          as_expected ? GuardedReplace::Outcome::written : GuardedReplace::Outcome::displaced;
      if (as_expected && !options.keep_displaced) {
        if (options.hold_displaced) {
          // Held as the version expected: a write into it that lands even
          // before it is opened here counts as a change.
          const int held = ::open(prepared.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
          if (held >= 0) out.held = std::make_shared<HeldFile>(held, *displaced);
        }
        ::unlink(prepared.temporary.c_str());
      } else {
        out.displaced = prepared.temporary;
      }
      return out;
    }
    case SwapResult::missing:
      ::unlink(prepared.temporary.c_str());
      return out;
    case SwapResult::unsupported:
      break;
    default:
      abandon(errno);
  }
  // Without an exchange, the target is looked at again just before the
  // rename: a writer can still land in that moment, but not in the whole of
  // the write and flush before it.
  if (!still_expected(path, expected)) {
    ::unlink(prepared.temporary.c_str());
    return out;
  }
  if (options.keep_displaced) {
    out.displaced = prepared.folder / temporary_file_name();
    if (::link(path.c_str(), out.displaced->c_str()) != 0) out.displaced.reset();
  }
  if (::rename(prepared.temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    if (out.displaced) ::unlink(out.displaced->c_str());
    abandon(err);
  }
  out.outcome = GuardedReplace::Outcome::written;
  out.stamp = stamp_in_place(path, prepared.written);
  flush_folder(prepared.folder);
  return out;
}

HeldFile::~HeldFile() { ::close(descriptor_); }

bool HeldFile::changed() const {
  struct stat st {};
  return ::fstat(descriptor_, &st) != 0 || !same_version(stamp_of(st), stamp_);
}

std::optional<std::string> HeldFile::read() const {
  std::string out;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(descriptor_, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

std::string write_problem(const fs::path& path) {
  if (holds_nul(path)) return "a path cannot hold the character U+0000";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  const int refused = write_refusal(path, st);
  if (refused == EISDIR) return "it is a folder";
  return refused != 0 ? reason(refused) : "";
}

}  // namespace tickwell
