// The page's calls through the script bridge, and the window's width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/page_operations.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::FakeHostWindow;
using testing::task_texts;
using testing::write_checklist;

using PageCallTest = testing::ServiceTest;

// The window starts at 700 by 800, a width that is neither target, so each argument must cause
// exactly one resize and the recorded pair shows which width was chosen. The height passes through
// unchanged.
TEST(SyncWindowLayout, TargetWidthFollowsTruthiness) {
  struct Case {
    const char* argument;  // JSON text; nullptr: left out
    int width;
  };
  // Emptiness decides, not content: "false" is a non-empty string and [0] a non-empty array, so
  // both expand. Empty arrays and objects count as false here, unlike in JavaScript.
  const Case cases[] = {
      {"true", EXPANDED_WIDTH}, {"\"false\"", EXPANDED_WIDTH}, {"1", EXPANDED_WIDTH},
      {"[0]", EXPANDED_WIDTH},  {"false", COMPACT_WIDTH},      {"0", COMPACT_WIDTH},
      {"0.0", COMPACT_WIDTH},   {"\"\"", COMPACT_WIDTH},       {"null", COMPACT_WIDTH},
      {"[]", COMPACT_WIDTH},    {"{}", COMPACT_WIDTH},         {nullptr, COMPACT_WIDTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument ? c.argument : "left out");
    testing::FakeEnv env;
    ChecklistApi api("unused/settings.json", std::nullopt, false, env);
    FakeHostWindow window(700, 800);
    api.bind_window(&window);
    // Held in a local because the call takes a pointer into it; an argument left out stays an
    // empty optional and is passed as nullptr.
    const std::optional<Json> argument =
        c.argument ? parse_record_text(c.argument) : std::optional<Json>();
    EXPECT_EQ(Json({{"ok", true}}), api.sync_window_layout(argument ? &*argument : nullptr));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{c.width, 800}}), window.resizes);
  }
}

TEST(SyncWindowLayout, ReadsSizesAndResizesOnlyWhenTheWidthDiffers) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<double> width;
    std::optional<double> height;
    bool show;
    std::vector<std::pair<int, int>> resizes;
  };
  // An empty resize list means the window was left alone. 1080.9 is cut to 1080, which already
  // equals the expanded width, so nothing happens; 540 with height 640.7 becomes the expanded
  // width by 640. An unusable width stops the resize, while an unusable height merely falls back
  // to the default.
  const Case cases[] = {
      {"dragged wide, shortcuts off", 700, 640, false, {{COMPACT_WIDTH, 640}}},
      {"already at the target", COMPACT_WIDTH, 640, false, {}},
      {"a fraction is cut toward zero", 1080.9, 640, true, {}},
      {"height fraction cut too", 540, 640.7, true, {{EXPANDED_WIDTH, 640}}},
      {"width unreadable: no resize", std::nullopt, 640, true, {}},
      {"width not a number: no resize", NaN, 640, false, {}},
      {"height unreadable: the default height",
       540,
       std::nullopt,
       true,
       {{EXPANDED_WIDTH, DEFAULT_HEIGHT}}},
      {"height infinite: the default height",
       540,
       INFINITY,
       true,
       {{EXPANDED_WIDTH, DEFAULT_HEIGHT}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeEnv env;
    ChecklistApi api("unused/settings.json", std::nullopt, false, env);
    FakeHostWindow window(c.width, c.height);
    api.bind_window(&window);
    const Json show(c.show);
    EXPECT_EQ(Json({{"ok", true}}), api.sync_window_layout(&show));
    EXPECT_EQ(c.resizes, window.resizes);
  }
}

TEST(SyncWindowLayout, WithoutWindowOrWithAFailingResize) {
  testing::FakeEnv env;
  ChecklistApi api("unused/settings.json", std::nullopt, false, env);
  const Json show(true);
  // With no window bound the call answers ok false instead of throwing, so a caller has to look at
  // the answer.
  EXPECT_EQ(Json({{"ok", false}}), api.sync_window_layout(&show));

  FakeHostWindow window(540, 900);
  window.fail_resize = true;
  api.bind_window(&window);
  EXPECT_THROW(api.sync_window_layout(&show), std::runtime_error);
  // The failure is the call's alone: the next one works.
  window.fail_resize = false;
  EXPECT_EQ(R"({"ok":true})", api.call("sync_window_layout", "[true]"));
  // One entry, although two resizes were tried: the failed attempt recorded nothing, and the
  // height of 900 was kept.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{EXPANDED_WIDTH, 900}}), window.resizes);
}

TEST_F(PageCallTest, OperationsAnswerWithCompactJson) {
  store_migrated_settings();
  write_checklist(at("C/Plan.tkwl"), {"a"});
  ChecklistApi api(settings_path(), at("C/Plan.tkwl"), false, env);

  const std::string loaded = api.call("load_state", "[]");
  const ClientState state = api.load_state();
  // The bridge builds its text from the state held, while load_state returns a record; formatting
  // that record must give the same bytes.
  EXPECT_EQ(format_client_state_compact(state), loaded);
  EXPECT_EQ(client_state_to_json(state), parse_record_text(loaded));
  EXPECT_EQ(std::string::npos, loaded.find('\n'));

  // A save read straight from the call's text does what save_state does.
  Json page = client_state_to_json(state);
  // The progress is sent as the string "40" and must come back as the number 40, so the save goes
  // through the lenient record reading, not a plain copy.
  page["tasks"] = Json::array({{{"text", "from the page"}, {"progress", "40"}}});
  page["theme"] = "dark";
  EXPECT_EQ(R"({"ok":true})", api.call("save_state", "[" + page.dump() + "]"));
  const ClientState saved = api.load_state();
  EXPECT_EQ("dark", saved.theme);
  ASSERT_EQ(1u, saved.tasks.size());
  EXPECT_EQ(40, saved.tasks[0].progress);
  // Compares the state held with the file on disk, so a save that updated just one of them fails
  // here.
  EXPECT_EQ(saved.tasks, load_document_if_available(at("C/Plan.tkwl"))->tasks);

  // With an empty argument array the name arrives as nullptr and the default name applies; the new
  // file lands in the folder of the current checklist.
  EXPECT_EQ(at("C/Checklist.tkwl").string(),
            parse_record_text(api.call("create_checklist", "[]"))->at("documentPath"));
  EXPECT_EQ(at("C/Trip.tkwl").string(),
            parse_record_text(api.call("create_checklist", "[\"Trip\"]"))->at("documentPath"));
  // The second argument is the page's state, so the rename also stores the tasks it carries: "x"
  // has to appear in the answer.
  const Json renamed =
      *parse_record_text(api.call("rename_checklist", R"(["Voyage", {"tasks": [{"text": "x"}]}])"));
  EXPECT_EQ(at("C/Voyage.tkwl").string(), renamed["documentPath"]);
  EXPECT_EQ("Voyage", renamed["checklistName"]);
  EXPECT_EQ("x", renamed["tasks"][0]["text"]);
  EXPECT_EQ(R"({"ok":false})", api.call("sync_window_layout", "[true]"));
}

// Every operation of the list is answered, and no other: a call without
// arguments either answers or fails for a reason of its own.
TEST_F(PageCallTest, AnswersEveryListedOperation) {
  store_migrated_settings();
  ChecklistApi api(settings_path(), std::nullopt, false, env);
  // Loaded first because some operations, load_preview among them, need a state held.
  api.load_state();
  for (const std::string& name : page_operation_names()) {
    SCOPED_TRACE(name);
    try {
      api.call(name, "[]");
    } catch (const std::runtime_error& e) {
      // The same message is thrown in two places: for a name missing from the list, and for a
      // listed name without an entry in the answer table. The second is what this loop can catch.
      EXPECT_EQ(std::string::npos, std::string(e.what()).find("unknown operation")) << e.what();
    }
  }
  EXPECT_EQ(nullptr, find_page_operation("delete_everything"));
}

TEST_F(PageCallTest, BadCallsFailWithAMessageAndChangeNothing) {
  store_migrated_settings();
  ChecklistApi api(settings_path(), std::nullopt, false, env);
  const ClientState state = api.load_state();
  struct Case {
    const char* operation;
    const char* arguments;
    const char* message;
  };
  // The cases fail at different steps: an unlisted name before its arguments are read, then text
  // that is no array (a valid object or a trailing comma included), then an array whose first
  // element is not an object. In "[null, {}]" the later object does not help.
  const Case cases[] = {
      {"delete_everything", "[]", "unknown operation delete_everything"},
      {"load_state", "{}", "not a JSON array"},
      {"create_checklist", "[\"a\",]", "not a JSON array"},
      {"save_state", "not json", "not a JSON array"},
      {"save_state", "[]", "needs the checklist state as a JSON object"},
      {"save_state", " [ 5 ]", "needs the checklist state as a JSON object"},
      {"save_state", "[null, {}]", "needs the checklist state as a JSON object"},
  };
  // Created after the load, so that writes made while opening are not counted.
  testing::FileWriteCounter writes(settings_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.arguments);
    try {
      api.call(c.operation, c.arguments);
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << e.what();
    }
  }
  EXPECT_EQ(0, writes.take());
  EXPECT_EQ(state, api.load_state());
}

// The text of `levels` tasks, each the only child of the one above.
std::string nested_tasks(int levels) {
  // Two levels give a task whose children hold one task with an empty children list; zero levels
  // give just "[]".
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"([{"id":"t","text":"deep","children":)";
  text += "[]";
  for (int i = 0; i < levels; ++i) text += "}]";
  return text;
}

int depth_of(const std::vector<Task>& tasks) {
  // Following the first child is enough, since nested_tasks puts a single task in each list. An
  // empty list counts 0, so the result equals the levels asked for.
  return tasks.empty() ? 0 : 1 + depth_of(tasks[0].children);
}

// Every tree a checklist can hold can be saved through the page's call and
// opened again; a deeper one is refused with a message that says so.
// A task text of many megabytes goes to the page and comes back through a
// save byte for byte: nothing on the way cuts or re-encodes it.
TEST_F(PageCallTest, HugeTaskTextRoundTripsByteIdentical) {
  store_migrated_settings();
  std::string text;
  // Mixes what JSON must escape (quotes, backslash, line ends, tab) with multi-byte characters, so
  // a wrong escape or a split character would show.
  const std::string piece = "caf\u00e9 \"line\"\r\n\ttab \xF0\x9F\x9A\x80 back\\slash ";
  while (text.size() < (8 << 20)) text += piece;
  const fs::path path = at("C/Long.tkwl");
  Document document;
  document.name = "Long";
  document.created_at = 1'700'000'000'000;
  document.updated_at = document.created_at;
  Task task;
  task.id = "long";
  task.text = text;
  document.tasks.push_back(task);
  task.id = "short";
  task.text = "after";
  document.tasks.push_back(task);
  write_document_file(path, document);
  const std::string before = testing::read_text(path);

  ChecklistApi api(settings_path(), path, false, env);
  const std::string answer = api.call("load_state", "[]");
  api.call("save_state", "[" + answer + "]");
  const std::string after = testing::read_text(path);
  const std::optional<Json> saved = parse_record_text(after);
  ASSERT_TRUE(saved);
  // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both texts, megabytes
  // each.
  EXPECT_TRUE((*saved)["tasks"][0]["text"] == text) << "the text changed on its way";
  // The whole file is the same but for the time of the save.
  const auto without_update = [](std::string file) {
    // Cuts from the key up to the line end, which relies on the file keeping this field on a line
    // of its own. Line ends inside task texts are escaped, so they cannot end the cut early.
    const std::size_t at = file.find("\"updated_at\": ");
    return file.erase(at, file.find('\n', at) - at);
  };
  EXPECT_TRUE(without_update(before) == without_update(after));
}

TEST_F(PageCallTest, DeepestTreeSavesAndOpensAgain) {
  store_migrated_settings();
  write_checklist(at("C/Deep.tkwl"));
  ChecklistApi api(settings_path(), at("C/Deep.tkwl"), false, env);
  Json page = client_state_to_json(api.load_state());
  page.erase("tasks");
  const std::string head = page.dump();
  const auto call_with = [&](int levels) {
    // Drops the closing brace of the head and splices the tasks in as text: a head of {"a":1} with
    // zero levels becomes [{"a":1,"tasks":[]}].
    return "[" + head.substr(0, head.size() - 1) + R"(,"tasks":)" + nested_tasks(levels) + "}]";
  };
  EXPECT_EQ(R"({"ok":true})", api.call("save_state", call_with(MAX_TASK_DEPTH)));
  const std::optional<Document> saved = load_document_if_available(at("C/Deep.tkwl"));
  ASSERT_TRUE(saved.has_value()) << "the saved file does not open";
  EXPECT_EQ(MAX_TASK_DEPTH, depth_of(saved->tasks));
  // A second service on the same file has to read it from disk, which shows that the deepest tree
  // also opens.
  ChecklistApi again(settings_path(), at("C/Deep.tkwl"), false, env);
  EXPECT_EQ(MAX_TASK_DEPTH, depth_of(again.load_state().tasks));

  // The same tree inserted as one edit (a paste at the top level).
  const std::string edits =
      R"([{"list":[],"start":0,"remove":1,"insert":)" + nested_tasks(MAX_TASK_DEPTH) + "}]";
  // The edit removes the one top-level task and inserts an equally deep tree in its place, so the
  // depth stays at the limit. Just "ok" is checked, as the answer may carry more fields.
  EXPECT_EQ(true, Json::parse(api.call("save_changes", "[" + head + ",null," + edits + "]"))["ok"]);
  EXPECT_EQ(MAX_TASK_DEPTH, depth_of(load_document_if_available(at("C/Deep.tkwl"))->tasks));

  try {
    api.call("save_state", call_with(MAX_TASK_DEPTH + 1));
    ADD_FAILURE() << "a tree deeper than a checklist holds was saved";
  } catch (const std::runtime_error& e) {
    // The reader's "it is nested more than" is reworded by fail_not_array to "are nested more
    // than", instead of the general complaint about a JSON array.
    EXPECT_NE(std::string::npos, std::string(e.what()).find("are nested more than")) << e.what();
  }
  // The refusal comes while the arguments are parsed, before any save starts, so the file still
  // holds the earlier tree.
  EXPECT_EQ(MAX_TASK_DEPTH, depth_of(load_document_if_available(at("C/Deep.tkwl"))->tasks));
}

}  // namespace
}  // namespace tickwell
