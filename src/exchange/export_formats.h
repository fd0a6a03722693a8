// The forms a checklist is exported in from the command line, and the one
// place that turns a document into each of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/checklist.h"

namespace tickwell {

enum class ExportFormat { markdown, opml, todotxt, html };

// The names the command line takes, in the order its help lists them.
inline constexpr std::string_view EXPORT_FORMAT_NAMES[] = {"markdown", "opml", "todotxt", "html"};

// The format named `name` exactly; nullopt for any other text.
std::optional<ExportFormat> export_format_named(std::string_view name);

// The whole text of `document` in `format`. Never fails.
std::string export_document(ExportFormat format, const Document& document);

}  // namespace tickwell
