// The command line's export and import: what they print and the exit
// status, with no window and no page server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

#include "exchange/export_formats.h"

namespace tickwell {

inline constexpr int EXCHANGE_FAILURE_STATUS = 1;

// The checklists folder, asked for only when needed; it may throw (a home
// folder that cannot be found), which is then a failure like any other.
using ChecklistFolder = std::function<std::filesystem::path()>;

// Writes the checklist `checklist` names (export_checklist_path, with
// `folder` the checklists folder) to `out` in `format` and returns 0. On a
// failure, the output included, writes "<program>: <what failed>" to `err`
// and returns EXCHANGE_FAILURE_STATUS; nothing has then gone to `out`
// unless the output itself failed.
int run_export(ExportFormat format, std::string_view checklist, const ChecklistFolder& folder,
               std::ostream& out, std::ostream& err, std::string_view program);

// Imports the file `file` names (given home expansion) as a new checklist in
// `folder` (import_checklist, with `now` as the creation time), writes its
// path and a line break to `out` and returns 0. On a failure writes
// "<program>: cannot import <what failed>" to `err`, writes no checklist and
// returns EXCHANGE_FAILURE_STATUS.
int run_import(std::string_view file, const ChecklistFolder& folder, std::int64_t now,
               std::ostream& out, std::ostream& err, std::string_view program);

}  // namespace tickwell
