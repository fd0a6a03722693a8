// Checklist names, safe file names and unique checklist paths.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "records/record_file.h"

namespace tickwell {

inline constexpr const char* DEFAULT_CHECKLIST_NAME = "Checklist";

// Never empty; nullptr stands for an absent value.
std::string normalize_checklist_name(const Json* value);
std::string normalize_checklist_name(std::string_view name);
// The name normalised, with every character a file name may not hold on
// some system (< > : " / \ | ? * and the control characters) made a space,
// white space collapsed and the full stops and spaces at its end taken off;
// "Checklist" when nothing is left. In the windows style a name Windows
// keeps for a device ("CON", "nul.txt") also gets a "_" after the device's
// word ("CON_", "nul_.txt"). Never fails.
std::string safe_checklist_filename(PathStyle style, std::string_view name);
// The same for this system.
std::string safe_checklist_filename(std::string_view name);
// The longest file name the systems take: 255 bytes of UTF-8 (Linux and
// macOS count bytes; Windows counts UTF-16 units, never more than the bytes).
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;
// `stem` (a safe file name) when it is at most `room` bytes long; otherwise
// its longest beginning of at most `room` bytes that ends where a character
// as the user sees it ends (never within an accented letter or an emoji;
// within one only when a single one is longer than `room`), without the
// full stops and spaces it would then end in; "Checklist" when nothing is
// left. Never fails.
std::string fit_file_name_stem(std::string_view stem, std::size_t room);
// The name a checklist asked to be called `name` takes when
// resolve_unique_checklist_path gave it a file whose stem is `stem`: the stem
// (the name's safe file name, with any duplicate index), except that a safe
// name cut to fit the file name or the path is kept whole, with the stem's
// index.
std::string name_for_file_stem(std::string_view name, std::string_view stem);
// Creates the folder (throws std::runtime_error naming it when it cannot);
// returns folder / "<safe name>[ n].tkwl", the first candidate that is free or
// is the current file, the safe name cut by fit_file_name_stem so that the
// whole file name fits in MAX_FILE_NAME_BYTES and, on Windows, the whole
// path in MAX_WINDOWS_PATH_UNITS (as far as the folder leaves room).
std::filesystem::path resolve_unique_checklist_path(
    const std::filesystem::path& folder, std::string_view name,
    const std::optional<std::filesystem::path>& current_path = std::nullopt);
// The same with resolved forms compared by the rule of `style` (letter case
// ignored in the windows style), so that each platform's rule can be tested.
std::filesystem::path resolve_unique_checklist_path(
    PathStyle style, const std::filesystem::path& folder, std::string_view name,
    const std::optional<std::filesystem::path>& current_path);
// resolve_unique_checklist_path in checklist_documents_dir().
std::filesystem::path unique_checklist_path(std::string_view name);

}  // namespace tickwell
