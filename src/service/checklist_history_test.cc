// The checklists' versions: which are kept as they age, and a window's saves
// recorded, listed with their changes and read back for a restore.
#include "service/checklist_history.h"

#include <gtest/gtest.h>

#include <cctype>

#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::task_texts;
using testing::write_checklist;
using testing::write_text;

constexpr std::int64_t MINUTE = 60 * 1000;
constexpr std::int64_t HOUR = HISTORY_HOUR_MS;
constexpr std::int64_t DAY = HISTORY_DAY_MS;

TEST(VersionsToKeep, EverySaveForAnHourHourlyForADayDailyForAMonthWithinTheSize) {
  // A fixed "now" at 10:30 on a day; ages are taken back from it.
  const std::int64_t now = 1000 * DAY + 10 * HOUR + 30 * MINUTE;
  struct Case {
    const char* what;
    std::vector<std::int64_t> ages;  // now - time, in ms
    std::vector<std::uint64_t> sizes;
    std::uint64_t limit;
    std::vector<bool> want;
  };
  const Case cases[] = {
      {"every save of the last hour",
       {0, 1, MINUTE, 59 * MINUTE},
       {1, 1, 1, 1},
       100,
       {true, true, true, true}},
      {"a future time is kept", {-HOUR}, {1}, 100, {true}},
      // 9:00 to 10:00 holds 9:10 and 9:50: 9:50 stays, 9:10 goes.
      {"the newest of each clock hour for a day",
       {40 * MINUTE, 80 * MINUTE, 2 * HOUR + MINUTE},
       {1, 1, 1},
       100,
       {true, false, true}},
      // 9:45 is within the last hour and the newest of 9:00 to 10:00: 9:29 goes.
      {"an hour whose newest is within the last hour",
       {45 * MINUTE, 61 * MINUTE},
       {1, 1},
       100,
       {true, false}},
      // Yesterday 9:00 and 20:00 (25.5 h and 14.5 h ago): 20:00 is the
      // newest of its hour, 9:00 is older than a day and not its day's newest.
      {"the newest of each day for a month",
       {14 * HOUR + 30 * MINUTE, 25 * HOUR + 30 * MINUTE, 3 * DAY, 3 * DAY + HOUR},
       {1, 1, 1, 1},
       100,
       {true, false, true, false}},
      {"older than a month goes",
       {HISTORY_KEPT_MS - 1, HISTORY_KEPT_MS},
       {1, 1},
       100,
       {true, false}},
      {"the size limit drops the oldest first",
       {0, MINUTE, 2 * MINUTE, 3 * MINUTE},
       {40, 40, 20, 10},
       100,
       {true, true, true, false}},
      {"the newest is kept even alone over the limit", {0, MINUTE}, {500, 1}, 100, {true, false}},
      {"the order given is kept",
       {2 * DAY, 0, 2 * DAY + HOUR},
       {1, 1, 1},
       100,
       {true, true, false}},
      {"nothing", {}, {}, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<StoredVersion> versions;
    for (size_t i = 0; i < c.ages.size(); ++i) versions.push_back({now - c.ages[i], c.sizes[i]});
    EXPECT_EQ(c.want, versions_to_keep(versions, now, c.limit));
  }
}

class ChecklistHistoryTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
    write_checklist(plan(), {"a"});
    env.clock = [this] { return now; };
    api = std::make_unique<ChecklistApi>(settings_path(), plan(), false, env);
    page = client_state_to_json(api->load_state());
  }

  fs::path plan() const { return at("C/Plan.tkwl"); }
  fs::path versions() const { return app_data_dir() / "History" / "1700000000000"; }

  // The page saves its tasks as `texts`, `after` ms later. A task's id is
  // its text's first letter in lower case: "b", "B" and "Bb" are one task.
  void save(const std::vector<std::string>& texts, std::int64_t after = MINUTE + 1) {
    now += after;
    page["tasks"] = Json::array();
    for (const std::string& text : texts) {
      const std::string id(1, static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))));
      page["tasks"].push_back(task_to_json(Task{"id-" + id, text, false, 0, 0, false, {}}));
    }
    api->save_state(page);
  }

  // Each entry of the history as "kind: texts (+added -removed ~changed)".
  std::vector<std::string> history() {
    std::vector<std::string> shown;
    for (const Json& entry : api->list_history()) {
      std::string line = entry["kind"].get<std::string>() + ":";
      if (entry["readable"].get<bool>()) {
        const Json version = api->restore_version(&entry["id"]);
        for (const std::string& text : task_texts(sanitize_document(version))) line += " " + text;
      }
      if (entry.contains("added")) {
        line += " (+" + std::to_string(entry["added"].get<int>()) + " -" +
                std::to_string(entry["removed"].get<int>()) + " ~" +
                std::to_string(entry["changed"].get<int>()) + ")";
      }
      shown.push_back(line);
    }
    return shown;
  }

  std::int64_t now = 1'800'000'000'000;
  std::unique_ptr<ChecklistApi> api;
  Json page;
};

TEST_F(ChecklistHistoryTest, SavesBecomeVersionsNewestFirstWithWhatEachChanged) {
  EXPECT_TRUE(api->list_history().empty());
  save({"a", "b"});
  save({"a", "b", "c"});
  save({"A", "c"});

  // What the file held when opened comes first, kept before the first save.
  EXPECT_EQ((std::vector<std::string>{"version: A c (+0 -1 ~1)", "version: a b c (+1 -0 ~0)",
                                      "version: a b (+1 -0 ~0)", "version: a"}),
            history());
  // In the data folder, never beside the checklist.
  EXPECT_EQ(4u, testing::count_files(versions()));
  EXPECT_EQ(1u, testing::count_files(checklists()));
}

TEST_F(ChecklistHistoryTest, RestoreGivesTheVersionAskedForAndWritesNothing) {
  save({"a", "b"});
  save({"c"});
  const Json entries = api->list_history();
  ASSERT_EQ(3u, entries.size());
  const std::string before = testing::read_text(plan());

  const Document middle = sanitize_document(api->restore_version(&entries[1]["id"]));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), task_texts(middle));
  EXPECT_EQ("Plan", middle.name);
  EXPECT_EQ(before, testing::read_text(plan()));

  const Json unknown("version/1.tkwl");
  EXPECT_THROW(api->restore_version(&unknown), std::runtime_error);
  const Json outside("version/../../settings.json");
  EXPECT_THROW(api->restore_version(&outside), std::runtime_error);
  EXPECT_THROW(api->restore_version(nullptr), std::runtime_error);
}

TEST_F(ChecklistHistoryTest, ASaveThatChangesNothingMakesNoVersion) {
  save({"a", "b"});
  save({"a", "b"});  // a settings change saves the checklist again
  page["theme"] = "dark";
  save({"a", "b"});
  EXPECT_EQ((std::vector<std::string>{"version: a b (+1 -0 ~0)", "version: a"}), history());
}

TEST_F(ChecklistHistoryTest, QuickSavesShareAVersionUntilOneAddsOrRemovesATask) {
  save({"a", "b"});
  save({"a", "B"}, 1000);  // typing on in the same task: the same version
  save({"a", "Bb"}, 1000);
  EXPECT_EQ((std::vector<std::string>{"version: a Bb (+1 -0 ~0)", "version: a"}), history());

  save({"a", "Bb", "c"}, 1000);  // a task added: what stood before it stays
  save({"a", "Bb"}, 1000);       // and removed
  EXPECT_EQ((std::vector<std::string>{"version: a Bb (+0 -1 ~0)", "version: a Bb c (+1 -0 ~0)",
                                      "version: a Bb (+1 -0 ~0)", "version: a"}),
            history());

  // A run lasts a minute at most: typing on for 70 s more makes one more version.
  for (int i = 0; i < 70; ++i) save({"a", "Bb" + std::to_string(i)}, 1000);
  EXPECT_EQ(5u, history().size());
}

TEST_F(ChecklistHistoryTest, OldVersionsAreThinnedOutAtTheNextSave) {
  for (int i = 0; i < 5; ++i) save({"t" + std::to_string(i)});
  ASSERT_EQ(6u, testing::count_files(versions()));
  save({"late"}, 40 * DAY);
  EXPECT_EQ((std::vector<std::string>{"version: late"}), history());
}

TEST_F(ChecklistHistoryTest, ConflictCopiesAndUnreadableCopiesAreListedToo) {
  save({"a", "b"});
  // A conflict copy of this checklist, one of another, and an unreadable copy.
  Document copy =
      sanitize_document(Json{{"name", "Plan (merged)"},
                             {"created_at", 1'700'000'000'000},
                             {"tasks", Json::array({Json{{"id", "k"}, {"text", "kept"}}})}});
  write_document_file(app_data_dir() / "Merged copies" / "Plan (merged).tkwl", copy);
  copy.created_at = 5;
  write_document_file(app_data_dir() / "Merged copies" / "Other.tkwl", copy);
  write_text(checklists() / "Plan.tkwl.unreadable", "{\"tasks\": [");
  write_text(checklists() / "Plan.tkwl.unreadable-x", "not one of its copies");

  const Json entries = api->list_history();
  std::vector<std::string> kinds;
  for (const Json& entry : entries) kinds.push_back(entry["kind"].get<std::string>());
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ((std::vector<std::string>{"conflict copy", "unreadable copy", "version", "version"}),
            kinds);
  for (const Json& entry : entries) {
    SCOPED_TRACE(entry.dump());
    if (entry["kind"] == "conflict copy") {
      EXPECT_EQ(std::vector<std::string>{"kept"},
                task_texts(sanitize_document(api->restore_version(&entry["id"]))));
    }
    if (entry["kind"] == "unreadable copy") {
      EXPECT_FALSE(entry["readable"].get<bool>());
      EXPECT_THROW(api->restore_version(&entry["id"]), std::runtime_error);
    }
  }
}

TEST_F(ChecklistHistoryTest, ACopyKeepsVersionsOfItsOwnAndARenamedChecklistKeepsItsVersions) {
  save({"a", "b"});
  const std::vector<std::string> plan_history = {"version: a b (+1 -0 ~0)", "version: a"};
  // A copy made in a file manager holds the same creation time.
  fs::copy_file(plan(), at("C/Plan copy.tkwl"));
  auto copy = std::make_unique<ChecklistApi>(settings_path(), at("C/Plan copy.tkwl"), false, env);
  Json copy_page = client_state_to_json(copy->load_state());
  std::swap(api, copy);
  std::swap(page, copy_page);
  save({"x"});
  EXPECT_EQ((std::vector<std::string>{"version: x (+1 -2 ~0)", "version: a b"}), history());
  std::swap(api, copy);
  std::swap(page, copy_page);
  EXPECT_EQ(plan_history, history());
  save({"a", "b", "c"});
  EXPECT_EQ(3u, history().size());

  // Renamed while the program was closed: its versions follow it, and the
  // copy's stay the copy's.
  api.reset();
  copy.reset();
  fs::rename(plan(), at("C/Renamed.tkwl"));
  api = std::make_unique<ChecklistApi>(settings_path(), at("C/Renamed.tkwl"), false, env);
  page = client_state_to_json(api->load_state());
  EXPECT_EQ((std::vector<std::string>{"version: a b c (+1 -0 ~0)", "version: a b (+1 -0 ~0)",
                                      "version: a"}),
            history());
}

TEST_F(ChecklistHistoryTest, TheVersionIsKeptAfterTheSaveAnswersAndListedOnceKept) {
  save({"a"});
  env.hold_background = true;
  save({"a", "b"});
  // The save is on disk and answered; its version is still to be kept.
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), task_texts(*load_document_if_available(plan())));
  EXPECT_FALSE(env.background.empty());
  EXPECT_EQ(1u, testing::count_files(versions()));
  EXPECT_EQ((std::vector<std::string>{"version: a b (+1 -0 ~0)", "version: a"}), history());

  // A history that falls behind keeps one version waiting, the newest: the
  // saves do not pile up versions in memory.
  save({"a", "b", "c"});
  save({"a", "b", "c", "d"});
  EXPECT_EQ(1u, env.background.size());
  EXPECT_EQ((std::vector<std::string>{"version: a b c d (+2 -0 ~0)", "version: a b (+1 -0 ~0)",
                                      "version: a"}),
            history());
}

TEST_F(ChecklistHistoryTest, AHistoryThatCannotBeWrittenLeavesTheSaveDone) {
  // A file where the history's folder would go.
  write_text(app_data_dir() / "History", "");
  save({"a", "b"});
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), task_texts(*load_document_if_available(plan())));
  EXPECT_TRUE(api->list_history().empty());
}

}  // namespace
}  // namespace tickwell
