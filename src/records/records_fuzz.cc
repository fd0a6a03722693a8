// libFuzzer target over the record reader, the sanitisers and the writers.
// Any bytes: reading never crashes, the typed readers agree with the generic
// path, and what is written reads back to the same records.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/checklist.h"
#include "records/client_state.h"
#include "records/names.h"
#include "records/record_file.h"
#include "records/save_payload.h"
#include "records/settings.h"
#include "records/values.h"

namespace {

using namespace tickwell;

void check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::int64_t NOW = 1'700'000'000'000;

void check_document(const Json& value, const std::optional<Document>& typed) {
  const Document document = sanitize_document(value, NOW);
  check(typed.has_value() && *typed == document);
  check(document.updated_at >= document.created_at && document.created_at >= 0);
  check(!document.name.empty());
  const std::string text = format_document(document, Platform::other);
  check(text == format_record(document_to_json(document), Platform::other));
  check(parse_document_text(text, NOW) == document);
  const std::string windows = format_document(document, Platform::windows);
  check(parse_document_text(windows, NOW) == document);
}

void check_value(const Json& value) {
  // The file form is a fixed point: writing what was read gives the same text.
  const std::string text = format_record(value, Platform::other);
  const std::optional<Json> back = parse_record_text(text);
  check(back.has_value());
  check(format_record(*back, Platform::other) == text);
  for (unsigned char c : text) check(c < 0x80);
  // The compact text is JSON too.
  check(parse_record_text(coerce_text(Json::array({value}))).has_value());
}

void check_names(const Json& value) {
  const std::string name = normalize_checklist_name(&value);
  check(!name.empty());
  check(normalize_checklist_name(std::string_view(name)) == name);
  const std::string safe = safe_checklist_filename(name);
  check(!safe.empty() && safe.back() != '.' && safe.back() != ' ');
  for (char c : safe) {
    check(static_cast<unsigned char>(c) >= 0x20 &&
          std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos);
  }
}

void check_payload(const Json& value, const std::optional<SavePayload>& typed) {
  check(typed.has_value());
  const SavePayload generic = save_payload_of(value);
  check(typed->settings == generic.settings && typed->tasks == generic.tasks &&
        typed->document_path == generic.document_path &&
        typed->checklist_name == generic.checklist_name &&
        typed->document_created_at == generic.document_created_at);
  const Document document =
      sanitize_document_parts(typed->checklist_name ? &*typed->checklist_name : nullptr, nullptr,
                              typed->document_created_at ? &*typed->document_created_at : nullptr,
                              nullptr, typed->tasks ? *typed->tasks : std::vector<Task>{}, NOW);
  const ClientState state =
      build_client_state(typed->settings, std::filesystem::path("/x/y.tkwl"), document);
  const std::optional<Json> compact = parse_record_text(format_client_state_compact(state));
  check(compact.has_value() && *compact == client_state_to_json(state));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Json> value = parse_record_text(text);
  const std::optional<Document> typed = parse_document_text(text, NOW);
  const std::optional<SavePayload> payload = parse_save_payload(text);
  check(value.has_value() == typed.has_value());
  check(value.has_value() == payload.has_value());
  if (!value) return 0;
  // The same state as the page's first argument. (Only for readable texts:
  // an unreadable one can become readable inside the brackets, as "1, 2" does.)
  const std::optional<SavePayload> from_arguments =
      parse_save_arguments("[" + std::string(text) + ", 1]");
  check(from_arguments.has_value() && from_arguments->tasks == payload->tasks &&
        from_arguments->settings == payload->settings &&
        from_arguments->checklist_name == payload->checklist_name);
  check_document(*value, typed);
  check_value(*value);
  check_names(*value);
  check_payload(*value, payload);
  (void)truthy(&*value);
  (void)coerce_int(*value);
  return 0;
}
