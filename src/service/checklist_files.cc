// File-system helpers of the checklist service.
#include "service/checklist_files.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

// Looks up, orders and measures checklist files, and copies one with its time kept. The lookups
// turn trouble into an ordinary value, such as no path, an empty list or time 0, so that a bad
// path need not stop the caller; only the copy throws. Directory listings come in no particular
// order, and sorting newest first relies on the modification time helper and its 0 for unreadable
// files.
std::optional<fs::path> existing_path(std::string_view text) {
  fs::path expanded;
  try {
    expanded = expand_home(text);
  } catch (const std::runtime_error&) {
    // A stale settings value must not keep the program from starting.
    return std::nullopt;
  }
  if (!path_exists(expanded)) return std::nullopt;
  return expanded;
}

std::vector<fs::path> list_checklist_files(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return found;
  const Platform platform = native_platform();
  // An error while advancing ends the listing but keeps the names found so far.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (is_checklist_file_name(platform, path_text(it->path().filename()))) {
      found.push_back(it->path());
    }
  }
  return found;
}

bool holds_checklist_file(const fs::path& folder) { return !list_checklist_files(folder).empty(); }

std::int64_t modification_time_ns(const fs::path& path) {
  if (holds_nul(path)) return 0;
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  if (ec) return 0;
  // The epoch of the file clock differs between implementations, so the time is converted to the
  // system clock before it is counted.
  const auto since_1970 = std::chrono::file_clock::to_sys(time).time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count();
}

void order_newest_first(std::vector<fs::path>& paths) {
  std::vector<std::pair<std::int64_t, fs::path>> timed;
  timed.reserve(paths.size());
  // Times are read once, before sorting, so a file changing meanwhile cannot make the comparisons
  // contradict each other. Equal times keep their incoming order.
  for (fs::path& p : paths) timed.emplace_back(modification_time_ns(p), std::move(p));
  std::stable_sort(timed.begin(), timed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < paths.size(); ++i) paths[i] = std::move(timed[i].second);
}

bool file_name_before(Platform platform, std::string_view a, std::string_view b) {
  if (platform == Platform::windows) {
    const icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a);
    const icu::UnicodeString ub = icu::UnicodeString::fromUTF8(b);
    const int8_t folded = ua.caseCompare(ub, U_FOLD_CASE_DEFAULT);
    // Names that differ only in case fall through to the byte comparison, so "A" still sorts
    // before "a" and the order stays strict.
    if (folded != 0) return folded < 0;
  }
  // UTF-8 byte order is code point order.
  return a < b;
}

std::string size_text(std::uintmax_t bytes) {
  const auto rounded = [](double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return std::string(text);
  };
  // The unit is chosen before rounding: 999,999 bytes gives "1000 kB", not "1 MB".
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  if (bytes < 1000 * 1000) return rounded(bytes / 1e3, 0) + " kB";
  if (bytes < 1000 * 1000 * 1000) return rounded(bytes / 1e6, 0) + " MB";
  return rounded(bytes / 1e9, 1) + " GB";
}

std::string size_problem(const fs::path& path, std::uintmax_t max_bytes) {
  if (holds_nul(path)) return "";
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  // An empty text means no objection, and that includes a file whose size cannot be read.
  if (ec || size <= max_bytes) return "";
  return "it is " + size_text(size) + ", more than the " + size_text(max_bytes) + " Tickwell opens";
}

void copy_file_keeping_time(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(from, ec);
  if (ec) throw std::runtime_error("cannot read " + path_text(from) + ": " + ec.message());
  const std::optional<std::string> bytes = read_file_bytes(from);
  if (!bytes) throw std::runtime_error("cannot read " + path_text(from));
  write_file_atomically(to, *bytes);
  // Writing gives the copy a new time, so the old one is set last. If that fails, the copy is
  // already in place and stays.
  fs::last_write_time(to, time, ec);
  if (ec) throw std::runtime_error("cannot set the time of " + path_text(to) + ": " + ec.message());
}

}  // namespace tickwell
