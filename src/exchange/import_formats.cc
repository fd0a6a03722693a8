// Choosing the reader of a file to import.
#include "exchange/import_formats.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "exchange/import_text.h"
#include "exchange/markdown_reader.h"
#include "exchange/opml_reader.h"
#include "exchange/todotxt_reader.h"
#include "storage/paths.h"

namespace tickwell {
namespace {

bool looks_like_markdown(std::string_view text) {
  TextLineReader lines(text);
  std::string_view line;
  while (lines.next(line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    const std::string_view rest = line.substr(start);
    // The space belongs to each prefix, so "-5" or "#tag" does not make a text Markdown.
    if (rest.starts_with("- ") || rest.starts_with("* ") || rest.starts_with("+ ") ||
        rest.starts_with("[ ] ") || rest.starts_with("[x] ") || rest.starts_with("# ")) {
      return true;
    }
  }
  return false;
}

}  // namespace

ImportFormat import_format_of(const std::filesystem::path& file, std::string_view text) {
  std::string extension = path_text(file.extension());
  // std::tolower is undefined for negative values, which bytes above 0x7F are where char is
  // signed; hence the unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".opml" || extension == ".xml") return ImportFormat::opml;
  if (extension == ".md" || extension == ".markdown") return ImportFormat::markdown;
  if (extension == ".txt" || extension == ".todo") return ImportFormat::todotxt;
  // The mark goes first, as its bytes would otherwise be found as the first character and hide a
  // "<" behind them.
  const std::string_view body = without_byte_order_mark(text);
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && body[start] == '<') return ImportFormat::opml;
  return looks_like_markdown(body) ? ImportFormat::markdown : ImportFormat::todotxt;
}

ImportedChecklist read_import(ImportFormat format, std::string_view source, std::string_view text) {
  switch (format) {
    case ImportFormat::markdown:
      return read_markdown_checklist(source, text);
    case ImportFormat::opml:
      return read_opml_checklist(source, text);
    case ImportFormat::todotxt:
      return read_todotxt_checklist(source, text);
  }
  // Reached only when `format` holds a value outside the enumeration.
  return {};
}

}  // namespace tickwell
