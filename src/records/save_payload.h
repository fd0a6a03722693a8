// The page's save payload (a client state sent back to save_state), read
// straight from its JSON text into records, and the page's call arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "records/checklist.h"
#include "records/settings.h"
#include "records/task_edits.h"

namespace tickwell {

struct SavePayload {
  Settings settings;  // sanitize_settings of the whole state
  // The members save_state reads, each when present (whatever its value).
  std::optional<Json> document_path;        // "documentPath"
  std::optional<Json> checklist_name;       // "checklistName"
  std::optional<Json> document_created_at;  // "documentCreatedAt"
  std::optional<std::vector<Task>> tasks;   // "tasks", sanitised; not an array: no tasks
  // "baseRevision": the revision of a state the service handed out with one
  // (a merge, a refresh) that the page took as its own.
  std::optional<Json> base_revision;
};

// The payload of a state value held as a generic JSON value (any value; a
// non-object has no members and gives the default settings).
SavePayload save_payload_of(const Json& state);
// The same read from the state's JSON text without building the generic
// value; nullopt when the text is not a record text (see parse_record_text).
std::optional<SavePayload> parse_save_payload(std::string_view state_json);
// The same for the text of the page's argument list, a JSON array whose first
// element is the state (an empty array gives the payload of null); nullopt
// when the text is not a JSON array.
std::optional<SavePayload> parse_save_arguments(std::string_view arguments_json);

// The text of a page call's argument list as a generic value: read as record
// texts are, with room for the one level its array adds around a client
// state. nullopt when it is not such a text (call_arguments_problem says why).
std::optional<Json> parse_call_arguments(std::string_view arguments_json);

// The arguments of save_changes: the page's state without its tasks, the
// base it names (the revision of its last save_changes or of a state it took, or null for a tree it
// got or saved otherwise) and the edits from that base to its tree now.
struct ChangesPayload {
  SavePayload state;
  std::optional<std::uint64_t> base;
  // nullopt when the edits argument is not an array of well-formed edits.
  std::optional<std::vector<TaskEdit>> edits;
  bool state_is_object = false;
};

// The same from the text of the page's argument list, [state, base, edits];
// nullopt when the text is not a JSON array. A base that is not a whole
// number from 0 up reads as null.
std::optional<ChangesPayload> parse_change_arguments(std::string_view arguments_json);

}  // namespace tickwell
