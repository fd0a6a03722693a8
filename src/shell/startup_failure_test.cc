// The start's first stage with fake steps: the order, what reaches the
// application run, and the failure message.
#include "shell/startup_failure.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

namespace tickwell {
namespace {

namespace fs = std::filesystem;

// Drives run_start with fake steps and checks its status, its output and the order of its calls.
// Each step notes its name in a Recorder before it may throw, so a list of calls ends with the
// step that failed. The start helper runs one command line against a Recorder and gathers what
// went to both streams, and the tests then compare the two. The tests use a fresh Recorder for
// each table case, since its lists only grow.
struct Recorder {
  std::vector<std::string> calls;
  // Still nullopt when run_application was given no document or never ran.
  std::optional<fs::path> requested;
  bool start_new = false;
  std::vector<std::string> dialogs;
  // One of "storage", "home", "run" or "run-odd"; empty lets every step succeed.
  std::string fail_at;  // the step that throws
  int run_status = 0;

  // The lambdas hold `this`, so the Recorder must outlive the steps and not move meanwhile. They
  // are matched to the members of StartSteps by position: keep the order of both the same.
  StartSteps steps() {
    return StartSteps{
        [this](bool reset) {
          calls.push_back(reset ? "ensure_storage(reset)" : "ensure_storage");
          if (fail_at == "storage")
            throw std::runtime_error("cannot create /ro/Tickwell: Read-only file system");
        },
        [this](std::string_view text) {
          calls.push_back("expand_home");
          // An empty what() shows that the failure is still reported when it has no description.
          if (fail_at == "home") throw std::runtime_error("");
          std::string t(text);
          // Only the "~" is dropped, so "~/x.tkwl" becomes "/home/ann/x.tkwl"; other texts pass
          // unchanged.
          if (t.starts_with("~/")) t = "/home/ann" + t.substr(1);
          return fs::path(t);
        },
        [this](const std::optional<fs::path>& document, bool start_new_checklist) {
          calls.push_back("run_application");
          requested = document;
          start_new = start_new_checklist;
          if (fail_at == "run") throw std::runtime_error("cannot write settings.json");
          // An int is no std::exception, so only the catch-all handler can take it.
          if (fail_at == "run-odd") throw 42;
          return run_status;
        },
        [this](std::string_view message) { dialogs.emplace_back(message); },
        [this](const CommandLine& command, std::ostream& out, std::ostream&) {
          calls.push_back("run_exchange");
          // The export branch reads the checklist too, so export cases must name one.
          out << (command.export_format
                      ? "export " + *command.export_format + " " + *command.checklist
                      : "import " + *command.import_file);
          return run_status;
        },
    };
  }
};

struct Outcome {
  int status;
  std::string out, err;
};

Outcome start(Recorder& recorder, std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = run_start(args, "tickwell", out, err, recorder.steps());
  return {status, out.str(), err.str()};
}

TEST(StartupFailureMessage, Layout) {
  EXPECT_EQ(
      "Tickwell could not start.\n\ncannot write /a: Permission denied\n\n"
      "If the problem continues, run the app once with --reset-data.",
      startup_failure_message("cannot write /a: Permission denied"));
  // An empty description keeps the line feeds on both sides of it, four in a row.
  EXPECT_EQ(
      "Tickwell could not start.\n\n\n\nIf the problem continues, run the app once with "
      "--reset-data.",
      startup_failure_message(""));
}

TEST(RunStart, HandsTheRequestedDocumentOn) {
  struct Case {
    std::vector<std::string> args;
    std::optional<fs::path> requested;
    bool start_new;
    const char* storage_call;
  };
  // No argument and an empty one must look the same to the run. The relative path arrives as
  // typed, because nothing in run_start asks whether the file exists.
  const Case cases[] = {
      {{}, std::nullopt, false, "ensure_storage"},
      {{""}, std::nullopt, false, "ensure_storage"},
      {{"~/lists/a.tkwl"}, fs::path("/home/ann/lists/a.tkwl"), false, "ensure_storage"},
      {{"rel/missing.tkwl", "--new"}, fs::path("rel/missing.tkwl"), true, "ensure_storage"},
      {{"--reset-data"}, std::nullopt, false, "ensure_storage(reset)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    Recorder recorder;
    recorder.run_status = 0;
    const Outcome outcome = start(recorder, c.args);
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.out + outcome.err);
    // Only the first and the last call are compared, since expand_home comes between them just in
    // the cases with a non-empty path.
    EXPECT_EQ(c.storage_call, recorder.calls.front());
    EXPECT_EQ("run_application", recorder.calls.back());
    EXPECT_EQ(c.requested, recorder.requested);
    EXPECT_EQ(c.start_new, recorder.start_new);
    EXPECT_TRUE(recorder.dialogs.empty());
  }
}

TEST(RunStart, HelpAndUsageErrorsTouchNothing) {
  Recorder recorder;
  // With --reset-data beside it, help must still win before storage is reached.
  const Outcome help = start(recorder, {"--help", "--reset-data"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("usage: tickwell"));
  EXPECT_EQ("", help.err);

  const Outcome usage = start(recorder, {"a.tkwl", "b.tkwl"});
  // Written as a number, so that a changed constant would show up here.
  EXPECT_EQ(2, usage.status);
  EXPECT_EQ("", usage.out);
  EXPECT_EQ(
      "usage: tickwell [-h] [--new-checklist] [--reset-data] [--export FORMAT | --import FILE] "
      "[checklist]\n"
      "tickwell: error: unrecognized arguments: b.tkwl\n",
      usage.err);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_TRUE(recorder.dialogs.empty());
}

TEST(RunStart, ExportAndImportRunAloneWithTheirStatus) {
  // No storage preparation, no application run, no dialog: only the exchange.
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"--export", "opml", "~/a.tkwl"}, "export opml ~/a.tkwl"},
      {{"--import", "~/list.md"}, "import ~/list.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    Recorder recorder;
    // Not 0, so the status seen below can only be the one run_exchange returned.
    recorder.run_status = 1;
    const Outcome outcome = start(recorder, c.args);
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(c.out, outcome.out);
    EXPECT_EQ(std::vector<std::string>{"run_exchange"}, recorder.calls);
    EXPECT_TRUE(recorder.dialogs.empty());
  }
}

TEST(RunStart, FailuresBecomeTheStartupMessage) {
  struct Case {
    const char* fail_at;
    const char* description;
    std::vector<std::string> calls;
  };
  // The calls stop at the step that threw: after "storage" fails, neither the home expansion nor
  // the run follows.
  const Case cases[] = {
      {"storage", "cannot create /ro/Tickwell: Read-only file system", {"ensure_storage"}},
      {"home", "", {"ensure_storage", "expand_home"}},
      {"run", "cannot write settings.json", {"ensure_storage", "expand_home", "run_application"}},
      {"run-odd", "unknown error", {"ensure_storage", "expand_home", "run_application"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail_at);
    Recorder recorder;
    recorder.fail_at = c.fail_at;
    // A non-empty path is needed here, or expand_home would never be called and "home" could not
    // fail.
    const Outcome outcome = start(recorder, {"~/x.tkwl"});
    EXPECT_EQ(STARTUP_FAILURE_STATUS, outcome.status);
    EXPECT_NE(0, outcome.status);
    EXPECT_EQ(c.calls, recorder.calls);
    ASSERT_EQ(1u, recorder.dialogs.size());
    EXPECT_EQ(startup_failure_message(c.description), recorder.dialogs.front());
    EXPECT_EQ("", outcome.out + outcome.err) << "the dialog is the only output";
  }
}

}  // namespace
}  // namespace tickwell
