/*
 * These tests drive run_application with a fake host in place of a real web view, and check what
 * it asks of that host, in what order, and when the server is up. FakeHost notes each call as a
 * step and keeps what it was given. Its run calls the test's in_loop function, which stands in for
 * the page by calling the bridge, and then returns as if the window had closed. Settings and lists
 * live under a temporary folder that the fixture puts in the environment before storage is
 * prepared.
 */
#include "shell/app_run.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/web_view_host.h"
#include "ports/fake_host_window.h"
#include "service/checklist_api.h"
#include "storage/locations.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// Whether a server answers at `url` ("http://127.0.0.1:PORT/index.html").
bool serving(const std::string& url) {
  const std::string prefix = "http://127.0.0.1:";
  // A URL with any other start counts as not served. That includes the empty URL of a host that
  // was never asked for a window.
  if (url.rfind(prefix, 0) != 0) return false;
  // std::stoi stops at the first character that is not a digit, so "8123/index.html" gives port
  // 8123.
  int port = std::stoi(url.substr(prefix.size()));
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1, 0);
  // The result is true once any response arrives, whatever its status. This shows that something
  // is listening, not that the page was found.
  return static_cast<bool>(client.Get("/index.html"));
}

// Records what the run asks of the host, and what was true when it asked.
class FakeHost : public WebViewHost {
 public:
  void set_switches(const HostSwitches& given) override {
    steps.push_back("switches");
    switches = given;
    // The settings file is looked for both here and in create_window, because the run is expected
    // to create it between these two steps.
    settings_existed_at_switches = fs::exists(settings_path());
  }
  HostWindow& create_window(const WindowParams& given) override {
    steps.push_back("window");
    params = given;
    // The fake window takes the requested size, so a later layout change starts from it: 540 by
    // 920 becomes 1080 by 920, with the height kept.
    window.set_size(given.width, given.height);
    settings_existed_at_window = fs::exists(settings_path());
    serving_at_window = serving(given.url);
    // The window is a member of the host, so the reference stays good for as long as the caller
    // keeps the host.
    return window;
  }
  // The callback is dropped without being called. Only the request for the hook, and the window it
  // names, are checked.
  void on_shown(HostWindow& shown, std::function<void(HostWindow&)>) override {
    steps.push_back("shown");
    EXPECT_EQ(&window, &shown);
  }
  void run(const LoopOptions& given) override {
    steps.push_back("run");
    options = given;
    // This uses the URL kept by create_window, so the window has to be created before the loop
    // runs.
    serving_in_loop = serving(params.url);
    if (in_loop) in_loop(*this);
  }

  std::vector<std::string> steps;
  HostSwitches switches{true, true, true};
  WindowParams params;
  LoopOptions options;
  testing::FakeHostWindow window;
  // The flags start at the opposite of what the tests expect, so a step that is never reached
  // fails the check instead of passing by default.
  bool settings_existed_at_switches = true;
  bool settings_existed_at_window = false;
  bool serving_at_window = false;
  bool serving_in_loop = false;
  std::function<void(FakeHost&)> in_loop;
};

class AppRunTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so temp_ must stay above the two variables
  // that take its path. ensure_storage runs in the body, when both variables are already set. It
  // must leave no settings file behind, since the first test expects none at the switches step.
  AppRunTest()
      : home_("HOME", path_text(temp_.path())),
        data_("XDG_DATA_HOME", path_text(temp_.path() / "data")) {
    ensure_storage(false);
  }
  void write_settings(const std::string& text) {
    fs::create_directories(settings_path().parent_path());
    // The unnamed stream is closed at the end of this statement, so the text is on disk before a
    // run reads it. Any earlier content is replaced.
    std::ofstream(settings_path()) << text;
  }

  TempDir temp_;
  ScopedEnv home_;
  ScopedEnv data_;
  FakeHost host_;
};

TEST_F(AppRunTest, OpensTheWindowOnTheServedPageAfterTheInitialLoad) {
  nlohmann::json load;
  nlohmann::json sync;
  // The bridge is called from inside the loop, while the server and service are still running.
  // Each call takes its arguments as the text of a JSON array, and the replies are kept for
  // checking after the run.
  host_.in_loop = [&](FakeHost& host) {
    load = nlohmann::json::parse(host.params.bridge("load_state", "[]"));
    sync = nlohmann::json::parse(host.params.bridge("sync_window_layout", "[true]"));
  };
  EXPECT_EQ(0, run_application(host_, Platform::other, std::nullopt, false));

  EXPECT_EQ((std::vector<std::string>{"switches", "window", "run"}), host_.steps);
  EXPECT_EQ(HostSwitches{}, host_.switches);
  EXPECT_FALSE(host_.settings_existed_at_switches);
  EXPECT_TRUE(host_.settings_existed_at_window);
  EXPECT_TRUE(host_.serving_at_window);
  EXPECT_TRUE(host_.serving_in_loop);

  const WindowParams& p = host_.params;
  EXPECT_EQ("Tickwell", p.title);
  EXPECT_EQ("/index.html", p.url.substr(p.url.rfind('/')));
  // The port can differ from run to run, so only the parts of the URL around it are compared.
  EXPECT_EQ(0u, p.url.rfind("http://127.0.0.1:", 0)) << p.url;
  EXPECT_EQ(540, p.width);
  EXPECT_EQ(920, p.height);
  EXPECT_EQ(380, p.min_width);
  EXPECT_EQ(560, p.min_height);
  EXPECT_EQ("#f3f4f6", p.background_color);
  EXPECT_TRUE(p.text_select);
  EXPECT_FALSE(p.zoomable);

  EXPECT_FALSE(host_.options.debug);
  EXPECT_FALSE(host_.options.private_mode);
  EXPECT_EQ(path_text(profile_dir()), host_.options.storage_path);

  // The bridge reaches the service, and the service the bound window.
  EXPECT_EQ(true, load["hasDocument"]);
  EXPECT_EQ("Checklist", load["checklistName"]);
  EXPECT_EQ(nlohmann::json::parse(R"({"ok":true})"), sync);
  // The resize list holds just the change made by sync_window_layout. The size set when the window
  // was created is not in it.
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1080, 920}}), host_.window.resizes);

  EXPECT_FALSE(serving(p.url)) << "the server still answers after the run";
}

TEST_F(AppRunTest, InitialWidthFollowsShowShortcuts) {
  struct Case {
    const char* settings;
    int width;
  };
  const Case cases[] = {
      {R"({"showShortcuts": true})", 1080},
      {R"({"showShortcuts": false})", 540},
      {R"({"showShortcuts": "false"})", 1080},  // a non-empty text is true
      {R"({})", 540},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // The settings are rewritten for each case, because the run before it may have saved its own.
    write_settings(c.settings);
    // Each case gets a new host, so no width or step carries over from the last one.
    FakeHost host;
    run_application(host, Platform::other, std::nullopt, false);
    EXPECT_EQ(c.width, host.params.width);
    EXPECT_EQ(920, host.params.height);
  }
}

TEST_F(AppRunTest, HooksTheWindowIconOnlyOnWindows) {
  // The platform is passed as a value, so the Windows order can be checked on any system. The hook
  // has to be set after the window exists and before the loop starts.
  run_application(host_, Platform::windows, std::nullopt, false);
  EXPECT_EQ((std::vector<std::string>{"switches", "window", "shown", "run"}), host_.steps);
}

TEST_F(AppRunTest, StopsTheServerWhenTheLoopFails) {
  host_.in_loop = [](FakeHost&) { throw std::runtime_error("cannot open the display :7"); };
  try {
    run_application(host_, Platform::other, std::nullopt, false);
    FAIL() << "the loop's failure did not reach the caller";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ("cannot open the display :7", error.what());
  }
  // This shows that the server was up before the failure. Without it, the next check would also
  // pass if the server had never started.
  EXPECT_TRUE(host_.serving_in_loop);
  EXPECT_FALSE(serving(host_.params.url));
}

TEST_F(AppRunTest, InitialLoadFailureOpensNoWindow) {
  fs::create_directories(settings_path());  // a folder where the file belongs
  EXPECT_THROW(run_application(host_, Platform::other, std::nullopt, false), std::exception);
  // The switches are set before the initial load, so they are the one step left when that load
  // throws.
  EXPECT_EQ((std::vector<std::string>{"switches"}), host_.steps);
}

TEST_F(AppRunTest, OpensTheRequestedDocument) {
  const fs::path plans = temp_.path() / "plans.tkwl";
  std::ofstream(plans) << R"({"name": "plans", "tasks": [{"id": "a", "text": "Pack"}]})";
  host_.in_loop = [](FakeHost& host) {
    nlohmann::json state = nlohmann::json::parse(host.params.bridge("load_state", "[]"));
    EXPECT_EQ("plans", state["checklistName"]);
    EXPECT_EQ("Pack", state["tasks"][0]["text"]);
  };
  run_application(host_, Platform::other, plans, false);
  EXPECT_EQ((std::vector<std::string>{"switches", "window", "run"}), host_.steps);
}

// The window learns, as it closes, whether the page's latest save failed.
TEST_F(AppRunTest, TellsTheWindowWhetherTheLatestSaveFailed) {
  // This is a plain file, so no document can be saved at a path below it. That makes the save fail
  // without touching permissions.
  const fs::path blocker = temp_.path() / "not-a-folder";
  std::ofstream(blocker) << "x";
  std::vector<std::optional<std::string>> seen;
  host_.in_loop = [&](FakeHost& host) {
    nlohmann::json state = nlohmann::json::parse(host.params.bridge("load_state", "[]"));
    seen.push_back(host.params.unsaved_changes());
    // The good state is turned into text before documentPath is changed, so it still names the
    // document that can be written.
    const std::string good = state.dump();
    state["documentPath"] = path_text(blocker / "x.tkwl");
    EXPECT_THROW(host.params.bridge("save_state", "[" + state.dump() + "]"), std::exception);
    seen.push_back(host.params.unsaved_changes());
    host.params.bridge("sync_window_layout", "[true]");  // no save: the failure stays
    seen.push_back(host.params.unsaved_changes());
    host.params.bridge("save_state", "[" + good + "]");
    seen.push_back(host.params.unsaved_changes());
    // The page's usual save carries only its edits; its failure counts too.
    nlohmann::json head = state;
    head.erase("tasks");
    const std::string edits =
        R"([{"list":[],"start":0,"remove":0,"insert":[{"id":"n","text":"New"}]}])";
    EXPECT_THROW(host.params.bridge("save_changes", "[" + head.dump() + ",null," + edits + "]"),
                 std::exception);
    seen.push_back(host.params.unsaved_changes());
  };
  run_application(host_, Platform::other, std::nullopt, false);
  // This has to stop the test on a wrong count, because the lines below index up to seen[4].
  ASSERT_EQ(5u, seen.size());
  EXPECT_EQ(std::nullopt, seen[0]);
  ASSERT_TRUE(seen[1].has_value());
  EXPECT_NE(std::string::npos, seen[1]->find(path_text(blocker))) << *seen[1];
  EXPECT_EQ(seen[1], seen[2]);
  EXPECT_EQ(std::nullopt, seen[3]);
  ASSERT_TRUE(seen[4].has_value());
  EXPECT_NE(std::string::npos, seen[4]->find(path_text(blocker))) << *seen[4];
}

}  // namespace
}  // namespace tickwell
