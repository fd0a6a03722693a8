// The one writer of task and document records, driven by their field tables
// (record_fields.h), in two forms: indented, as a checklist file holds them
// (ASCII only, two spaces a level), and compact, as the page is handed them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/checklist.h"
#include "records/json_writer.h"

namespace tickwell::detail {

// The record file text of a document: the same bytes as
// format_record(document_to_json(document)) with `newline` between lines.
std::string format_document_text(const Document& document, std::string_view newline);

// Writes the compact JSON text of a task list ("[{...},...]", UTF-8 kept) at
// the buffer's cursor and advances it.
void write_compact_tasks(TextBuffer& buffer, const std::vector<Task>& tasks);
// A rough size of that text, so that a buffer seldom grows.
std::size_t estimated_compact_text(const std::vector<Task>& tasks);

}  // namespace tickwell::detail
