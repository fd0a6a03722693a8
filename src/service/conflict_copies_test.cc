// Conflict copies merged back into their checklists: the merge itself, and
// the service doing it as a checklist opens, while it is open and as the
// checklists are listed, with a fake trash.
#include "service/conflict_copies.h"

#include <gtest/gtest.h>

#include <functional>

#include "records/checklist_merge.h"
#include "records/client_state.h"
#include "service/checklist_api.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

constexpr std::int64_t CREATED = 1'700'000'000'000;

// A task written as "text" (open) or "+text" (done), with the id "id-KEY"
// where KEY is the text up to a ":" (so that an edited text keeps its id).
Task task(std::string text, std::vector<Task> children = {}) {
  Task t;
  t.done = text.starts_with("+");
  t.text = t.done ? text.substr(1) : text;
  t.id = "id-" + t.text.substr(0, t.text.find(':'));
  t.children = std::move(children);
  return t;
}

// A checklist named "Plan", updated `updated` ms after its creation.
Document checklist(std::int64_t updated, std::vector<Task> tasks,
                   std::int64_t created_at = CREATED) {
  return Document{"Plan", created_at, created_at + updated, std::move(tasks)};
}

// "text" or "+text" for each task in tree order, children after "/".
std::vector<std::string> outline(const std::vector<Task>& tasks, const std::string& above = "") {
  std::vector<std::string> lines;
  for (const Task& t : tasks) {
    const std::string line = above + (t.done ? "+" : "") + t.text;
    lines.push_back(line);
    for (std::string& child : outline(t.children, line + "/")) lines.push_back(std::move(child));
  }
  return lines;
}

TEST(MergeConflictCopy, KeepsEverythingOfBothAndTheLaterChanges) {
  // Both began as a, b, c, e; then each side changed some of it.
  const Document ours = checklist(5'000, {task("a"), task("b: mine"), task("c"), task("e")});
  const Document copy = checklist(
      9'000, {task("a", {task("a1")}), task("b: theirs"), task("+c"), task("d")}, CREATED + 1);
  const Document merged = merge_conflict_copy(ours, copy);
  // The copy's new task and child are there; e, missing from the copy,
  // stays; both texts of b are kept; c is done as the later copy has it.
  EXPECT_EQ(
      (std::vector<std::string>{"a", "a/a1", "b: mine",
                                std::string(OTHER_VERSION_MARK) + "b: theirs", "+c", "e", "d"}),
      outline(merged.tasks));
  EXPECT_EQ("Plan", merged.name);
  EXPECT_EQ(CREATED, merged.created_at);
  EXPECT_EQ(CREATED + 1 + 9'000, merged.updated_at);

  // When the checklist was updated after the copy, its done state wins.
  const Document later = checklist(12'000, {task("a"), task("+c")});
  const Document old_copy = checklist(3'000, {task("c"), task("f")});
  EXPECT_EQ((std::vector<std::string>{"a", "+c", "f"}),
            outline(merge_conflict_copy(later, old_copy).tasks));

  // A copy that holds nothing new changes nothing.
  EXPECT_EQ(ours, merge_conflict_copy(ours, checklist(1'000, {task("a"), task("c")})));
}

TEST(IsCopyOfChecklist, AskForTheSameCreationAndASharedTask) {
  const Document plan = checklist(5'000, {task("a"), task("b")});
  EXPECT_TRUE(is_copy_of_checklist(checklist(6'000, {task("b: edited"), task("z")}), plan));
  EXPECT_FALSE(is_copy_of_checklist(checklist(6'000, {task("a")}, CREATED + 1), plan));
  EXPECT_FALSE(is_copy_of_checklist(checklist(6'000, {task("z")}), plan));
  EXPECT_TRUE(is_copy_of_checklist(checklist(6'000, {}), checklist(5'000, {})));
}

class ConflictCopiesTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    store_migrated_settings();
  }

  static void write(const fs::path& path, std::int64_t updated, std::vector<Task> tasks,
                    std::int64_t created_at = CREATED) {
    Document document = checklist(updated, std::move(tasks), created_at);
    document.name = path.stem().string();
    write_document_file(path, document);
  }

  static std::vector<std::string> tasks_in(const fs::path& path) {
    const std::optional<Document> document = load_document_if_available(path);
    return document ? outline(document->tasks) : std::vector<std::string>{"(unreadable)"};
  }

  // A service after its initial load on `document`, with a trash that takes
  // the file away (or refuses, with `refuse`).
  std::unique_ptr<ChecklistApi> opened(const fs::path& document) {
    auto api = std::make_unique<ChecklistApi>(settings_path(), document, false, env);
    env.trash = [this](const fs::path& path) {
      if (refuse) throw std::runtime_error("cannot move " + path.string() + " to the trash: none");
      trashed.push_back(path.filename().string());
      fs::remove(path);
    };
    api->load_state();
    return api;
  }

  static std::vector<std::string> listed(ChecklistApi& api) {
    std::vector<std::string> names;
    for (const ChecklistSummary& summary : api.list_checklists()) {
      names.push_back(summary.path.filename().string() +
                      (summary.unreadable ? " (unreadable)" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path kept(const std::string& name) const {
    return app_data_dir() / MERGED_COPIES_FOLDER / name;
  }

  std::vector<std::string> trashed;
  bool refuse = false;
};

TEST_F(ConflictCopiesTest, CopiesOfTheChecklistOpenedAtStartAreMergedKeptAndTrashed) {
  const fs::path plan = at("C/Plan.tkwl");
  const std::string syncthing = "Plan.sync-conflict-20240311-174502-7QJ3KXM.tkwl";
  const std::string dropbox = "Plan (Anna's conflicted copy 2024-03-11).tkwl";
  write(plan, 5'000, {task("a"), task("b")});
  write(checklists() / syncthing, 6'000, {task("a", {task("a1")}), task("+b")});
  write(checklists() / dropbox, 4'000, {task("c")}, CREATED + 7);
  const std::string syncthing_bytes = read_text(checklists() / syncthing);

  auto api = opened(plan);
  const std::vector<std::string> want = {"a", "a/a1", "+b", "c"};
  EXPECT_EQ(want, outline(api->cached_state().tasks));
  EXPECT_EQ(want, tasks_in(plan));
  EXPECT_EQ((std::vector<std::string>{"Plan.tkwl"}), listed(*api));
  std::sort(trashed.begin(), trashed.end());
  EXPECT_EQ((std::vector<std::string>{dropbox, syncthing}), trashed);
  EXPECT_EQ(syncthing_bytes, read_text(kept(syncthing)));
  EXPECT_TRUE(fs::exists(kept(dropbox)));

  // The page is told once, naming the copies and the checklist.
  const std::string message = api->document_status()["message"];
  EXPECT_NE(std::string::npos,
            message.find("Merged the conflict copy \"" + syncthing + "\" into \"Plan\""))
      << message;
  EXPECT_NE(std::string::npos, message.find(dropbox)) << message;
  EXPECT_EQ("", api->document_status()["message"]);
}

TEST_F(ConflictCopiesTest, CopiesOfListedChecklistsAreMergedAndLookAlikesLeft) {
  write(at("C/Current.tkwl"), 1'000, {task("x")});
  write(at("C/Trip.tkwl"), 5'000, {task("pack")});
  write(at("C/Trip-LAPTOP.tkwl"), 6'000, {task("pack"), task("tickets")});
  // Made on its own under a look-alike name: another creation time.
  write(at("C/Trip-USA.tkwl"), 7'000, {task("pack")}, CREATED + 1);
  write(at("C/Plans (copy).tkwl"), 1'000, {task("p")});
  write(at("C/Plans.tkwl"), 1'000, {task("p")});
  write_text(at("C/Plans (conflicted copy 2024-03-11).tkwl"), "{\"tasks\": [");
  // A checklist outside the folder, among the recent documents, and its copy.
  write(at("far/Away.tkwl"), 1'000, {task("far")});
  auto api = opened(at("far/Away.tkwl"));
  const Json path(at("C/Current.tkwl").string());
  api->open_checklist(&path);
  write(at("far/Away.sync-conflict-20240101-101010-ABC1234.tkwl"), 1'500, {task("far2")});

  EXPECT_EQ((std::vector<std::string>{
                "Away.tkwl", "Current.tkwl", "Plans (conflicted copy 2024-03-11).tkwl (unreadable)",
                "Plans (copy).tkwl", "Plans.tkwl", "Trip-USA.tkwl", "Trip.tkwl"}),
            listed(*api));
  EXPECT_EQ((std::vector<std::string>{"pack", "tickets"}), tasks_in(at("C/Trip.tkwl")));
  EXPECT_EQ((std::vector<std::string>{"far", "far2"}), tasks_in(at("far/Away.tkwl")));
  std::sort(trashed.begin(), trashed.end());
  EXPECT_EQ((std::vector<std::string>{"Away.sync-conflict-20240101-101010-ABC1234.tkwl",
                                      "Trip-LAPTOP.tkwl"}),
            trashed);
  EXPECT_TRUE(fs::exists(at("C/Plans (conflicted copy 2024-03-11).tkwl")));
  EXPECT_EQ((std::vector<std::string>{"pack"}), tasks_in(at("C/Trip-USA.tkwl")));

  // The page hears of it after the call; the open checklist did not change.
  const Json pending = api->take_pending_change();
  EXPECT_FALSE(pending.contains("change")) << pending.dump();
  EXPECT_NE(std::string::npos,
            pending.value("notice", "").find("\"Trip-LAPTOP.tkwl\" into \"Trip\""))
      << pending.dump();
  EXPECT_TRUE(api->take_pending_change().is_null());
}

TEST_F(ConflictCopiesTest, ACopyBesideTheOpenChecklistIsMergedAndThePageKeepsItsEdits) {
  const fs::path plan = at("C/Plan.tkwl");
  write(plan, 5'000, {task("a")});
  auto api = opened(plan);
  Json page = client_state_to_json(api->cached_state());

  // A sync tool finds two versions: it renames this one to a conflict copy
  // and puts the other one in its place. The checklist does not follow the
  // rename to the copy.
  const fs::path copy = at("C/Plan.sync-conflict-20240311-174502-7QJ3KXM.tkwl");
  fs::rename(plan, copy);
  const Json gone = api->check_outside_change();
  EXPECT_EQ("deleted", gone.value("change", "")) << gone.dump();
  EXPECT_EQ(plan, api->current_document_path());
  write(plan, 6'000, {task("a"), task("from the laptop")});

  const Json heard = api->check_outside_change();
  EXPECT_EQ("changed", heard.value("change", "")) << heard.dump();
  EXPECT_NE(std::string::npos, heard.value("notice", "").find("Merged the conflict copy"))
      << heard.dump();
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ((std::vector<std::string>{"a", "from the laptop"}), outline(api->cached_state().tasks));

  // The page saves its own edit over what it had: nothing merged goes.
  page["tasks"].push_back(task_to_json(task("typed here")));
  api->save_state(page);
  EXPECT_EQ((std::vector<std::string>{"a", "typed here", "from the laptop"}), tasks_in(plan));

  // A copy that appears while the page lists the checklists is merged into
  // the open one too, and the page hears it changed.
  write(at("C/Plan-DESKTOP-4F2K9QA.tkwl"), 9'000, {task("a"), task("from the desktop")});
  EXPECT_EQ((std::vector<std::string>{"Plan.tkwl"}), listed(*api));
  EXPECT_EQ("changed", api->take_pending_change().value("change", ""));
  EXPECT_EQ((std::vector<std::string>{"a", "typed here", "from the laptop", "from the desktop"}),
            outline(api->cached_state().tasks));
  EXPECT_EQ(outline(api->cached_state().tasks), tasks_in(plan));
}

TEST_F(ConflictCopiesTest, ACopyTheTrashRefusesStaysButIsNeitherListedNorMergedAgain) {
  const fs::path plan = at("C/Plan.tkwl");
  const fs::path copy = at("C/Plan (conflicted copy 2024-03-11).tkwl");
  write(plan, 5'000, {task("a: mine")});
  write(copy, 6'000, {task("a: theirs")});
  refuse = true;
  auto api = opened(plan);
  const std::vector<std::string> want = {"a: mine", std::string(OTHER_VERSION_MARK) + "a: theirs"};
  EXPECT_EQ(want, tasks_in(plan));
  EXPECT_TRUE(fs::exists(copy));
  const std::string message = api->document_status()["message"];
  EXPECT_NE(std::string::npos, message.find("stays where it was")) << message;

  EXPECT_EQ((std::vector<std::string>{"Plan.tkwl"}), listed(*api));
  EXPECT_TRUE(api->check_outside_change().is_null());
  auto again = opened(plan);
  EXPECT_EQ(want, tasks_in(plan));

  // Once the trash takes it, it goes.
  refuse = false;
  listed(*again);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(want, tasks_in(plan));
}

TEST_F(ConflictCopiesTest, AnUnreadableCopyOrChecklistIsLeftAsItIs) {
  const fs::path plan = at("C/Plan.tkwl");
  const fs::path copy = at("C/Plan.sync-conflict-20240311-174502-7QJ3KXM.tkwl");
  write(plan, 5'000, {task("a")});
  write_text(copy, "{\"version\": 1, \"tasks\": [{\"text\": \"half");
  auto api = opened(plan);
  EXPECT_EQ((std::vector<std::string>{"a"}), tasks_in(plan));
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ("", api->document_status()["message"]);

  // A readable copy of a checklist that cannot be read waits for it.
  const fs::path broken = at("C/Broken.tkwl");
  const fs::path broken_copy = at("C/Broken (conflicted copy 2024-03-11).tkwl");
  write_text(broken, "not a checklist");
  write(broken_copy, 6'000, {task("kept")});
  listed(*api);
  EXPECT_EQ("not a checklist", read_text(broken));
  EXPECT_EQ((std::vector<std::string>{"kept"}), tasks_in(broken_copy));
  EXPECT_TRUE(trashed.empty());
}

}  // namespace
}  // namespace tickwell
