// The client state handed to the page.
#include "records/client_state.h"

#include <cstring>

#include "records/json_writer.h"
#include "records/record_writer.h"

namespace tickwell {

namespace {

// Builds the record handed to the page from the settings and an optional open document, then
// renders it either as a Json value or as compact text. Both renderings begin with the members
// from settings_part and add the document's members in the same order, so a change to one needs
// the same change in the other. The text form writes through a raw pointer into space reserved
// beforehand, and the helpers return the moved pointer without checking bounds.
template <std::size_t N>
char* put(char* out, const char (&literal)[N]) {
  std::memcpy(out, literal, N - 1);
  return out + N - 1;
}

char* put_bool(char* out, bool value) { return value ? put(out, "true") : put(out, "false"); }

// The client state's settings members, in settings.json's order: the display
// settings, and the defaults of what the page is not handed.
Json settings_part(const ClientState& state) {
  Settings settings;
  // Copies the display part only, so the user's recent files and pending launch document never
  // reach the output.
  settings.display() = state.display();
  return settings_to_json(settings);
}

}  // namespace

ClientState default_client_state() { return ClientState{}; }

ClientState build_client_state(const Settings& settings,
                               const std::optional<std::filesystem::path>& path,
                               const std::optional<Document>& document) {
  ClientState state = default_client_state();
  state.display() = settings.display();
  // A path or a document alone leaves the document members at their defaults, while the display
  // settings are carried over regardless.
  if (path && document) {
    state.has_document = true;
    state.checklist_name = document->name;
    state.document_path = path->string();
    state.document_created_at = document->created_at;
    state.document_updated_at = document->updated_at;
    state.tasks = document->tasks;
  }
  return state;
}

Json client_state_to_json(const ClientState& state) {
  return client_state_to_json(state, state.tasks);
}

Json client_state_to_json(const ClientState& state, const std::vector<Task>& tasks) {
  Json out = settings_part(state);
  out["hasDocument"] = state.has_document;
  out["checklistName"] = state.checklist_name;
  out["documentPath"] = state.document_path;
  out["documentCreatedAt"] = state.document_created_at;
  out["documentUpdatedAt"] = state.document_updated_at;
  out["tasks"] = tasks_to_json(tasks);
  return out;
}

std::string format_client_state_compact(const ClientState& state) {
  return format_client_state_compact(state, state.tasks);
}

std::string format_client_state_compact(const ClientState& state, const std::vector<Task>& tasks) {
  // The settings' members come from settings.json's own table; they are few,
  // so the general writer's cost does not matter beside the tasks'.
  std::string head;
  detail::append_compact(head, settings_part(state));
  // The settings text is a whole object, so its closing brace becomes the comma before the next
  // member.
  head.back() = ',';
  detail::TextBuffer buffer(head.size() + 512 + detail::estimated_compact_text(tasks));
  // This one reservation must cover every write up to the tasks. The 512 spare bytes hold the
  // fixed keys, the boolean and two integers, which come to under 150; another string member would
  // need its own term here.
  char* out = buffer.room(head.size() + 512 + detail::max_string_text(state.checklist_name.size()) +
                          detail::max_string_text(state.document_path.size()));
  std::memcpy(out, head.data(), head.size());
  out += head.size();
  out = put(out, "\"hasDocument\":");
  out = put_bool(out, state.has_document);
  out = put(out, ",\"checklistName\":");
  out = detail::write_compact_string(out, state.checklist_name);
  out = put(out, ",\"documentPath\":");
  out = detail::write_compact_string(out, state.document_path);
  out = put(out, ",\"documentCreatedAt\":");
  out = detail::write_integer(out, state.document_created_at);
  out = put(out, ",\"documentUpdatedAt\":");
  out = detail::write_integer(out, state.document_updated_at);
  out = put(out, ",\"tasks\":");
  // The buffer must learn how far the pointer got before the tasks are appended through it, and
  // the closing brace then asks for room afresh.
  buffer.advance(out);
  detail::write_compact_tasks(buffer, tasks);
  out = buffer.room(1);
  *out++ = '}';
  buffer.advance(out);
  return buffer.take();
}

}  // namespace tickwell
