// The client state record.
#include "records/client_state.h"

#include <gtest/gtest.h>

#include "records/records_test_support.h"
#include "records/values.h"

namespace tickwell {
namespace {

// Checks the page's record through its exact compact text, its agreement with the Json form, and
// its fallback when the path or the document is absent. The settings built here differ from the
// defaults in several display members and in every member the page is not handed, so a leak of the
// latter would show in the expected text.
Settings busy_settings() {
  Settings settings;
  settings.theme = "dark";
  settings.show_shortcuts = true;
  settings.show_status = false;
  settings.status_theme = "pda-blue";
  settings.welcome_hint_shown = true;
  settings.recent_files.assign(12, "/a.tkwl");
  settings.migration_complete = true;
  settings.pending_launch_document = "/b.tkwl";
  return settings;
}

TEST(ClientState, DefaultsAndKeyOrder) {
  EXPECT_EQ(
      R"({"theme":"light","focusMode":false,"showShortcuts":false,"showStatus":true,)"
      R"("statusTheme":"paper-light","welcomeHintShown":false,"recentFiles":[],)"
      R"("migrationComplete":false,"pendingLaunchDocument":"","hasDocument":false,)"
      R"("checklistName":"","documentPath":"","documentCreatedAt":0,"documentUpdatedAt":0,"tasks":[]})",
      format_client_state_compact(default_client_state()));
  // Ties the directly written text to the Json form, so the two cannot drift apart in keys or
  // order.
  EXPECT_EQ(format_client_state_compact(default_client_state()),
            coerce_text(client_state_to_json(default_client_state())));
}

TEST(ClientState, BuiltFromSettingsAndDocument) {
  Document document{"Trip", 5, 9, {Task{"a", "b\xE2\x80\xA8\xED\xA0\x80", true, 40, 1, false, {}}}};
  const ClientState state =
      build_client_state(busy_settings(), std::filesystem::path("/x/Trip.tkwl"), document);
  EXPECT_EQ(R"({"theme":"dark","focusMode":false,"showShortcuts":true,"showStatus":false,)"
            R"("statusTheme":"pda-blue","welcomeHintShown":true,"recentFiles":[],)"
            R"("migrationComplete":false,"pendingLaunchDocument":"","hasDocument":true,)"
            R"("checklistName":"Trip","documentPath":"/x/Trip.tkwl","documentCreatedAt":5,)"
            R"("documentUpdatedAt":9,"tasks":[{"id":"a","text":"b\u2028\ud800","done":true,)"
            R"("progress":40,"created_at":1,"collapsed":false,"children":[]}]})",
            format_client_state_compact(state));
  EXPECT_EQ(client_state_to_json(state), parse_record_text(format_client_state_compact(state)));
}

TEST(ClientState, NeedsBothPathAndDocument) {
  // Holds one task, so the check for empty tasks below would fail if the document were used
  // without a path.
  const Document document{"Trip", 5, 9, {Task{}}};
  for (const ClientState& state :
       {build_client_state(busy_settings(), std::nullopt, document),
        build_client_state(busy_settings(), std::filesystem::path("/x.tkwl"), std::nullopt)}) {
    EXPECT_FALSE(state.has_document);
    EXPECT_EQ("", state.checklist_name);
    EXPECT_EQ("", state.document_path);
    EXPECT_EQ(0, state.document_created_at);
    EXPECT_TRUE(state.tasks.empty());
    // Display settings do not depend on a document being open.
    EXPECT_EQ("dark", state.theme);
  }
}

}  // namespace
}  // namespace tickwell
