// File-system helpers of the checklist service: listing a
// folder's checklist files, modification-time order and copies that keep
// their time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/paths.h"
#include "storage/platform.h"

namespace tickwell {

// The home-expanded path of a text when something exists there; nullopt
// when nothing does or the expansion cannot be made (a "~user" the system
// does not know names nothing, like a missing file).
std::optional<std::filesystem::path> existing_path(std::string_view text);

// The checklist files directly inside `folder` (entries of any kind whose
// name ends in ".tkwl" by the platform's rule), in the order the listing
// gives them. A folder that is missing or cannot be listed holds none.
std::vector<std::filesystem::path> list_checklist_files(const std::filesystem::path& folder);
bool holds_checklist_file(const std::filesystem::path& folder);

// Nanoseconds since 1970 of the last modification; 0 when the entry is gone
// or its time cannot be read.
std::int64_t modification_time_ns(const std::filesystem::path& path);
// Newest first; equal times keep their order.
void order_newest_first(std::vector<std::filesystem::path>& paths);

// Whether file name `a` sorts before `b`: without regard to letter case on
// Windows (then by character code), by character code elsewhere.
bool file_name_before(Platform platform, std::string_view a, std::string_view b);

// A size in the units a person reads: "512 bytes", "12 kB", "208 MB", "1.5 GB"
// (decimal units, as file managers show them).
std::string size_text(std::uintmax_t bytes);
// Why the file at `path` is too large to open as a checklist: "it is 208 MB,
// more than the 160 MB Tickwell opens". "" when it is not larger than
// `max_bytes`, or its size cannot be read (reading it then says why).
std::string size_problem(const std::filesystem::path& path, std::uintmax_t max_bytes);

// Copies the content of `from` to `to` crash-safely and gives the copy the
// modification time of `from`. Throws std::runtime_error naming the path
// that failed.
void copy_file_keeping_time(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tickwell
