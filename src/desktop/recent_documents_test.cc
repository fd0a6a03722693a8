/*
 * Checks announce_recent_document against a shell that records the paths it is given and can be
 * told to throw. The platform is an argument, so the Windows rule is tested on every system. Only
 * the last test asks for the native shell, and it looks no further than whether there is one.
 */
#include "desktop/recent_documents.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "storage/paths.h"

namespace tickwell {
namespace {

class RecordingShell : public RecentDocumentsShell {
 public:
  void add_path(const std::u16string& path) override {
    // Recorded before the throw, so a test can tell a call that failed from one never made.
    paths.push_back(path);
    if (fail) throw std::runtime_error("shell refused");
  }
  std::vector<std::u16string> paths;
  bool fail = false;
};

TEST(AnnounceRecentDocument, OnlyWindowsTellsTheShell) {
  struct Case {
    Platform platform;
    size_t calls;
  };
  const Case cases[] = {{Platform::windows, 1}, {Platform::macos, 0}, {Platform::other, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.platform));
    RecordingShell shell;
    announce_recent_document(c.platform, "/home/a/Tickwells/Plan.tkwl", &shell);
    EXPECT_EQ(c.calls, shell.paths.size());
  }
}

TEST(AnnounceRecentDocument, HandsThePathAsUtf16) {
  RecordingShell shell;
  // "Café 🚀" as UTF-8: é is two bytes, the rocket four (a surrogate pair in UTF-16).
  announce_recent_document(Platform::windows,
                           path_from_text("/d/Caf\xc3\xa9 \xf0\x9f\x9a\x80.tkwl"), &shell);
  ASSERT_EQ(1u, shell.paths.size());
  // In UTF-16 the é is one unit and the rocket two, so a byte-by-byte copy of the UTF-8 would not
  // match.
  EXPECT_EQ(u"/d/Caf\u00e9 \U0001F680.tkwl", shell.paths[0]);
}

TEST(AnnounceRecentDocument, FailuresAndMissingShellAreIgnored) {
  RecordingShell failing;
  failing.fail = true;
  EXPECT_NO_THROW(announce_recent_document(Platform::windows, "/d/a.tkwl", &failing));
  EXPECT_EQ(1u, failing.paths.size());
  // A path that is not valid UTF-8 cannot be converted; that too goes unreported.
  RecordingShell shell;
  // The conversion runs inside the function's try block, so an exception from it is absorbed just
  // like one from the shell.
  EXPECT_NO_THROW(announce_recent_document(Platform::windows, "/d/\xff.tkwl", &shell));
  EXPECT_NO_THROW(announce_recent_document(Platform::windows, "/d/a.tkwl", nullptr));
}

TEST(NativeRecentDocumentsShell, OnlyOnWindows) {
  // Comparing the two conditions checks both directions: a shell on Windows, and null everywhere
  // else.
  EXPECT_EQ(native_platform() == Platform::windows, native_recent_documents_shell() != nullptr);
}

}  // namespace
}  // namespace tickwell
