// The forms a checklist is imported from, told apart by the file's name and,
// failing that, by what it holds.
#pragma once

#include <filesystem>
#include <string_view>

#include "exchange/imported_checklist.h"

namespace tickwell {

enum class ImportFormat { markdown, opml, todotxt };

// By extension (letter case ignored): ".opml" and ".xml" are OPML, ".md" and
// ".markdown" Markdown, ".txt" and ".todo" todo.txt. Any other file is OPML
// when its text begins with "<", Markdown when a line of it is a Markdown
// item or heading, and todo.txt otherwise. Never fails.
ImportFormat import_format_of(const std::filesystem::path& file, std::string_view text);

// The reader of `format` over `text`; throws as that reader does.
ImportedChecklist read_import(ImportFormat format, std::string_view source, std::string_view text);

}  // namespace tickwell
