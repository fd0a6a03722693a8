// The GTK web view host in a real window (run under Xvfb): the page's bridge
// object, results and failures, one call at a time (also behind a modal file
// chooser), the window's size rules and title, navigation and new windows kept
// to the page's origin, and the interrupt.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/web_view_host.h"
#include "service/page_operations.h"

namespace tickwell {
namespace {

// A window whose page is offered every operation of the program's list.
HostWindow& open_window(WebViewHost& host, WindowParams params) {
  // `params` is a copy, so the operation list set here replaces the one the caller passed without
  // changing the caller's own object.
  params.page_operations = page_operation_names();
  return host.create_window(params);
}

namespace fs = std::filesystem;
using nlohmann::json;

// A loopback server of fixed pages that counts what it was asked for.
class PageServer {
 public:
  // The constructor leaves a running server behind: the routes are set up, a free port is bound,
  // and only then does the thread start to listen. The handler runs on the server's own threads
  // while the test calls add(), fail_next() and the counters, so both sides take mutex_.
  PageServer() {
    // One request per connection, so that stop() need not wait for an idle one.
    server_.set_keep_alive_max_count(1);
    // A browser may open a connection and send nothing on it. These one-second limits bound how
    // long such a connection can hold up the join in the destructor.
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(1, 0);
    // The request is counted before its answer is chosen, so requests answered 404 or 503 are in
    // the totals too.
    server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[request.path];
      auto page = pages_.find(request.path);
      auto failing = failures_left_.find(request.path);
      // A path with failures left is answered 503 even when it has a page. After fail_next(path,
      // 3), requests one to three take this branch and bring the count to 0, and the fourth gets
      // the page.
      if (failing != failures_left_.end() && failing->second > 0) {
        --failing->second;
        response.status = 503;
        return;
      }
      if (page == pages_.end()) {
        response.status = 404;
        return;
      }
      // The stored pair is type then body, while set_content() takes the body first, hence the
      // swapped order.
      response.set_content(page->second.second, page->second.first);
    });
    // Binding happens here and not on the thread, so port_ has its final value before the
    // constructor returns and origin() can be used at once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind() return, which ends the thread's function. Joining first would
  // wait for a server that nobody has told to stop.
  ~PageServer() {
    server_.stop();
    thread_.join();
  }
  // The server is already running when a test calls this, which is why the map is changed under
  // the lock. Adding a path a second time replaces its page.
  void add(const std::string& path, const std::string& type, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    pages_[path] = {type, body};
  }
  // The next `count` requests for `path` are answered 503.
  void fail_next(const std::string& path, int count) {
    // Sets the number left and does not add to it: a second call overrides what remains of the
    // first.
    std::lock_guard<std::mutex> lock(mutex_);
    failures_left_[path] = count;
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int requests(const std::string& path) {
    // For a path nobody asked for, operator[] inserts a zero entry and returns 0. That is why the
    // method is not const; the total is not affected.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_[path];
  }
  int total_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    int total = 0;
    for (const auto& [path, count] : requests_) total += count;
    return total;
  }

 private:
  httplib::Server server_;
  // Written once, before the thread starts, so origin() reads it without the lock.
  int port_ = 0;
  std::thread thread_;
  // Guards the three maps below, which the server's threads and the test's own threads share.
  std::mutex mutex_;
  // Path to content type and body.
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  std::map<std::string, int> requests_;
  std::map<std::string, int> failures_left_;
};

// One bridge call, copied out of the views the host passes. `arguments` is the JSON text of an
// array, so rename_checklist("Plans") arrives as ["Plans"].
struct Call {
  std::string operation;
  std::string arguments;
};

// Runs the host's loop; a loop still running after 30 s is ended the way an
// interrupt ends it, and the result says so.
bool run_within_time_limit(WebViewHost& host, const fs::path& profile) {
  // The timer below holds a pointer to this local, so the timer must be gone before the function
  // returns.
  bool timed_out = false;
  guint timeout = g_timeout_add_seconds(
      30,
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        std::raise(SIGTERM);
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  host.run(LoopOptions{false, false, profile.string()});
  // A timer that fired has already removed itself by returning G_SOURCE_REMOVE, and removing it
  // again would make GLib complain. One that has not fired must go now, or it would later write to
  // a dead local and interrupt a later test.
  if (!timed_out) g_source_remove(timeout);
  return !timed_out;
}

// The report a test page sends when it is done: save_state({report: ...}).
std::optional<json> report_in(const Call& call) {
  // Checked before parsing, so the arguments of other operations are not looked at here.
  if (call.operation != "save_state") return std::nullopt;
  const json arguments = json::parse(call.arguments);
  // [{"report":{"x":1}}] passes and yields {"x":1}. An ordinary save such as ["grow"] has one
  // element too, but it is no object, so it counts as a normal call.
  if (arguments.size() != 1 || !arguments[0].is_object() || !arguments[0].contains("report")) {
    return std::nullopt;
  }
  return arguments[0]["report"];
}

// One window on `url`, run until the page reports (see report_in) or 30 s
// pass. `answer` serves the other calls.
struct WindowRun {
  // Must be set before run() if the page calls anything besides its report. It may throw: the
  // exception is passed on to the host, which hands it to the page as a failed call.
  std::function<std::string(HostWindow&, const Call&)> answer;
  // Holds every call in the order of arrival, with the report's own call among them.
  std::vector<Call> calls;
  // Stays JSON null when the page never reports, which is what the is_object() checks in the tests
  // catch.
  json report;
  // Set when a call arrives while an earlier one is still being answered.
  bool reentered = false;
  bool timed_out = false;
  int shown = 0;

  // Builds a fresh host and window, then blocks in the host's loop until it ends. The bridge below
  // records each call; a report is kept and closes the window, and anything else goes to `answer`.
  // The other members are meant to be read after this returns.
  void run(const std::string& url, const fs::path& profile) {
    std::unique_ptr<WebViewHost> host = make_web_view_host();
    host->set_switches(HostSwitches{});
    // The bridge has to be part of the parameters before the window exists, so it captures this
    // pointer by reference. It is filled in below, before the loop starts, so `answer` gets a real
    // window.
    HostWindow* window = nullptr;
    bool in_call = false;
    // The window opens at 540 x 920 and its minimum is 380 x 560, which
    // OpensAtItsSizeAndKeepsTheMinimum checks. The closing nullptr is the bridge, set next.
    WindowParams params{"Tickwell", url, 540, 920, 380, 560, "#f3f4f6", true, false, nullptr};
    params.bridge = [&](std::string_view operation, std::string_view arguments) -> std::string {
      // The flag stays set for the whole of `answer`, also while that waits behind a modal dialog.
      // A call delivered in the meantime would find it true.
      if (in_call) reentered = true;
      in_call = true;
      Call call{std::string(operation), std::string(arguments)};
      calls.push_back(call);
      std::string result = "null";
      std::exception_ptr failure;
      // The report is kept from `answer`, so tests that count what `answer` saw do not have to
      // allow for it.
      if (std::optional<json> reported = report_in(call)) {
        report = std::move(*reported);
        std::raise(SIGTERM);  // closes the window as a close would
      } else {
        try {
          result = answer(*window, call);
        } catch (...) {
          // Held back until in_call is cleared. If it left from here, the flag would stay true and
          // the next call would be taken for a re-entry.
          failure = std::current_exception();
        }
      }
      in_call = false;
      if (failure) std::rethrow_exception(failure);
      return result;
    };
    window = &open_window(*host, params);
    host->on_shown(*window, [&](HostWindow& shown_window) {
      EXPECT_EQ(window, &shown_window);
      ++shown;
    });
    timed_out = !run_within_time_limit(*host, profile);
    EXPECT_FALSE(timed_out) << "the page did not report within 30 s";
  }
};

// The arguments are JSON already and go in without quotes: save_state with [1] becomes
// {"op":"save_state","args":[1]}. The operation is not escaped, which is enough for plain names.
std::string echo(const Call& call) {
  return R"({"op":")" + call.operation + R"(","args":)" + call.arguments + "}";
}

// Waits, from a bridge call (they run on the host's worker thread), until
// done() holds on the main thread, where it is looked at every few
// milliseconds, or `seconds` pass; returns whether it held.
bool wait_on_main_thread(std::function<bool()> done, int seconds) {
  // Shared by the waiting thread and the main-thread timer. Either can be the last to let go, for
  // a wait that gives up returns while the timer is still due to fire once more, so each holds its
  // own shared_ptr. Called on the main thread itself, the wait would block the very loop that runs
  // the timer and would last its full time.
  struct Wait {
    std::function<bool()> done;
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool abandoned = false;
  };
  auto wait = std::make_shared<Wait>();
  wait->done = std::move(done);
  // The source is attached to the default main context, so the check runs where the host's loop
  // runs. It owns a heap-allocated shared_ptr, which the destroy function deletes whichever way
  // the source is removed.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 5,
      [](gpointer data) -> gboolean {
        Wait& w = **static_cast<std::shared_ptr<Wait>*>(data);
        std::lock_guard<std::mutex> lock(w.mutex);
        // Tested before done(), because done() may refer to locals of a caller that has already
        // returned. The lock is kept while done() runs, so the waiter cannot give up and leave in
        // the middle of it.
        if (w.abandoned) return G_SOURCE_REMOVE;
        if (!w.done()) return G_SOURCE_CONTINUE;
        w.held = true;
        w.changed.notify_all();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Wait>(wait),
      [](gpointer data) { delete static_cast<std::shared_ptr<Wait>*>(data); });
  std::unique_lock<std::mutex> lock(wait->mutex);
  // The predicate is read under the lock before sleeping, so a condition that already held returns
  // at once and no wake-up is lost.
  wait->changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return wait->held; });
  // wait_for() has taken the lock again by now, so the timer sees this on its next tick and
  // removes itself. After a success the timer is already on its way out and the flag changes
  // nothing.
  wait->abandoned = true;
  return wait->held;
}

// The addresses that web views asked policy decisions on, seen before the
// host's own handler decides.
class PolicyLog {
 public:
  // An emission hook sees the signal from every web view in the process, so the log needs no
  // window. Create it before the loop runs, or the first decisions are missed.
  PolicyLog()
      : view_class_(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW)),  // which makes its signals
        signal_(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW)),
        hook_(g_signal_add_emission_hook(signal_, 0, &PolicyLog::seen, this, nullptr)) {}
  // The hook carries `this`, so it has to be removed before the object goes. The class reference
  // is released last, since the signal belongs to that class.
  ~PolicyLog() {
    g_signal_remove_emission_hook(signal_, hook_);
    g_type_class_unref(view_class_);
  }
  // A copy would remove the same hook a second time, while the hook itself would go on writing to
  // the original.
  PolicyLog(const PolicyLog&) = delete;
  PolicyLog& operator=(const PolicyLog&) = delete;

  // Whether a decision on `uri` was asked within 20 s; for bridge calls.
  bool wait_for(const std::string& uri) {
    // The predicate runs on the main thread, the same one that fills asked_ from the hook, so the
    // list has no lock. An address asked about before this call counts as well.
    return wait_on_main_thread(
        [&] { return std::find(asked_.begin(), asked_.end(), uri) != asked_.end(); }, 20);
  }

 private:
  static gboolean seen(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    // The first value is the web view that emitted the signal; the decision is the second.
    auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
    WebKitURIRequest* request = nullptr;
    // WebKit uses this type both for ordinary navigations and for new windows, so window.open() is
    // logged here too.
    if (WEBKIT_IS_NAVIGATION_POLICY_DECISION(decision)) {
      request = webkit_navigation_action_get_request(
          webkit_navigation_policy_decision_get_navigation_action(
              WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    } else if (WEBKIT_IS_RESPONSE_POLICY_DECISION(decision)) {
      request =
          webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    }
    // A decision of some other kind leaves the request null and is not logged.
    if (request != nullptr) {
      static_cast<PolicyLog*>(data)->asked_.emplace_back(webkit_uri_request_get_uri(request));
    }
    // TRUE keeps the hook installed; FALSE would drop it after the first emission.
    return TRUE;
  }

  // Members are initialised in the order of declaration, and that order matters here: the class
  // reference registers the signals, the lookup needs a registered signal, and the hook needs its
  // id.
  gpointer view_class_;
  guint signal_;
  gulong hook_;
  std::vector<std::string> asked_;
};

class HostWindowTest : public testing::Test {
 protected:
  // HOME is the temporary directory that main() sets, so the profile goes away with it. The
  // directory is shared by the tests, and create_directories() accepts one that already exists.
  void SetUp() override {
    profile_ = fs::path(std::getenv("HOME")) / "Profile";
    fs::create_directories(profile_);
  }

  bool run_within_time_limit(WebViewHost& host) {
    // The member has the same name as the free function and hides it, so the call must be
    // qualified.
    return tickwell::run_within_time_limit(host, profile_);
  }

  fs::path profile_;
};

// The page awaits its calls one after another, so the first four reach the handler as load, save,
// create and rename. Twenty saves are then sent together to show that results match their calls.
// 10n is a BigInt, which JSON cannot express. A step that throws outside a try block ends the
// script before the report, and the test then runs into the time limit.
constexpr char BRIDGE_PAGE[] = R"html(<!doctype html>
<meta charset="utf-8"><title>bridge</title>
<script>
(async function () {
  const report = {};
  const api = window.tickwell;
  report.methods = Object.keys(api).sort();
  report.frozen = Object.isFrozen(api);
  try { window.tickwell = null; } catch (e) {}
  report.kept = window.tickwell === api;
  report.load = await api.load_state();
  report.save = await api.save_state({x: [1, 2.5, null, true], s: "\u00e9\u6f22\ud83d\ude00"});
  report.create = await api.create_checklist();
  report.trailing = await api.rename_checklist("Plans", undefined);
  report.middle = await api.rename_checklist(undefined, {a: 1});
  try {
    await api.sync_window_layout(true);
    report.failure = null;
  } catch (e) {
    report.failure = {isError: e instanceof Error, message: e.message};
  }
  try {
    await api.save_state(10n);
    report.unsendable = null;
  } catch (e) {
    report.unsendable = e instanceof Error;
  }
  const many = await Promise.all(Array.from({length: 20}, (_, i) => api.save_state(i)));
  report.many = many.map((r) => r.args[0]);
  try {
    await window.webkit.messageHandlers.tickwell.postMessage({op: "load_state", args: "[]"});
    report.unkeyed = null;
  } catch (e) {
    report.unkeyed = String(e && e.message !== undefined ? e.message : e);
  }
  // A frame of the same page reaches the message handler, but not the bridge.
  const frame = document.createElement("iframe");
  await new Promise((resolve) => {
    frame.onload = resolve;
    frame.src = "/frame.html";
    document.documentElement.appendChild(frame);
  });
  report.frameBridge = typeof frame.contentWindow.tickwell;
  report.frameCall = await frame.contentWindow.done;
  window.tickwell.save_state({report: report});
})();
</script>)html";

// Turns either outcome into a string, so the parent page can await `done` without handling a
// rejection: "answered" would mean that the frame got through.
constexpr char SAME_ORIGIN_FRAME[] = R"html(<!doctype html><script>
window.done = window.webkit.messageHandlers.tickwell.postMessage({op: "load_state", args: "[]"})
  .then(() => "answered", (e) => String(e && e.message !== undefined ? e.message : e));
</script>)html";

TEST_F(HostWindowTest, BridgeCarriesCallsResultsAndFailuresOneAtATime) {
  PageServer server;
  server.add("/index.html", "text/html", BRIDGE_PAGE);
  server.add("/frame.html", "text/html", SAME_ORIGIN_FRAME);
  WindowRun run;
  run.answer = [](HostWindow&, const Call& call) -> std::string {
    // The text thrown here has to arrive unchanged as the message of the Error the page catches,
    // checked in r["failure"] below.
    if (call.operation == "sync_window_layout") {
      throw std::runtime_error("cannot resize the window to 0 x 0");
    }
    return echo(call);
  };
  run.run(server.origin() + "/index.html", profile_);

  EXPECT_EQ(1, run.shown);
  EXPECT_FALSE(run.reentered);
  const json& r = run.report;
  ASSERT_TRUE(r.is_object()) << "no report from the page";
  // The page sorts the names, so this list is alphabetical. An operation added to or taken from
  // page_operation_names() has to be changed here as well.
  EXPECT_EQ(json::parse(R"(["add_checklist","append_tasks","choose_checklist_file",
                            "create_checklist","delete_checklist","document_status",
                            "duplicate_checklist","list_checklists","list_dated_tasks",
                            "list_history","list_trashed_checklists","load_preview","load_state",
                            "open_checklist","refresh_state","remove_tasks","rename_checklist",
                            "restore_checklist","restore_version","save_as_new_checklist",
                            "save_changes","save_settings","save_state","search_checklists",
                            "set_task_done","sync_window_layout"])"),
            r["methods"]);
  EXPECT_TRUE(r["frozen"]);
  // The page tried to set window.tickwell to null; the bridge object must still be the same one
  // afterwards.
  EXPECT_TRUE(r["kept"]);
  EXPECT_EQ(json::parse(R"({"op":"load_state","args":[]})"), r["load"]);
  EXPECT_EQ(json::parse(R"({"op":"save_state","args":[{"x":[1,2.5,null,true],
                            "s":"\u00e9\u6f22\ud83d\ude00"}]})"),
            r["save"]);
  EXPECT_EQ(json::parse(R"({"op":"create_checklist","args":[]})"), r["create"]);
  // A trailing undefined is dropped, so ("Plans", undefined) arrives as ["Plans"]. In the next
  // check a leading undefined becomes null, because the argument after it has to keep its
  // position.
  EXPECT_EQ(json::parse(R"({"op":"rename_checklist","args":["Plans"]})"), r["trailing"]);
  EXPECT_EQ(json::parse(R"({"op":"rename_checklist","args":[null,{"a":1}]})"), r["middle"]);
  EXPECT_EQ(json::parse(R"({"isError":true,"message":"cannot resize the window to 0 x 0"})"),
            r["failure"]);
  EXPECT_EQ(true, r["unsendable"]);
  EXPECT_EQ(json::parse("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]"), r["many"]);
  // Only the top frame's bridge is answered: neither a message without its
  // key nor one from a frame inside the page reaches the program.
  EXPECT_EQ("only the page's own bridge may call Tickwell", r["unkeyed"]);
  EXPECT_EQ("undefined", r["frameBridge"]);
  EXPECT_EQ("only the page's own bridge may call Tickwell", r["frameCall"]);
  // The page calls load_state once through the bridge, and both the unkeyed message and the
  // frame's message name it as well. A count of 1 therefore shows that neither of them reached the
  // handler.
  int loads = 0;
  for (const Call& call : run.calls) loads += call.operation == "load_state" ? 1 : 0;
  EXPECT_EQ(1, loads);

  // The arguments reach the handler as the page's JSON text, in call order.
  ASSERT_GE(run.calls.size(), 6u);
  EXPECT_EQ("load_state", run.calls[0].operation);
  EXPECT_EQ("[]", run.calls[0].arguments);
  EXPECT_EQ("rename_checklist", run.calls[3].operation);
  EXPECT_EQ(R"(["Plans"])", run.calls[3].arguments);
}

// settle() also resolves at its limit, so a window that ends at the wrong size still produces a
// report with the numbers it had. One such wait of 20 s fits within the 30 s the run allows.
constexpr char SIZE_PAGE[] = R"html(<!doctype html>
<meta charset="utf-8"><title>size</title>
<script>
// Resolves once want() holds, looked at on each resize, or after 20 s.
function settle(want) {
  return new Promise((resolve) => {
    const end = () => {
      removeEventListener("resize", check);
      clearTimeout(limit);
      resolve();
    };
    const check = () => { if (want()) end(); };
    const limit = setTimeout(end, 20000);
    addEventListener("resize", check);
    check();
  });
}
(async function () {
  const api = window.tickwell;
  const report = {start: [innerWidth, innerHeight]};
  await api.save_state("grow");
  await settle(() => innerWidth === 1080 && innerHeight === 920);
  report.grown = [innerWidth, innerHeight];
  await api.save_state("shrink");
  await settle(() => innerWidth === 380 && innerHeight === 560);
  report.shrunk = [innerWidth, innerHeight];
  window.tickwell.save_state({report: report});
})();
</script>)html";

// The window hands the page a message it did not ask for (a change made
// elsewhere) through the handler the page named.
TEST_F(HostWindowTest, NoticesReachThePagesHandler) {
  PageServer server;
  server.add("/index.html", "text/html", R"html(<!doctype html><script>
window.tickwell.on_notice((message) => {
  window.tickwell.save_state({report: message});
});
window.tickwell.load_state();
</script>)html");
  WindowRun run;
  run.answer = [](HostWindow& window, const Call&) {
    window.send_to_page(R"({"change":"moved","notice":"Renamed to \"Caf\u00e9\u2028\"."})");
    return std::string("null");
  };
  run.run(server.origin() + "/index.html", profile_);
  EXPECT_EQ(json::parse(R"({"change":"moved","notice":"Renamed to \"Caf\u00e9\u2028\"."})"),
            run.report);
}

TEST_F(HostWindowTest, OpensAtItsSizeAndKeepsTheMinimum) {
  PageServer server;
  server.add("/index.html", "text/html", SIZE_PAGE);
  WindowRun run;
  std::vector<std::pair<std::optional<double>, std::optional<double>>> sizes;
  run.answer = [&](HostWindow& window, const Call& call) -> std::string {
    // Taken before any resize below, so the first entry is the size at which the window opened.
    sizes.emplace_back(window.width(), window.height());
    if (call.arguments == R"(["grow"])") window.resize(1080, 920);
    // 100 x 100 is below the minimum, so the page is expected to see 380 x 560 instead.
    if (call.arguments == R"(["shrink"])") window.resize(100, 100);
    return "null";
  };
  run.run(server.origin() + "/index.html", profile_);

  // One entry each for "grow" and "shrink"; the report does not reach `answer`.
  ASSERT_EQ(2u, sizes.size());
  EXPECT_EQ(540, sizes[0].first);
  EXPECT_EQ(920, sizes[0].second);
  const json& r = run.report;
  ASSERT_TRUE(r.is_object()) << "no report from the page";
  EXPECT_EQ(json::parse("[540,920]"), r["start"]);
  EXPECT_EQ(json::parse("[1080,920]"), r["grown"]);
  EXPECT_EQ(json::parse("[380,560]"), r["shrunk"]);
}

// The page tries to leave its origin in every way it has; after each try it
// asks (save_state with the address) for the host to have decided on it.
constexpr char LEAVING_PAGE[] = R"html(<!doctype html>
<meta charset="utf-8"><title>leaving</title>
<body>
<script>
(async function () {
  const api = window.tickwell;
  const report = {};
  const frame = document.createElement("iframe");
  frame.src = FOREIGN + "/frame.html";
  document.body.appendChild(frame);
  report.popup = window.open(FOREIGN + "/popup.html") === null;
  const link = document.createElement("a");
  link.href = "/file.bin";
  link.download = "file.bin";
  document.body.appendChild(link);
  link.click();
  report.asked = [await api.save_state(FOREIGN + "/frame.html"),
                  await api.save_state(location.origin + "/file.bin")];
  let frameUrl = "unreadable";
  try { frameUrl = frame.contentWindow.location.href; } catch (e) {}
  report.frame = frameUrl;
  addEventListener("pagehide", () => { report.left = true; });
  location.href = FOREIGN + "/away.html";
  report.asked.push(await api.save_state(FOREIGN + "/away.html"));
  report.stayed = location.href;
  window.tickwell.save_state({report: report});
})();
</script>)html";

// Served at each foreign address. Were one of them loaded, it would show up as a request there,
// and its message would carry an operation no other page sends.
constexpr char FOREIGN_FRAME[] = R"html(<!doctype html>
<script>
window.webkit.messageHandlers.tickwell.postMessage({op: "from_elsewhere", args: "[]"});
</script>)html";

TEST_F(HostWindowTest, StaysOnItsOriginWithoutPopupsOrDownloads) {
  PageServer server;
  // A second server on another port is another origin, although the host address is the same.
  PageServer foreign;
  std::string page = LEAVING_PAGE;
  // The foreign port is known only now, so the constant is put into the page here. The 8 is the
  // length of "<script>", which places the text right after the tag and ahead of the code that
  // uses it.
  page.replace(page.find("<script>") + 8, 0, "\nconst FOREIGN = \"" + foreign.origin() + "\";");
  server.add("/index.html", "text/html", page);
  // A type the web view cannot display, behind a link with the download attribute, so following it
  // would mean saving a file.
  server.add("/file.bin", "application/octet-stream", std::string(4096, 'x'));
  for (const char* path : {"/frame.html", "/popup.html", "/away.html"}) {
    foreign.add(path, "text/html", FOREIGN_FRAME);
  }
  // Must exist before the window's loop starts, so that no decision goes unseen.
  PolicyLog policies;
  WindowRun run;
  run.answer = [&](HostWindow&, const Call& call) {
    // The page sends an address and is answered only once a decision on it has been asked for.
    // Without this wait, a count of zero foreign requests could just mean that the attempt had not
    // happened yet.
    return policies.wait_for(json::parse(call.arguments).at(0)) ? "true" : "false";
  };
  run.run(server.origin() + "/index.html", profile_);

  EXPECT_EQ(0, foreign.total_requests());
  const json& r = run.report;
  ASSERT_TRUE(r.is_object()) << "no report from the page";
  EXPECT_EQ(json::parse("[true,true,true]"), r["asked"]);
  // `left` is set only by the pagehide listener, so its absence means that the page was not
  // unloaded.
  EXPECT_FALSE(r.contains("left"));
  EXPECT_EQ(true, r["popup"]);
  // A blank frame is readable by the page that made it. With a foreign document in it, reading the
  // address would throw and the page would report "unreadable".
  EXPECT_EQ("about:blank", r["frame"]);
  EXPECT_EQ(server.origin() + "/index.html", r["stayed"]);
  for (const Call& call : run.calls) EXPECT_NE("from_elsewhere", call.operation);
  // main() puts the home and the XDG directories under one temporary directory, so a download
  // saved to any of them would be found by this walk.
  for (const auto& entry : fs::recursive_directory_iterator(std::getenv("HOME"))) {
    EXPECT_NE("file.bin", entry.path().filename()) << entry.path();
  }
}

TEST_F(HostWindowTest, LoadsThePageWithoutAnyProxy) {
  PageServer server;
  server.add("/index.html", "text/html", R"html(<!doctype html><script>
window.tickwell.save_state({report: {}});
</script>)html");
  // This server has no pages, so a load sent through it would end in an error and no report would
  // come. The two checks at the end cover both sides of that.
  PageServer proxy;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy"}) {
    setenv(name, proxy.origin().c_str(), 1);
  }
  WindowRun run;
  run.answer = [](HostWindow&, const Call&) -> std::string { return "null"; };
  run.run(server.origin() + "/index.html", profile_);
  // Cleared straight after the run, so that the tests that follow do not inherit the proxy
  // settings.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy"}) unsetenv(name);

  EXPECT_EQ(0, proxy.total_requests());
  EXPECT_TRUE(run.report.is_object()) << "no report from the page";
}

TEST_F(HostWindowTest, FailingShownHandlerEndsTheLoopWithItsFailure) {
  PageServer server;
  server.add("/index.html", "text/html", "<!doctype html><p>idle</p>");
  std::unique_ptr<WebViewHost> host = make_web_view_host();
  HostWindow& window =
      open_window(*host, WindowParams{"Tickwell", server.origin() + "/index.html", 540, 920, 380,
                                      560, "#f3f4f6", true, false,
                                      [](std::string_view, std::string_view) { return "null"; }});
  // The handler throws while the loop is running. The test requires that run() ends and passes on
  // the same exception type and text.
  host->on_shown(window, [](HostWindow&) { throw std::runtime_error("cannot set the icon"); });
  try {
    host->run(LoopOptions{false, false, profile_.string()});
    ADD_FAILURE() << "the handler's failure did not reach the caller";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ("cannot set the icon", error.what());
  }
}

// A close that comes while the page is saving lets the page's next call,
// made as the current one returns, still arrive.
TEST_F(HostWindowTest, CloseLetsThePagesChainedCallArrive) {
  PageServer server;
  server.add("/index.html", "text/html", R"html(<!doctype html><script>
window.tickwell.save_state("first").then(() => window.tickwell.save_state("second"));
</script>)html");
  std::vector<std::string> saved;
  std::unique_ptr<WebViewHost> host = make_web_view_host();
  open_window(*host, WindowParams{"Tickwell", server.origin() + "/index.html", 540, 920, 380, 560,
                                  "#f3f4f6", true, false,
                                  [&](std::string_view, std::string_view arguments) -> std::string {
                                    saved.emplace_back(arguments);
                                    // The close is asked for while "first" is still being
                                    // answered. The page sends "second" only after it has that
                                    // answer, so a host that closed at once would lose it.
                                    if (arguments == R"(["first"])") std::raise(SIGTERM);
                                    return R"({"ok":true})";
                                  }});
  EXPECT_TRUE(run_within_time_limit(*host));
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ((std::vector<std::string>{R"(["first"])", R"(["second"])"}), saved);
}

TEST_F(HostWindowTest, InterruptBeforeTheLoopClosesTheWindowOnceOpen) {
  PageServer server;
  server.add("/index.html", "text/html", "<!doctype html><p>idle</p>");
  std::unique_ptr<WebViewHost> host = make_web_view_host();
  open_window(*host, WindowParams{"Tickwell", server.origin() + "/index.html", 540, 920, 380, 560,
                                  "#f3f4f6", true, false,
                                  [](std::string_view, std::string_view) { return "null"; }});
  // No loop is running yet. The host must already be handling the signal, or its default action
  // would end the test process, and it has to remember the request until run() starts.
  std::raise(SIGTERM);
  EXPECT_TRUE(run_within_time_limit(*host));
}

// The page asks for a file and, while the chooser is open, sends two more
// calls and names itself; the title change comes after the two calls.
constexpr char CHOOSER_PAGE[] = R"html(<!doctype html>
<meta charset="utf-8"><title></title>
<script>
(async function () {
  const api = window.tickwell;
  const chosen = api.choose_checklist_file();
  const after = [api.save_state(1), api.save_state(2)];
  document.title = "Trip - Tickwell";
  const report = {results: await Promise.all([chosen, ...after])};
  document.title = "";
  report.untitled = await api.save_state("untitled");
  window.tickwell.save_state({report: report});
})();
</script>)html";

// The main window and the file chooser dialog among the toplevel windows.
std::pair<GtkWindow*, GtkWindow*> main_window_and_chooser() {
  // Either pointer stays null when its window is not there, so callers test for that on every
  // tick.
  GtkWindow* main = nullptr;
  GtkWindow* chooser = nullptr;
  // The caller frees the list but does not own the windows in it, hence g_list_free() alone.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(window)) {
      if (gtk_widget_get_visible(GTK_WIDGET(window))) chooser = window;
    } else if (gtk_window_get_transient_for(window) == nullptr && GTK_IS_BIN(window)) {
      // The page lies under the window's notes.
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
      if (child != nullptr && GTK_IS_OVERLAY(child)) child = gtk_bin_get_child(GTK_BIN(child));
      // Compared by type name, so only a window that still shows its page counts as the main one.
      if (child != nullptr && std::string(G_OBJECT_TYPE_NAME(child)) == "WebKitWebView") {
        main = window;
      }
    }
  }
  g_list_free(toplevels);
  return {main, chooser};
}

// A missing window and a window without a title both give an empty string, so the result can be
// compared directly.
std::string title_of(GtkWindow* window) {
  const char* title = window != nullptr ? gtk_window_get_title(window) : nullptr;
  return title != nullptr ? title : "";
}

TEST_F(HostWindowTest, FileChooserIsModalAndTheCallsBehindItWaitInOrder) {
  PageServer server;
  server.add("/index.html", "text/html", CHOOSER_PAGE);
  const fs::path file = profile_.parent_path() / "Trip.tkwl";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the chooser looks for it.
  std::ofstream(file) << "{}";

  // Picks `file` in the chooser once the page has named the window.
  struct Picker {
    fs::path file;
    std::string title_seen;
    bool selected = false;
    bool answered = false;
  } picker;
  picker.file = file;
  WindowRun run;
  std::string untitled;
  run.answer = [&](HostWindow& window, const Call& call) -> std::string {
    if (call.operation == "save_state" && call.arguments == R"(["untitled"])") {
      // The title reaches the window on its own way, after this call.
      wait_on_main_thread(
          [&] {
            untitled = title_of(main_window_and_chooser().first);
            return untitled == "Tickwell";
          },
          20);
    }
    if (call.operation != "choose_checklist_file") return echo(call);
    // Started before the chooser opens, because choose_file_to_open() does not return until the
    // dialog has an answer. The timer goes on running in the main loop behind the dialog and
    // supplies that answer.
    const guint poll = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* picker = static_cast<Picker*>(data);
          auto [main, chooser] = main_window_and_chooser();
          // The page changes its title after sending both saves. Waiting for the new title
          // therefore means that the two calls were made while the chooser was open, which is the
          // case under test.
          if (chooser == nullptr || title_of(main) != "Trip - Tickwell") return G_SOURCE_CONTINUE;
          picker->title_seen = title_of(main);
          GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
          // Selecting takes effect some time later, so it is asked for on one tick and confirmed
          // on later ones. A selection that is refused is tried again.
          if (!picker->selected) {
            picker->selected = gtk_file_chooser_select_filename(files, picker->file.c_str());
            return G_SOURCE_CONTINUE;
          }
          // The chooser returns a newly allocated string, or null while nothing is selected yet.
          // It is compared before it is freed.
          gchar* selected = gtk_file_chooser_get_filename(files);
          const bool ready = selected != nullptr && picker->file == selected;
          g_free(selected);
          if (!ready) return G_SOURCE_CONTINUE;
          // Tells the code after the dialog that this timer is removing itself.
          picker->answered = true;
          gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
          return G_SOURCE_REMOVE;
        },
        &picker);
    const std::optional<std::string> chosen =
        window.choose_file_to_open({"Open a checklist", "Checklists", "*.tkwl"});
    // If the chooser ended in some other way, the timer is still installed and has to be removed
    // by hand.
    if (!picker.answered) g_source_remove(poll);
    // Dumping through json quotes and escapes the path; without a choice the page gets null.
    return chosen ? json(*chosen).dump() : "null";
  };
  run.run(server.origin() + "/index.html", profile_);

  EXPECT_FALSE(run.reentered);
  EXPECT_EQ("Trip - Tickwell", picker.title_seen);
  const json& r = run.report;
  ASSERT_TRUE(r.is_object()) << "no report from the page";
  // The path comes first and the echoes follow in the order sent, so the two saves were answered
  // and not dropped.
  EXPECT_EQ(json({file.string(), json::parse(R"({"op":"save_state","args":[1]})"),
                  json::parse(R"({"op":"save_state","args":[2]})")}),
            r["results"]);
  // A page without a title leaves the window its own.
  EXPECT_EQ("Tickwell", untitled);
}

// The process ids of this process's web processes.
std::vector<pid_t> web_processes() {
  // Reads /proc and keeps the direct children of this process whose command is a web process. An
  // entry that vanishes before it is read gives empty text and is skipped.
  std::vector<pid_t> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command stands in parentheses and may contain spaces or parentheses itself, so it runs
    // from the first "(" to the last ")".
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string command = text.substr(open + 1, close - open - 1);
    // After ")" come a space, the one-letter state and another space, so the parent's id starts
    // four characters on: in ") S 77" that is the first 7.
    const long parent = std::strtol(text.c_str() + close + 4, nullptr, 10);
    // Linux cuts this name to 15 characters and "WebKitWebProcess" has 16, so a prefix is compared
    // and not the whole name.
    if (parent == ::getpid() && command.starts_with("WebKitWebProc")) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

// The widget the main window shows, and the text of the labels in it.
std::pair<GtkWidget*, std::string> main_window_content() {
  // The widget tells callers what state the window is in: the tests below take a GtkBox to mean
  // that the message has replaced the page. Only labels directly inside the widget are read, each
  // followed by a line break. With no suitable window the widget is null.
  std::pair<GtkWidget*, std::string> content{nullptr, ""};
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_transient_for(window) != nullptr || GTK_IS_DIALOG(window)) continue;
    GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    // The page (or what took its place) lies under the window's notes.
    if (child != nullptr && GTK_IS_OVERLAY(child)) child = gtk_bin_get_child(GTK_BIN(child));
    if (child == nullptr) continue;
    content.first = child;
    if (GTK_IS_CONTAINER(child)) {
      GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
      for (GList* part = parts; part != nullptr; part = part->next) {
        if (GTK_IS_LABEL(part->data)) {
          content.second += gtk_label_get_text(GTK_LABEL(part->data));
          content.second += "\n";
        }
      }
      g_list_free(parts);
    }
  }
  g_list_free(toplevels);
  return content;
}

// A page whose web process keeps failing is reloaded a few times; then the
// window shows a plain message instead of staying blank. The process is
// killed each time the page has loaded (and called), as a crashing page would
// fail: WebKit itself gives up when one dies while it is being started.
TEST_F(HostWindowTest, PageThatKeepsFailingLeavesAMessage) {
  PageServer server;
  server.add("/index.html", "text/html",
             "<!doctype html><p>page</p><script>window.tickwell.load_state();</script>");
  struct Watch {
    std::atomic<int> loads = 0;  // counted on the bridge's thread
    std::set<pid_t> killed;
    std::string message;
  } watch;
  std::unique_ptr<WebViewHost> host = make_web_view_host();
  open_window(*host, WindowParams{"Tickwell", server.origin() + "/index.html", 540, 920, 380, 560,
                                  "#f3f4f6", true, false, [&](std::string_view, std::string_view) {
                                    ++watch.loads;
                                    return std::string("null");
                                  }});
  const guint poll = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        const auto [content, text] = main_window_content();
        // A box in place of the web view means that the host has stopped reloading. The text is
        // kept and the window closed.
        if (content != nullptr && GTK_IS_BOX(content)) {
          watch->message = text;
          std::raise(SIGTERM);
          return G_SOURCE_REMOVE;
        }
        // Kills only when there have been more loads than kills. After the first load it is 1
        // against 0 and the process is killed; then it is 1 against 1, and the timer waits until
        // the reloaded page has called and made it 2.
        if (watch->loads <= static_cast<int>(watch->killed.size())) return G_SOURCE_CONTINUE;
        for (pid_t process : web_processes()) {
          // A killed process can still be listed in /proc for a while, so each id is signalled
          // once and counted once.
          if (watch->killed.insert(process).second) ::kill(process, SIGKILL);
        }
        return G_SOURCE_CONTINUE;
      },
      &watch);
  const bool ended = run_within_time_limit(*host);
  // The timer removes itself when it sees the message. After a timeout it is still installed and
  // points to `watch`, so it has to be removed here.
  if (!ended) g_source_remove(poll);
  EXPECT_TRUE(ended) << "no message after " << watch.killed.size() << " failures";
  // The first load and three reloads each end in one kill, which makes four.
  EXPECT_EQ(4u, watch.killed.size()) << "three reloads, then the message";
  EXPECT_NE(std::string::npos, watch.message.find("stopped working")) << watch.message;
  EXPECT_NE(std::string::npos, watch.message.find("on disk is safe")) << watch.message;
}

// A page that does not load is loaded again a few times, so that a page
// server refusing connections for a moment does not leave the window broken;
// a page that never comes leaves a message saying so, not the engine's error.
TEST_F(HostWindowTest, PageThatDoesNotLoadIsLoadedAgainThenReported) {
  {
    PageServer server;
    server.add("/index.html", "text/html",
               "<!doctype html><p>page</p><script>window.tickwell.load_state();</script>");
    // Requests one to three get 503 and the fourth gets the page, hence the 4 expected below.
    server.fail_next("/index.html", 3);
    std::unique_ptr<WebViewHost> host = make_web_view_host();
    open_window(*host, WindowParams{"Tickwell", server.origin() + "/index.html", 540, 920, 380, 560,
                                    "#f3f4f6", true, false, [](std::string_view, std::string_view) {
                                      // Only the real page contains the script that calls, so
                                      // reaching this line proves that a reload succeeded.
                                      std::raise(SIGTERM);
                                      return std::string("null");
                                    }});
    EXPECT_TRUE(run_within_time_limit(*host)) << "the page never called";
    EXPECT_EQ(4, server.requests("/index.html")) << "three errors, then the page";
  }
  // Every connection is accepted and closed at once, before any answer.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is left at zero, so the system picks one. getsockname() below writes it back into
  // `address`, from which the window's URL is built.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, ::listen(listener, 16));
  ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  std::atomic<int> accepted = 0;
  std::thread closer([&] {
    // accept() blocks between connections and fails once the listener has been shut down, which is
    // how this thread ends.
    for (int client; (client = ::accept(listener, nullptr, nullptr)) >= 0;) {
      ++accepted;
      ::close(client);
    }
  });
  std::string message;
  std::unique_ptr<WebViewHost> host = make_web_view_host();
  open_window(
      *host,
      WindowParams{"Tickwell",
                   "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/index.html",
                   540, 920, 380, 560, "#f3f4f6", true, false,
                   [](std::string_view, std::string_view) { return std::string("null"); }});
  const guint poll = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        const auto [content, text] = main_window_content();
        if (content == nullptr || !GTK_IS_BOX(content)) return G_SOURCE_CONTINUE;
        *static_cast<std::string*>(data) = text;
        std::raise(SIGTERM);
        return G_SOURCE_REMOVE;
      },
      &message);
  const bool ended = run_within_time_limit(*host);
  if (!ended) g_source_remove(poll);
  ::shutdown(listener, SHUT_RDWR);
  // The shutdown has to come first, because it wakes the blocked accept(). The descriptor is
  // closed only after the join, so the thread cannot use a number that has been given to something
  // else.
  closer.join();
  ::close(listener);
  EXPECT_TRUE(ended) << "no message after " << accepted << " connections";
  // A lower bound, because one load may open more than one connection.
  EXPECT_GE(accepted, 5) << "the first load and four more";
  EXPECT_NE(std::string::npos, message.find("could not load its page")) << message;
}

// Whether the main window shows a note with `text` over its page.
bool note_shown(const std::string& text) {
  bool shown = false;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWidget* child = GTK_IS_BIN(item->data) ? gtk_bin_get_child(GTK_BIN(item->data)) : nullptr;
    if (child == nullptr || !GTK_IS_OVERLAY(child)) continue;
    GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* part = parts; part != nullptr; part = part->next) {
      // A label can be in the overlay while hidden, so its presence alone does not count. The text
      // must match exactly.
      if (GTK_IS_LABEL(part->data) && gtk_widget_get_visible(GTK_WIDGET(part->data)) &&
          gtk_label_get_text(GTK_LABEL(part->data)) == text) {
        shown = true;
      }
    }
    g_list_free(parts);
  }
  g_list_free(toplevels);
  return shown;
}

// A close waits, with no time limit, while the page says its saves are on
// their way, saying "Saving…" after a moment; the save the page makes later
// still arrives. A page whose process dies meanwhile ends the wait.
TEST_F(HostWindowTest, CloseWaitsForThePagesSavesAndNotForADeadPage) {
  struct Case {
    const char* name;
    // In the second case this is 60000, well past the 30 s limit of the run, so only the death of
    // the page can end the wait in time.
    int late_ms;     // when the page sends its later save
    bool kill_page;  // the page's process is killed once "Saving…" shows
    std::vector<std::string> saved;
  };
  const Case cases[] = {
      {"a save well after the close", 2500, false, {R"(["first"])", R"(["late"])"}},
      {"a page that dies while saving", 60000, true, {R"(["first"])"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageServer server;
    // The page answers "saving" until its late save has been answered, and "saved" from then on.
    // In the first case the close therefore has to wait about 2.5 s.
    server.add(
        "/index.html", "text/html",
        "<!doctype html><script>\n"
        "let saving = true;\n"
        "window.tickwell.report_saves(() => ({status: saving ? 'saving' : 'saved'}));\n"
        "window.tickwell.save_state('first');\n"
        "setTimeout(() => window.tickwell.save_state('late').then(() => { saving = false; }), " +
            std::to_string(c.late_ms) + ");\n</script>");
    struct Watch {
      std::vector<std::string> saved;  // on the bridge's thread, before the close ends
      std::atomic<bool> closing = false;
      bool note = false;
      bool kill_page = false;
    } watch;
    watch.kill_page = c.kill_page;
    std::unique_ptr<WebViewHost> host = make_web_view_host();
    open_window(
        *host,
        WindowParams{"Tickwell", server.origin() + "/index.html", 540, 920, 380, 560, "#f3f4f6",
                     true, false, [&](std::string_view, std::string_view arguments) -> std::string {
                       watch.saved.emplace_back(arguments);
                       if (arguments == R"(["first"])") {
                         // Set before the signal is raised, so the timer accepts a note only once
                         // the close has been asked for.
                         watch.closing = true;
                         std::raise(SIGTERM);
                       }
                       return R"({"ok":true})";
                     }});
    const guint poll = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* watch = static_cast<Watch*>(data);
          // The note is looked for on each tick until it shows. In the second case seeing it also
          // triggers the kill, so the page dies while the close is already waiting.
          if (!watch->closing || !note_shown("Saving…")) return G_SOURCE_CONTINUE;
          watch->note = true;
          if (watch->kill_page) {
            for (pid_t process : web_processes()) ::kill(process, SIGKILL);
          }
          return G_SOURCE_REMOVE;
        },
        &watch);
    const bool ended = run_within_time_limit(*host);
    // Without the note the timer never removed itself and still points to `watch`.
    if (!watch.note) g_source_remove(poll);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(watch.note) << "no \"Saving…\" while the close waited";
    // Also shows that the page killed while saving did not get its later save through.
    EXPECT_EQ(c.saved, watch.saved);
  }
}

// Closing while the latest save failed asks first, "Keep open" by default;
// keeping it open leaves the window up, and "Close anyway" closes it.
TEST_F(HostWindowTest, CloseWithUnsavedChangesAsksFirst) {
  PageServer server;
  server.add("/index.html", "text/html", R"html(<!doctype html><script>
window.tickwell.save_state("typed").catch(() => {});
</script>)html");
  const std::string failure = "cannot write /lists/a.tkwl: No space left on device";
  std::unique_ptr<WebViewHost> host = make_web_view_host();
  WindowParams params{"Tickwell",
                      server.origin() + "/index.html",
                      540,
                      920,
                      380,
                      560,
                      "#f3f4f6",
                      true,
                      false,
                      [&](std::string_view, std::string_view) -> std::string {
                        // The close is asked for while the save that is about to fail is still
                        // being handled.
                        std::raise(SIGTERM);
                        throw std::runtime_error(failure);
                      }};
  params.app_name = "Tickwell";
  // Reports the failure every time it is asked, so the second close has to put the question again.
  params.unsaved_changes = [&] { return std::optional<std::string>(failure); };
  open_window(*host, params);
  // `texts` gets one entry per question, while the two flags are overwritten each time and end up
  // describing the last one.
  struct Asked {
    std::vector<std::string> texts;
    bool default_keeps_open = false;
    bool window_shown = false;
  } asked;
  const guint poll = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* asked = static_cast<Asked*>(data);
        GList* toplevels = gtk_window_list_toplevels();
        GtkDialog* question = nullptr;
        GtkWidget* main = nullptr;
        for (GList* item = toplevels; item != nullptr; item = item->next) {
          if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            question = GTK_DIALOG(item->data);
          } else if (!GTK_IS_DIALOG(item->data)) {
            main = GTK_WIDGET(item->data);
          }
        }
        g_list_free(toplevels);
        if (question == nullptr) return G_SOURCE_CONTINUE;
        gchar* text = nullptr;
        gchar* detail = nullptr;
        // g_object_get() hands out copies of both strings, which are freed below. The three parts
        // are joined with "|" so that one comparison covers title, text and detail.
        g_object_get(question, "text", &text, "secondary-text", &detail, nullptr);
        asked->texts.push_back(std::string(gtk_window_get_title(GTK_WINDOW(question))) + "|" +
                               (text ? text : "") + "|" + (detail ? detail : ""));
        g_free(text);
        g_free(detail);
        // Null when the dialog has no button for this response, which the check below counts as a
        // failure.
        GtkWidget* keep = gtk_dialog_get_widget_for_response(question, GTK_RESPONSE_CANCEL);
        asked->default_keeps_open =
            keep != nullptr && gtk_widget_has_default(keep) &&
            std::string(gtk_button_get_label(GTK_BUTTON(keep))) == "Keep open";
        // On the second question this shows that choosing "Keep open" left the window up.
        asked->window_shown = main != nullptr && gtk_widget_get_visible(main);
        // The first question is answered with "Keep open", followed by another close, and the
        // timer stays on. The second is answered with the close response, which lets the loop end.
        if (asked->texts.size() == 1) {
          gtk_dialog_response(question, GTK_RESPONSE_CANCEL);
          std::raise(SIGTERM);  // and close again
          return G_SOURCE_CONTINUE;
        }
        gtk_dialog_response(question, GTK_RESPONSE_CLOSE);
        return G_SOURCE_REMOVE;
      },
      &asked);
  const bool ended = run_within_time_limit(*host);
  if (!ended) g_source_remove(poll);
  EXPECT_TRUE(ended);
  ASSERT_EQ(2u, asked.texts.size()) << "asked " << asked.texts.size() << " times";
  EXPECT_EQ("Tickwell|The latest changes could not be saved|" + failure +
                ".\n\nIf the window closes now, those changes are lost. Keep it open, and "
                "saving is tried again as you work.",
            asked.texts[0]);
  EXPECT_TRUE(asked.default_keeps_open);
  EXPECT_TRUE(asked.window_shown);
}

TEST_F(HostWindowTest, RunWithoutAWindowFails) {
  std::unique_ptr<WebViewHost> host = make_web_view_host();
  // No window was created, so run() has to throw and not wait for a close that cannot come.
  EXPECT_THROW(host->run(LoopOptions{false, false, profile_.string()}), std::runtime_error);
}

}  // namespace
}  // namespace tickwell

// The tests run in a fresh home, so that the web view's files and any
// download would land where they can be seen and removed.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // A host sets the web engine's variables while the process has one thread;
  // the tests make theirs later, with servers running.
  tickwell::make_web_view_host();
  testing::InitGoogleTest(&argc, argv);
  // mkdtemp() replaces the X characters in place and returns this same buffer, so it must be a
  // writable array that lives as long as `home` is used.
  char pattern[] = "/tmp/tickwell-host-XXXXXX";
  const char* home = mkdtemp(pattern);
  if (home == nullptr) return 1;
  // Set before any test runs, because SetUp() and the search for downloads read HOME.
  setenv("HOME", home, 1);
  // These variables take precedence over HOME where they are set, so they have to be pointed into
  // the temporary directory as well.
  setenv("XDG_DATA_HOME", (fs::path(home) / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (fs::path(home) / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (fs::path(home) / "config").c_str(), 1);
  // The file chooser keeps its settings through GSettings; the display has no
  // session bus for dconf.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  int status = RUN_ALL_TESTS();
  // With an error code remove_all() does not throw for files it cannot delete, so a failed cleanup
  // leaves the result of the tests as it is.
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return status;
}
