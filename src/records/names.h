// Checklist names, safe file names and unique checklist paths.
#pragma once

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
std::string safe_checklist_filename(std::string_view name);
// Creates the folder (throws std::runtime_error naming it when it cannot);
// returns folder / "<safe name>[ n].tkwl", the first candidate that is free or
// is the current file.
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
