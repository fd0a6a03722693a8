// Finding and reading the checklist to export.
#include "exchange/checklist_export.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/document_kind.h"
#include "records/names.h"
#include "records/read_problems.h"
#include "storage/locations.h"
#include "storage/paths.h"

namespace tickwell {

// Turns what the user typed into a checklist file, then into a document ready for export. The
// first function only settles which path is meant and checks that something exists there. The
// second reads that path, so a folder or a foreign file passes the first and is refused by the
// second. Both report failure by throwing.
std::filesystem::path export_checklist_path(std::string_view argument,
                                            const std::filesystem::path& folder) {
  const std::filesystem::path given = expand_home(argument);
  std::error_code error;
  if (std::filesystem::exists(given, error)) return given;
  const bool bare_name = argument.find('/') == std::string_view::npos &&
                         argument.find('\\') == std::string_view::npos && !argument.empty() &&
                         argument != "." && argument != "..";
  if (bare_name) {
    std::string stem(argument);
    if (stem.ends_with(CHECKLIST_EXTENSION)) {
      // Without this, "Groceries.tkwl" would be looked up as "Groceries.tkwl.tkwl".
      stem.resize(stem.size() - std::string_view(CHECKLIST_EXTENSION).size());
    }
    // The name as typed goes first, so an exact match wins over its safe form.
    for (const std::string& candidate : {stem, safe_checklist_filename(stem)}) {
      const std::filesystem::path path =
          folder / path_from_text(candidate + std::string(CHECKLIST_EXTENSION));
      // The argument ".tkwl" leaves an empty stem, which must not match a file called just
      // ".tkwl".
      if (!candidate.empty() && std::filesystem::exists(path, error)) return path;
    }
  }
  throw std::runtime_error(
      "no checklist at " + path_text(given) +
      (bare_name ? ", nor one named \"" + std::string(argument) + "\" in " + path_text(folder)
                 : std::string()));
}

Document read_export_checklist(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = read_file_bytes(path);
  const std::string problem = bytes ? std::string() : record_file_problem(path);
  if (!bytes) {
    throw std::runtime_error(path_text(path) + ": " +
                             (problem.empty() ? "it cannot be read" : problem));
  }
  // The kind is checked before parsing, so a file of another kind is refused with its own reason.
  const DocumentKind kind = document_kind(*bytes);
  if (kind.kind != DocumentKind::checklist) {
    throw std::runtime_error(path_text(path) + ": " + kind.reason);
  }
  std::optional<Document> document = parse_document_text(*bytes);
  if (!document) throw std::runtime_error(path_text(path) + ": " + record_text_problem(*bytes));
  document->name = stem_of(path);
  return *std::move(document);
}

}  // namespace tickwell
