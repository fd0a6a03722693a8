// Task and document records, their sanitisers, and checklist files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/record_file.h"

namespace tickwell {

struct Task {
  std::string id;
  std::string text;
  bool done = false;
  int progress = 0;              // 0..100
  std::int64_t created_at = 0;   // epoch ms, >= 0
  bool collapsed = false;        // false when there are no children
  std::vector<Task> children;
  bool operator==(const Task&) const = default;
};

struct Document {
  // version is always 1 and is not held.
  std::string name;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;  // >= created_at
  std::vector<Task> tasks;
  bool operator==(const Document&) const = default;
};

// Never fail; any value gives a complete record.
Task sanitize_task(const Json& value);
Document sanitize_document(const Json& value);

Json task_to_json(const Task& task);
Json document_to_json(const Document& document);  // with "version": 1 first
// The record file text of a document (same bytes as format_record(document_to_json(d))).
std::string format_document(const Document& document, Platform platform = native_platform());

// The sanitised document of a checklist file, named after the file's stem;
// nullopt when no path is given, nothing exists there, or it is unreadable.
std::optional<Document> load_document_if_available(
    const std::optional<std::filesystem::path>& path);
// Writes an already sanitised document crash-safely; throws std::runtime_error
// naming the path when the file system refuses.
void write_document_file(const std::filesystem::path& path, const Document& document);

}  // namespace tickwell
