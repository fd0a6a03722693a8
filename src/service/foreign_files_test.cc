// Files that are not checklists this program may write: another program's
// JSON and checklists of a newer format open read-only, are never written,
// and can be saved as a new checklist; checklists open as before.
#include <gtest/gtest.h>

#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::task_texts;
using testing::write_checklist;
using testing::write_text;

const char PACKAGE_JSON[] = R"({
  "name": "shop",
  "version": "1.0.0",
  "scripts": {"test": "node test.js"}
})";
const char NEWER_CHECKLIST[] = R"({
  "version": 2,
  "name": "Trip",
  "created_at": 1700000000000,
  "updated_at": 1700000000000,
  "labels": [{"id": "l1", "colour": "red"}],
  "tasks": [{"id": "a", "text": "Pack", "labels": ["l1"], "children": []}]
})";

// The page's state with one more top-level task.
Json with_task(Json state, const std::string& text) {
  state["tasks"].push_back(task_to_json(Task{"id-" + text, text, false, 0, 1, false, {}}));
  return state;
}

// The message of what `call` throws; "" when it throws nothing.
std::string failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class ForeignFilesTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
  }
  // A service after its initial load of `path`, named on the command line
  // or, as the import of the earlier version's data leaves it, as the
  // pending launch document.
  std::unique_ptr<ChecklistApi> launch(const fs::path& path, bool pending) {
    if (pending) {
      Settings settings = stored_settings();
      settings.pending_launch_document = path.string();
      store_settings(settings);
    }
    auto api = std::make_unique<ChecklistApi>(
        settings_path(), pending ? std::nullopt : std::optional<fs::path>(path), false, env);
    page = client_state_to_json(api->load_state());
    return api;
  }
  Json page;
};

TEST_F(ForeignFilesTest, OpensReadOnlyWithItsReasonAndIsNeverWritten) {
  struct Case {
    const char* where;
    const char* text;
    const char* reason;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"home/package.json",
       PACKAGE_JSON,
       R"(its "version" is "1.0.0", which no checklist has)",
       {}},
      {"home/data.json", "[{\"text\": \"a\"}]", "it holds a JSON array", {}},
      {"C/Trip.tkwl",
       NEWER_CHECKLIST,
       "it is a checklist of format version 2, newer than the version 1 this Tickwell writes",
       {"Pack"}},
      {"home/tasks.json",
       R"({"tasks": [{"label": "build", "type": "shell", "command": "make"}]})",
       R"(its "tasks" hold "label", which no checklist task has)",
       {""}},
  };
  for (const Case& c : cases) {
    for (const bool pending : {false, true}) {
      SCOPED_TRACE(std::string(c.where) + (pending ? " (pending)" : " (command line)"));
      const fs::path path = at(c.where);
      write_text(path, c.text);
      auto api = launch(path, pending);
      EXPECT_EQ(path.string(), page["documentPath"]);
      EXPECT_EQ(c.shown, task_texts(api->cached_state().tasks));
      const std::string reason = path.string() + ": " + c.reason;
      EXPECT_EQ(Json({{"readOnly", true},
                      {"message", "Opened read-only: Tickwell will not write " + path.string() +
                                      ", since " + c.reason + "."}}),
                *parse_record_text(api->call("document_status", "[]")));

      // Every way a page could write the file is refused, naming it.
      const std::string refused = "Tickwell will not write " + reason;
      EXPECT_EQ(refused, failure_of([&] {
                  api->call("save_state", "[" + with_task(page, "typed").dump() + "]");
                }));
      const std::string edits = R"([{"list":[],"start":0,"remove":0,"insert":[{"text":"x"}]}])";
      EXPECT_EQ(refused, failure_of([&] {
                  api->call("save_changes", "[" + page.dump() + ",null," + edits + "]");
                }));
      EXPECT_EQ(refused, failure_of([&] { api->call("rename_checklist", R"(["Renamed"])"); }));
      EXPECT_EQ(c.text, read_text(path));
      EXPECT_EQ(true, api->document_status()["readOnly"]);
      fs::remove(path);
    }
  }
}

TEST_F(ForeignFilesTest, ChecklistsOpenAndSaveAsBefore) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"as written", nullptr},
      {"members missing", R"({"tasks": [{"text": "a"}]})"},
      {"old title, wrong types",
       R"({"title": "Old", "version": "1", "created_at": "12", "tasks": [{"text": "a", "done": "no"}]})"},
      {"empty object", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = at("C/Plan.tkwl");
    if (c.text == nullptr) {
      write_checklist(path, {"a"});
    } else {
      write_text(path, c.text);
    }
    auto api = launch(path, false);
    EXPECT_EQ(Json({{"readOnly", false}, {"message", ""}}), api->document_status());
    EXPECT_EQ(Json({{"ok", true}}), api->save_state(with_task(page, "typed")));
    EXPECT_EQ("typed", task_texts(*load_document_if_available(path)).back());
  }
}

TEST_F(ForeignFilesTest, SaveAsNewChecklistKeepsTheShownTasksAndLeavesTheFile) {
  const fs::path path = at("C/Trip.tkwl");
  write_text(path, NEWER_CHECKLIST);
  auto api = launch(path, true);
  const Json state = *parse_record_text(api->call("save_as_new_checklist", "[]"));
  const fs::path made = at("C/Trip 1.tkwl");
  EXPECT_EQ(made.string(), state["documentPath"]);
  EXPECT_EQ("Trip 1", state["checklistName"]);
  EXPECT_EQ(std::vector<std::string>{"Pack"}, task_texts(sanitize_tasks(&state["tasks"])));
  EXPECT_EQ(std::vector<std::string>{"Pack"}, task_texts(*load_document_if_available(made)));
  EXPECT_EQ(made.string(), stored_settings().recent_files.front());
  EXPECT_EQ(NEWER_CHECKLIST, read_text(path));

  // The new checklist is an ordinary one.
  EXPECT_EQ(Json({{"readOnly", false}, {"message", ""}}), api->document_status());
  EXPECT_EQ(Json({{"ok", true}}), api->save_state(with_task(state, "typed")));
  EXPECT_EQ((std::vector<std::string>{"Pack", "typed"}),
            task_texts(*load_document_if_available(made)));
  EXPECT_EQ(NEWER_CHECKLIST, read_text(path));
}

// Another program may put other content in the open checklist's file, or the
// page may name another file: what the file holds when it is written decides.
TEST_F(ForeignFilesTest, FileThatStopsBeingAChecklistIsNotWritten) {
  const fs::path path = at("C/Plan.tkwl");
  write_checklist(path, {"a"});
  auto api = launch(path, false);
  write_text(path, NEWER_CHECKLIST);
  const std::string refused = "Tickwell will not write " + path.string() +
                              ": it is a checklist of format version 2, newer than the version 1 "
                              "this Tickwell writes";
  EXPECT_EQ(refused, failure_of([&] { api->save_state(with_task(page, "typed")); }));
  EXPECT_EQ(NEWER_CHECKLIST, read_text(path));

  // Once the change is seen, the page is told it is read-only.
  EXPECT_EQ("changed", api->check_outside_change()["change"]);
  EXPECT_EQ(true, api->document_status()["readOnly"]);
  EXPECT_EQ(refused, failure_of([&] { api->save_state(with_task(page, "typed")); }));
  EXPECT_EQ(NEWER_CHECKLIST, read_text(path));

  // A file the page names that is not a checklist is not written either.
  const fs::path other = at("home/package.json");
  write_text(other, PACKAGE_JSON);
  Json elsewhere = with_task(page, "typed");
  elsewhere["documentPath"] = other.string();
  EXPECT_EQ("Tickwell will not write " + other.string() +
                R"(: its "version" is "1.0.0", which no checklist has)",
            failure_of([&] { api->save_state(elsewhere); }));
  EXPECT_EQ(PACKAGE_JSON, read_text(other));

  // Made a checklist again elsewhere, it takes edits again.
  write_checklist(path, {"b"});
  EXPECT_EQ("changed", api->check_outside_change()["change"]);
  EXPECT_EQ(false, api->document_status()["readOnly"]);
  page = client_state_to_json(api->load_state());
  EXPECT_EQ(Json({{"ok", true}}), api->save_state(with_task(page, "typed")));
  EXPECT_EQ((std::vector<std::string>{"b", "typed"}),
            task_texts(*load_document_if_available(path)));
}

}  // namespace
}  // namespace tickwell
