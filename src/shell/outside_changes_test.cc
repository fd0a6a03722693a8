// The watch on the open checklist follows it, and the page hears of changes.
#include "shell/outside_changes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "records/checklist.h"
#include "storage/locations.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

class PageWindow : public HostWindow {
 public:
  std::optional<double> width() override { return 540; }
  std::optional<double> height() override { return 920; }
  void resize(int, int) override {}
  void send_to_page(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

// Watches that report only when the test says so, and tasks that wait for
// the test to run them, as a host loop would.
struct FakeSystem {
  struct Watch : FileWatch {
    Watch(FakeSystem& system, fs::path path) : system(system), path(std::move(path)) {}
    ~Watch() override { system.watched.erase(path); }
    FakeSystem& system;
    fs::path path;
  };
  OutsideChanges::WatchFile watch_file() {
    return [this](const fs::path& path, std::function<void()> changed) {
      watched[path] = std::move(changed);
      return std::make_unique<Watch>(*this, path);
    };
  }
  OutsideChanges::Post post() {
    return [this](std::function<void()> task) { posted.push_back(std::move(task)); };
  }
  // Runs what was posted (to the loop or to the calls), and what that posted.
  void run_posted() {
    while (!posted.empty()) {
      for (auto tasks = std::move(posted); auto& task : tasks) task();
    }
  }
  // The watch on `path` reports, and the threads run what that posted.
  void report(const fs::path& path) {
    watched.at(path)();
    run_posted();
  }
  std::map<fs::path, std::function<void()>> watched;
  std::vector<std::function<void()>> posted;
};

class OutsideChangesTest : public ::testing::Test {
 protected:
  OutsideChangesTest()
      : home_("HOME", path_text(temp_.path())),
        data_("XDG_DATA_HOME", path_text(temp_.path() / "data")) {
    ensure_storage(false);
    plan_ = checklist_documents_dir() / "Plan.tkwl";
    write_document_file(plan_, Document{"Plan", 1, 1, {}});
  }

  TempDir temp_;
  ScopedEnv home_;
  ScopedEnv data_;
  fs::path plan_;
};

TEST_F(OutsideChangesTest, ThePageHearsOfChangesAndTheWatchFollowsARename) {
  ChecklistApi api(settings_path(), plan_, false);
  api.load_state();
  FakeSystem system;
  PageWindow window;
  auto changes =
      std::make_unique<OutsideChanges>(api, system.watch_file(), system.post(), system.post());
  changes->bind_window(&window);
  changes->follow();
  system.run_posted();
  ASSERT_EQ(1u, system.watched.count(plan_));

  // Nothing changed (the program's own write, say): the page hears nothing.
  system.report(plan_);
  EXPECT_TRUE(window.messages.empty());

  write_document_file(plan_, Document{"Plan", 1, 2, {Task{"t", "theirs", false, 0, 1, false, {}}}});
  system.report(plan_);
  ASSERT_EQ(1u, window.messages.size());
  EXPECT_EQ("changed", Json::parse(window.messages[0])["change"]);

  const fs::path trip = checklist_documents_dir() / "Trip.tkwl";
  fs::rename(plan_, trip);
  system.report(plan_);
  EXPECT_EQ("moved", Json::parse(window.messages.at(1))["change"]);
  EXPECT_EQ(0u, system.watched.count(plan_));
  EXPECT_EQ(1u, system.watched.count(trip));

  // A report that reaches the loop after the run has ended does nothing.
  fs::remove(trip);
  std::function<void()> late = system.watched.at(trip);
  changes.reset();
  late();
  system.run_posted();
  EXPECT_EQ(2u, window.messages.size());
}

TEST_F(OutsideChangesTest, AFileThatCannotBeWatchedIsLeftToTheSaves) {
  ChecklistApi api(settings_path(), plan_, false);
  api.load_state();
  OutsideChanges changes(
      api,
      [](const fs::path&, std::function<void()>) -> std::unique_ptr<FileWatch> {
        throw std::runtime_error("no more watches");
      },
      [](std::function<void()> task) { task(); }, [](std::function<void()> task) { task(); });
  EXPECT_NO_THROW(changes.follow());
}

}  // namespace
}  // namespace tickwell
