// What the page is told beside the client state: a launch document that could
// not be opened, and a checklist that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "service/checklist_api.h"
#include "service/checklist_files.h"
#include "service/service_test_support.h"
#include "storage/locations.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_checklist;
using testing::write_text;

using DocumentStatusTest = testing::ServiceTest;

// Each case puts something that cannot be opened at the launch path, then checks that status names
// the path and the reason while a new checklist is open in its place.
TEST_F(DocumentStatusTest, UnopenableLaunchDocumentIsNamedWithItsReason) {
  struct Case {
    const char* name;
    // Creates the bad entry at the given path; the parent folder must exist by then.
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  // In the first text the stray "]" after "[1," is the 14th character, hence column 14. In the
  // second, 1002 arrays inside one object make 1003 levels, one past the limit, and the depth must
  // be what is reported although the arrays are never closed.
  const Case cases[] = {
      {"invalid JSON", [](const fs::path& p) { write_text(p, "{\"tasks\": [1,]}"); },
       "it is not valid JSON (line 1, column 14)"},
      {"nested too deep",
       [](const fs::path& p) { write_text(p, "{\"x\":" + std::string(1002, '[') + "}"); },
       "it is nested more than 1002 levels deep"},
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "it is a folder"},
      {"a pipe", [](const fs::path& p) { ASSERT_TRUE(testing::make_fifo(p)); },
       "it is not a regular file"},
      {"a link loop", [](const fs::path& p) { fs::create_symlink(p, p); },
       "Too many levels of symbolic links"},
  };
  store_migrated_settings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Windows has no FIFOs in folders and lets only a privileged user make links.
    if (native_platform() == Platform::windows &&
        (std::string_view(c.name) == "a pipe" || std::string_view(c.name) == "a link loop")) {
      continue;
    }
    const fs::path path = at(std::string("other/") + c.name + ".tkwl");
    fs::create_directories(path.parent_path());
    c.make(path);
    ChecklistApi api(settings_path(), path, false, env);
    // The launch document is opened here, so the status has a failure to report only after this
    // call.
    const ClientState state = api.load_state();
    const Json status = *parse_record_text(api.call("document_status", "[]"));
    // A failed opening only sets the message. The read-only flag comes from the checklist that is
    // open now, which is the new, writable one.
    EXPECT_EQ(false, status["readOnly"]);
    const std::string message = status["message"];
    // Only the start and the end are compared, so a reason may carry further detail between them.
    EXPECT_TRUE(message.starts_with("Could not open " + path.string() + ": " + c.reason))
        << message;
    EXPECT_TRUE(message.ends_with(". A new checklist was made instead.")) << message;
    EXPECT_NE(path.string(), state.document_path);

    // Once another checklist is open, there is nothing to tell.
    api.create_checklist();
    // The failure is told only while the checklist it was recorded for is the open one, so
    // switching to another empties the message.
    EXPECT_EQ(Json({{"readOnly", false}, {"message", ""}}), api.document_status());
  }
}

// A checklist larger than the service opens is not read, says how large it
// is, and is never written: neither at launch nor when the page opens it.
TEST_F(DocumentStatusTest, TooLargeChecklistIsNamedWithItsSizeAndLeftAlone) {
  store_migrated_settings();
  const fs::path large = at("other/Large.tkwl");
  const fs::path fits = at("other/Fits.tkwl");
  write_checklist(large, {std::string(3000, 'a')});
  write_checklist(fits, {"b"});
  const std::string large_bytes = read_text(large);
  // Guards the premise: if the file were not well over the 2000-byte limit below, the refusals
  // would prove nothing.
  ASSERT_GT(large_bytes.size(), 3000u);
  const std::uintmax_t limit = 2000;

  ChecklistApi api(settings_path(), large, false, env);
  // Must come before load_state, which opens the launch document and applies the limit.
  api.set_max_checklist_bytes(limit);
  const ClientState state = api.load_state();
  EXPECT_NE(large.string(), state.document_path);
  const std::string message = api.document_status()["message"];
  // Taken from the file itself, so the expected text does not depend on how many bytes the format
  // adds around the 3000 letters.
  const std::string size = size_text(fs::file_size(large));
  EXPECT_EQ("Could not open " + large.string() + ": it is " + size +
                ", more than the 2 kB Tickwell opens. A new checklist was made instead.",
            message);

  const Json named_large = Json::array({large.string()});
  // Caught by hand because the wording is checked too; ADD_FAILURE is reached only if the call did
  // not throw.
  try {
    api.call("open_checklist", named_large.dump());
    ADD_FAILURE() << "opened a checklist larger than the limit";
  } catch (const std::runtime_error& error) {
    // The reason is the same as at launch, but the sentence about a new checklist is absent, since
    // the one already open stays.
    EXPECT_EQ(
        "cannot open " + large.string() + ": it is " + size + ", more than the 2 kB Tickwell opens",
        std::string(error.what()));
  }
  // A refused opening must not change which checklist is current, or the save that follows would
  // go to the large file.
  EXPECT_EQ(state.document_path, api.current_document_path()->string());
  // The page saves what it holds: the new checklist, never the large file.
  api.save_state(*parse_record_text(api.call("load_state", "[]")));
  EXPECT_EQ(large_bytes, read_text(large));

  // A file no larger than the limit opens.
  api.set_max_checklist_bytes(fs::file_size(fits));
  // The limit now equals this file's size exactly, so this shows that the bound is inclusive.
  api.call("open_checklist", Json::array({fits.string()}).dump());
  EXPECT_EQ(fits, *api.current_document_path());
}

// Units step by 1000, not 1024, and kB and MB round to whole numbers: 2600 gives 3 kB, and 999'499
// still rounds down to 999 kB. GB keeps one decimal.
TEST(SizeText, ReadsAsAPersonWould) {
  const struct {
    std::uintmax_t bytes;
    const char* want;
  } cases[] = {{0, "0 bytes"},           {999, "999 bytes"},  {1000, "1 kB"},
               {2600, "3 kB"},           {999'499, "999 kB"}, {207'675'158, "208 MB"},
               {1'500'000'000, "1.5 GB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.want, size_text(c.bytes));
  }
}

// The counterpart of the failure cases: with a readable, writable launch document no branch of
// status adds text.
TEST_F(DocumentStatusTest, ReadableLaunchDocumentHasNothingToTell) {
  store_migrated_settings();
  write_checklist(at("C/Plan.tkwl"), {"a"});
  ChecklistApi api(settings_path(), at("C/Plan.tkwl"), false, env);
  api.load_state();
  EXPECT_EQ(Json({{"readOnly", false}, {"message", ""}}), api.document_status());
}

// Root may write any file, so the program runs as an ordinary user here.
TEST_F(DocumentStatusTest, ReadOnlyChecklistOpensReadOnlyAndSettingsStillSave) {
  if (!testing::CAN_RUN_AS_OTHER_USER)
    GTEST_SKIP() << "needs another user (fork and setuid), which Windows has no form of";
  store_migrated_settings();
  write_checklist(at("C/Kept.tkwl"), {"a", "b"});
  const std::string checklist_before = read_text(at("C/Kept.tkwl"));
  testing::open_to_everyone(root);
  // Replaces the permissions with read for everyone, owner included. It follows open_to_everyone,
  // so whatever that grants, this file ends without write permission.
  fs::permissions(at("C/Kept.tkwl"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The body runs in a forked process, where a failed gtest expectation would not reach this one,
  // so each check returns its own exit code instead.
  const int status = testing::exit_status_as_user([&] {
    ChecklistApi api(settings_path(), at("C/Kept.tkwl"), false, env);
    const ClientState state = api.load_state();
    if (state.document_path != at("C/Kept.tkwl").string()) return 4;
    const Json status = api.document_status();
    if (status["readOnly"] != true) return 5;
    // The text in parentheses is the system's reason for the refused write, passed through by
    // status.
    const std::string want = "This checklist is read-only: " + at("C/Kept.tkwl").string() +
                             " cannot be written (Permission denied).";
    if (status["message"] != want) return 6;
    // The page sends its whole state, tasks included, but save_settings takes only the display
    // settings from it, so it works although the checklist cannot be written.
    Json page = client_state_to_json(state);
    page["theme"] = "dark";
    if (api.call("save_settings", "[" + page.dump() + "]") != R"({"ok":true})") return 7;
    // Loading again must give the saved theme together with the unchanged tasks.
    if (api.load_state().theme != "dark" || api.load_state().tasks != state.tasks) return 8;
    return 0;
  });
  EXPECT_EQ(0, status) << "3: no user, 4: not opened, 5/6: status, 7/8: settings";
  // The child's memory is gone by now, so finding the theme here shows that the save reached the
  // disk.
  EXPECT_EQ("dark", stored_settings().theme);
  EXPECT_EQ(checklist_before, read_text(at("C/Kept.tkwl")));
}

}  // namespace
}  // namespace tickwell
