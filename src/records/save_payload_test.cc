// The page's save payload, read directly and through the generic value.
#include "records/save_payload.h"

#include <gtest/gtest.h>

#include "records/records_test_support.h"

namespace tickwell {
namespace {

// These tests hold the direct reader to the result of the generic one, which parses the text to a
// Json value and then picks the members out. This helper compares the two payloads field by field
// with non-fatal checks, so one run reports each field that differs. Further tests fix the
// difference between absent and null members, and how the state is taken from an argument list.
void expect_same(const SavePayload& want, const SavePayload& got) {
  EXPECT_EQ(want.settings, got.settings);
  EXPECT_EQ(want.document_path, got.document_path);
  EXPECT_EQ(want.checklist_name, got.checklist_name);
  EXPECT_EQ(want.document_created_at, got.document_created_at);
  EXPECT_EQ(want.tasks, got.tasks);
}

TEST(ParseSavePayload, AgreesWithTheGenericPath) {
  // The texts cover wrongly typed values, repeated keys, unknown members, states that are not
  // objects and, at the end, malformed JSON: a trailing comma and a second value after the first.
  const char* texts[] = {
      R"({"theme": "dark", "focusMode": true, "showShortcuts": 1, "showStatus": null,
          "statusTheme": "dos-green", "welcomeHintShown": "", "recentFiles": ["/nowhere/x"],
          "migrationComplete": true, "pendingLaunchDocument": "p", "hasDocument": true,
          "checklistName": "Trip", "documentPath": "/x/Trip.tkwl", "documentCreatedAt": 5,
          "documentUpdatedAt": 9, "tasks": [{"id": "a", "children": [{"text": 3}]}, 4]})",
      // Every settings key away from its default.
      R"({"theme": "dark", "showShortcuts": true, "showStatus": false, "statusTheme": "pda-blue",
          "welcomeHintShown": true, "recentFiles": ["/"], "migrationComplete": true,
          "pendingLaunchDocument": "/x/Trip.tkwl"})",
      R"({"theme": "dark", "theme": 1, "tasks": 5, "documentPath": null, "checklistName": ""})",
      R"({"tasks": [], "tasks": [{"collapsed": true, "children": [{}]}]})",
      R"({"documentCreatedAt": "12", "unknown": {"deep": [[[]]]}})",
      "[1, 2]",
      "null",
      "{}",
      R"({"tasks": [{"id": "a"},]})",
      R"({"theme": "dark"} {})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::optional<Json> value = parse_record_text(text);
    const std::optional<SavePayload> typed = parse_save_payload(text);
    // Both paths must accept or refuse a text together. Being fatal, this check also protects the
    // dereference of the typed result below.
    ASSERT_EQ(value.has_value(), typed.has_value());
    if (value) expect_same(save_payload_of(*value), *typed);
  }
}

TEST(ParseSavePayload, MembersPresentOrAbsent) {
  const SavePayload payload = *parse_save_payload(
      R"({"checklistName": null, "tasks": "none", "theme": "dark", "focusMode": true})");
  ASSERT_TRUE(payload.checklist_name.has_value());
  // A null name is present and holds JSON null, which is not the same as the empty optional
  // expected for the path below.
  EXPECT_TRUE(payload.checklist_name->is_null());
  ASSERT_TRUE(payload.tasks.has_value());
  EXPECT_TRUE(payload.tasks->empty());
  EXPECT_FALSE(payload.document_path.has_value());
  EXPECT_FALSE(payload.document_created_at.has_value());
  EXPECT_EQ("dark", payload.settings.theme);
  // The text sets "focusMode" to true, yet the settings must not take it over from a page state.
  EXPECT_FALSE(payload.settings.focus_mode);
}

TEST(ParseSaveArguments, TheFirstArgumentIsTheState) {
  const auto payload = parse_save_arguments(R"([{"checklistName": "A", "tasks": [{}]}, 1, {}])");
  ASSERT_TRUE(payload.has_value());
  // Comparing the optional with a plain value also fails when it is empty, so no separate presence
  // check is needed.
  EXPECT_EQ(Json("A"), payload->checklist_name);
  ASSERT_TRUE(payload->tasks.has_value());
  EXPECT_EQ(1u, payload->tasks->size());
  const auto none = parse_save_arguments("[]");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->tasks.has_value());
  EXPECT_EQ(default_settings(), none->settings);
  // An object is refused at its first character, since the argument list must be an array. The
  // next text fails later, at the missing element after its comma.
  EXPECT_FALSE(parse_save_arguments(R"({"tasks": []})").has_value());
  EXPECT_FALSE(parse_save_arguments(R"([{}, ])").has_value());
}

}  // namespace
}  // namespace tickwell
