// Reading the save payload: the generic form and the direct one, which must agree.
#include "records/save_payload.h"

#include "records/json_reader.h"
#include "records/task_reader.h"
#include "records/values.h"

namespace tickwell {

namespace {

// Reads one state value at the reader's position.
SavePayload read_payload(detail::JsonReader& reader) {
  SavePayload payload;
  if (reader.peek() != '{') {
    // The value is still consumed, so a caller reading an argument list finds the reader at the
    // next element. The payload keeps default settings and no members.
    reader.skip_value();
    return payload;
  }
  // sanitize_settings reads only the settings keys, so an object of those
  // (last occurrence each) sanitises to the same record as the whole state.
  Json settings = Json::object();
  // An empty object skips the loop, whose body reads a key before it asks for more members.
  if (reader.enter_object()) {
    do {
      const std::string_view key = reader.read_key();
      if (key == "documentPath") {
        payload.document_path = reader.parse_value();
      } else if (key == "checklistName") {
        payload.checklist_name = reader.parse_value();
      } else if (key == "documentCreatedAt") {
        payload.document_created_at = reader.parse_value();
      } else if (key == "baseRevision") {
        payload.base_revision = reader.parse_value();
      } else if (key == "tasks") {
        // A fresh list for each occurrence lets the last one win: "tasks": [] followed by "tasks":
        // [{...}] leaves one task, not a concatenation.
        payload.tasks.emplace();
        detail::read_task_list(reader, *payload.tasks);
      } else if (is_read_settings_key(key)) {
        // The key is copied before the value is read, so the assignment doesn't depend on the view
        // once the reader has moved on. Assigning also makes a repeated key overwrite: "theme":
        // "dark", then "theme": 1 leaves 1 to be sanitised.
        std::string name(key);
        settings[name] = reader.parse_value();
      } else {
        reader.skip_value();
      }
    } while (reader.more_members());
  }
  payload.settings = sanitize_settings(settings);
  return payload;
}

}  // namespace

SavePayload save_payload_of(const Json& state) {
  SavePayload payload;
  payload.settings = sanitize_settings(state);
  // Presence is what counts: a member holding null still fills its optional, while an absent one
  // leaves it empty.
  if (const Json* path = member(state, "documentPath")) payload.document_path = *path;
  if (const Json* name = member(state, "checklistName")) payload.checklist_name = *name;
  if (const Json* created = member(state, "documentCreatedAt")) {
    payload.document_created_at = *created;
  }
  if (const Json* revision = member(state, "baseRevision")) payload.base_revision = *revision;
  if (const Json* tasks = member(state, "tasks")) {
    // Filled before the array test, so "tasks": "none" gives a present but empty list, distinct
    // from no "tasks" at all.
    payload.tasks.emplace();
    if (tasks->is_array()) {
      for (const Json& task : *tasks) payload.tasks->push_back(sanitize_task(task));
    }
  }
  return payload;
}

std::optional<SavePayload> parse_save_payload(std::string_view state_json) {
  try {
    detail::JsonReader reader(state_json);
    SavePayload payload = read_payload(reader);
    reader.finish();
    return payload;
  } catch (const detail::ParseFailure&) {
    return std::nullopt;
  }
}

std::optional<ChangesPayload> parse_change_arguments(std::string_view arguments_json) {
  try {
    detail::JsonReader reader(arguments_json, detail::MAX_CHANGES_NESTING);
    if (reader.peek() != '[') return std::nullopt;
    ChangesPayload payload;
    if (reader.enter_array()) {
      // Noted before the state is consumed, because afterwards a non-object and {} can look alike
      // in the payload.
      payload.state_is_object = reader.peek() == '{';
      payload.state = read_payload(reader);
      if (reader.more_elements()) {
        const Json base = reader.parse_value();
        // A base of -1, 1.5 or "3" leaves the field empty without failing the whole text.
        if (base.is_number_integer() && base.get<std::int64_t>() >= 0) {
          payload.base = static_cast<std::uint64_t>(base.get<std::int64_t>());
        }
        // Arguments are positional, so edits are looked for only after a base. With [state, 3] the
        // edits stay nullopt, just as for malformed ones.
        if (reader.more_elements()) {
          payload.edits = read_task_edits(reader);
          while (reader.more_elements()) reader.skip_value();
        }
      }
    }
    reader.finish();
    return payload;
  } catch (const detail::ParseFailure&) {
    return std::nullopt;
  }
}

std::optional<SavePayload> parse_save_arguments(std::string_view arguments_json) {
  try {
    detail::JsonReader reader(arguments_json, detail::MAX_CALL_NESTING);
    if (reader.peek() != '[') return std::nullopt;
    SavePayload payload;
    // For "[]" this block is skipped, and the payload goes out with its defaults.
    if (reader.enter_array()) {
      payload = read_payload(reader);
      while (reader.more_elements()) reader.skip_value();
    }
    reader.finish();
    return payload;
  } catch (const detail::ParseFailure&) {
    return std::nullopt;
  }
}

std::optional<Json> parse_call_arguments(std::string_view arguments_json) {
  try {
    detail::JsonReader reader(arguments_json, detail::MAX_CALL_NESTING);
    Json value = reader.parse_value();
    reader.finish();
    return value;
  } catch (const detail::ParseFailure&) {
    return std::nullopt;
  }
}

}  // namespace tickwell
