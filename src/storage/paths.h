// Path text rules (plain functions over a path style) and the native file
// system questions the rest of the program asks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "storage/platform.h"

namespace tickwell {

namespace fs = std::filesystem;

// The one pair of conversions between the program's texts (UTF-8) and
// paths. Every text that becomes a path, and every path shown or kept as
// text, goes through them: fs::path's own narrow conversions use the
// system's code page on Windows, which garbles or loses most names.
// The UTF-8 text of a path, in the form it is held.
std::string path_text(const fs::path& path);
// A path from UTF-8 text, unchanged.
fs::path path_from_text(std::string_view text);

// The platform's path form of a text: on Windows "/" becomes "\"; repeated
// separators collapse (a leading pair that starts a network path stays); "."
// components and a trailing separator go; ".." stays. Nothing is made absolute.
std::string normalize_path_text(PathStyle style, std::string_view text);

// Equal texts; on Windows without regard to letter case.
bool paths_equal(PathStyle style, std::string_view a, std::string_view b);

// The last component of a path text ("" for none).
std::string file_name_text(PathStyle style, std::string_view path);
// The path text without its last component ("" when it has one component only).
std::string parent_path_text(PathStyle style, std::string_view path);
// A file name up to its last "." when that "." is neither first nor last;
// otherwise the whole name. Takes a path text and looks at its last component.
std::string path_stem(PathStyle style, std::string_view path);
// Whether a file name ends in ".tkwl": any letter case on Windows, exactly elsewhere.
bool is_checklist_file_name(Platform platform, std::string_view name);
// "\r\n" on Windows, "\n" elsewhere.
std::string_view line_ending(Platform platform);

// What home expansion needs to know of the system.
struct HomeLookup {
  std::function<std::optional<std::string>()> current_home;
  std::function<std::optional<std::string>(std::string_view user)> user_home;
};
// "~" or "~user" as first component replaced by that home folder; other texts
// unchanged. nullopt when the home folder cannot be found.
std::optional<std::string> expand_home_text(PathStyle style, std::string_view text,
                                            const HomeLookup& lookup);

// Native forms of the above.
const HomeLookup& native_home_lookup();
// The current user's home folder; throws std::runtime_error when there is none.
fs::path home_dir();
// Home expansion of a text taken as a native path (normalised first);
// throws std::runtime_error naming the text when the expansion cannot be made.
fs::path expand_home(std::string_view text);
// Whether a path's text holds U+0000. No system call can take such a path:
// the system would see only the part before it, and so answer for another
// file. Every function below that reaches the system refuses it.
bool holds_nul(const fs::path& path) noexcept;
// Throws std::runtime_error "<what> <path>: ..." for a path holding U+0000,
// the character shown as "\0" so that the message is not cut short there.
[[noreturn]] void refuse_nul_path(std::string_view what, const fs::path& path);
// Absolute, links followed as far as the path exists, "." and ".." resolved.
// Never throws; on a failure (or a path holding U+0000) returns the
// lexically absolute form.
fs::path resolved_path(const fs::path& path);
// An entry of any kind is there (a link whose target is missing included); a
// test that cannot be made (a path holding U+0000 included) counts as absent.
bool path_exists(const fs::path& path) noexcept;
// Whether two paths name the same file (same device and inode); false when
// either cannot be examined.
bool same_file(const fs::path& a, const fs::path& b) noexcept;
// Creates `folder` and its missing parents; an existing folder is fine.
// Throws std::runtime_error naming the folder when it cannot be created or
// something other than a folder stands there.
void create_folders(const fs::path& folder);
// The stem of a native path (see path_stem).
std::string stem_of(const fs::path& path);

// What tells one state of a file from another: its identity (device and
// inode; on Windows volume serial number and file index), size, and
// modification and change times. Equal stamps mean that
// nobody wrote the file in between, short of a writer that kept its inode
// and size and set both times back.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of what is at `path` now, links followed (one stat); nullopt when
// nothing is there or it cannot be examined.
std::optional<FileStamp> file_stamp(const fs::path& path) noexcept;

// Whole-file reading; nullopt when the file cannot be opened or read (a folder,
// anything else that is not a regular file, or a path holding U+0000).
std::optional<std::string> read_file_bytes(const fs::path& path);
// The same, also giving the stamp of the file as it was read.
std::optional<std::string> read_file_bytes(const fs::path& path, FileStamp* stamp);
// Crash-safe replacement of a file's content: parent folders are created, the
// bytes go to a temporary file in the same folder, are flushed to disk and
// renamed over the target (a link in the target's place is kept and its target
// written; an existing file keeps its permission bits). Returns the stamp of
// the file written. The first write into a folder in a run also removes the
// temporary files that a killed run left there (see temporary_files.h).
//
// Throws std::runtime_error saying what failed, with the path, when the new
// content could not be put in place; the old file is then unchanged and no
// temporary file is left. Once the rename has put the new content in place
// the call succeeds: the folder's own flush, which makes the rename outlive
// a power cut, is tried but its failure is not reported.
//
// A folder that takes no new file (a read-only folder) may hold a file that
// can be written. Such a file is written in place instead and flushed; a
// write that fails (a full disk) puts the old content back as far as the
// system lets it before the failure is thrown. This gives up the crash
// safety of the rename: a crash or power cut during the write can leave the
// file part old and part new.
FileStamp write_file_atomically(const fs::path& path, std::string_view bytes);
// Whether two stamps describe the same version of a file: the same file
// with the same size and modification time. The change time is left out,
// as a rename changes it without changing the content.
bool same_version(const FileStamp& a, const FileStamp& b);

// A file taken out of its place by a replace, held open with no name left
// in the folder. A writer that opened the file before the replace (a program
// writing it in place) may still write into it afterwards: what it writes
// is read from here, so that it can be merged rather than lost. The file
// goes when the last holder lets it go.
class HeldFile {
 public:
  HeldFile(int descriptor, FileStamp stamp) : descriptor_(descriptor), stamp_(stamp) {}
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Whether anything wrote into it since it was taken out.
  bool changed() const;
  // Its whole content now; nullopt when it cannot be read.
  std::optional<std::string> read() const;

 private:
  int descriptor_;
  FileStamp stamp_;
};

// What replace_file_if_unchanged did.
struct GuardedReplace {
  enum class Outcome {
    // Nothing written: the target is not what the caller expected (another
    // writer changed, created, replaced or removed it, before the new content
    // went in, or at the moment it did: it was then put back). Look again.
    changed,
    // The new content is in place and what it displaced was the version expected.
    written,
    // The new content went in over another writer's version, and something
    // replaced it again before that version could be put back: what is at
    // the target now came after the new content, and the version displaced
    // is kept at `displaced` for the caller to merge and then remove.
    displaced,
  };
  Outcome outcome = Outcome::changed;
  FileStamp stamp;                    // of the file written
  std::optional<fs::path> displaced;  // see Outcome::displaced and keep_displaced
  // With ReplaceOptions::hold_displaced, what was taken out of the target
  // and held: for Outcome::written the version expected, for
  // Outcome::changed the new content, when it stood there a moment before
  // another writer's version was put back.
  std::shared_ptr<HeldFile> held;
};
struct ReplaceOptions {
  // Runs after the new content is flushed and before the target is looked at
  // for the last time (for tests).
  std::function<void()> before_replace;
  // Where the system swaps files: right before the exchange, after the last
  // look, and right after an exchange that displaced another version, before
  // it is put back (for tests).
  std::function<void()> before_exchange;
  std::function<void()> after_exchange;
  // Keep the displaced file (at GuardedReplace::displaced) even when it was
  // the version expected, for a caller that keeps it elsewhere.
  bool keep_displaced = false;
  // Hold the version expected, once written over, open without a name
  // (GuardedReplace::held) instead of removing it, for a caller that looks
  // later for what a writer that had it open wrote into it. Windows holds
  // nothing: it renames no file over one another program holds open.
  bool hold_displaced = false;
};
// write_file_atomically that never replaces a version of the file the caller
// has not seen: `expected` is the stamp of the version the new content was
// based on (nullopt: nothing was there). The new content is swapped in
// atomically where the system can (Linux), and what came out is compared with
// `expected`; elsewhere the target is looked at again right before the rename.
// Throws as write_file_atomically does.
GuardedReplace replace_file_if_unchanged(const fs::path& path, std::string_view bytes,
                                         const std::optional<FileStamp>& expected,
                                         const ReplaceOptions& options = {});
// Why write_file_atomically would refuse to replace the content of the
// existing entry at `path`: the system's reason when this process may not
// write it ("Permission denied", "Read-only file system"), or "it is a
// folder". "" when it may be written, or when nothing is there.
std::string write_problem(const fs::path& path);

}  // namespace tickwell
