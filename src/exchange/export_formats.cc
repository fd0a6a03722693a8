// Choosing an export form by its name.
#include "exchange/export_formats.h"

#include "exchange/html_export.h"
#include "exchange/markdown_export.h"
#include "exchange/opml_export.h"
#include "exchange/todotxt_export.h"

namespace tickwell {

// Maps a command-line name to a format, and a format to its writer. The table here pairs with
// EXPORT_FORMAT_NAMES by position, so a new format needs the same place in both, as well as a case
// in the switch below.
std::optional<ExportFormat> export_format_named(std::string_view name) {
  constexpr ExportFormat FORMATS[] = {ExportFormat::markdown, ExportFormat::opml,
                                      ExportFormat::todotxt, ExportFormat::html};
  for (std::size_t i = 0; i < std::size(FORMATS); ++i) {
    if (EXPORT_FORMAT_NAMES[i] == name) return FORMATS[i];
  }
  return std::nullopt;
}

std::string export_document(ExportFormat format, const Document& document) {
  switch (format) {
    case ExportFormat::markdown:
      return markdown_checklist(document);
    case ExportFormat::opml:
      return opml_checklist(document);
    case ExportFormat::todotxt:
      return todotxt_checklist(document);
    case ExportFormat::html:
      return html_checklist(document);
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

}  // namespace tickwell
