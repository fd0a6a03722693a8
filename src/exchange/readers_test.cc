// The readers over hand-written files of each form, and over hostile ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "exchange/exchange_test_support.h"
#include "exchange/import_formats.h"
#include "exchange/import_text.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::fixture;
using testing::tree_lines;

// The path helps choose the format and also serves as the source name, so a failure's message
// starts with the fixture's path. The hostile-file test builds its expected prefix from that.
ImportedChecklist read_fixture(const std::string& name) {
  const std::string path = fixture(name);
  const std::string text = read_import_file(path);
  return read_import(import_format_of(path, text), path, text);
}

// The problem a read of `text` fails with; "" when it reads.
std::string read_problem(ImportFormat format, const std::string& text) {
  // With the source named "in", a message from the reader starts with "in:" and the line. An
  // exception other than std::runtime_error is not turned into text and fails the calling test.
  try {
    read_import(format, "in", text);
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  return "";
}

TEST(Readers, HandWrittenFiles) {
  struct Case {
    const char* file;
    const char* title;
    const char* tree;
  };
  // In the expected trees | stands for a line break inside a task's text, and an open parent shows
  // the rounded average of its subtree. Packing has four tasks below it at 100, 0, 0 and 0, hence
  // 25%; Research has three at 100, 40 and 0, and 140 / 3 = 46.67 shows as 47%.
  const Case cases[] = {
      {"checklist.md", "Trip to Lisbon",
       "[ ] Packing (25%)\n"
       "  [x] Passport\n"
       "  [ ] Phone charger\n"
       "    [ ] Adapter under a tab\n"
       "  [ ] Shoes|walking ones,|not the new ones\n"
       "[x] Star item\n"
       "[ ] plus item\n"
       "[ ] Numbered\n"
       "[ ] Other numbered\n"
       "[ ] Plain line\n"
       "[ ] Spaces before the end\n"},
      {"outline.opml", "Q3 & plans",
       "[ ] Research|first note line|second (47%)\n"
       "  [x] Read <the> \"paper\"\n"
       "  [ ] Draft (40%)\n"
       "  [ ] Titled only\n"
       "[ ] Ship\n"
       "  [ ] Release notes\n"
       "[ ] Caf\xC3\xA9 \xE2\x9C\x93\n"},
      {"todo.txt", "",
       "[ ] (A) Call Mom +Family @phone\n"
       "[x] 2026-12-01 2026-11-30 Pay rent +Home due:2026-12-01\n"
       "[ ] 2026-12-02 Buy milk @store\n"
       "[ ] xylophone lessons\n"
       "[x]  two spaces after the x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ImportedChecklist imported = read_fixture(c.file);
    EXPECT_EQ(c.title, imported.title);
    EXPECT_EQ(c.tree, tree_lines(imported.tasks));
  }
}

TEST(Readers, HostileFilesFailNamingFileAndLine) {
  struct Case {
    const char* file;
    const char* where;    // ":line:" after the path
    const char* problem;  // part of the message
  };
  // The opening quotation mark and "body" are separate literals because b is a hexadecimal digit:
  // joined, it would be taken into the \x9C escape.
  const Case cases[] = {
      {"billion_laughs.opml", ":3:", "declares XML entities"},
      {"external_entity.opml", ":3:", "declares XML entities"},
      {"undeclared_entity.opml", ":5:", "nbsp"},
      {"malformed.opml", ":5:",
       "\xE2\x80\x9C"
       "body"},
      {"not_opml.xml", ":2:", "not OPML: its root element is <rss>"},
      {"invalid_utf8.md", ":3:", "not UTF-8 text (byte 0xE9)"},
      {"invalid_utf8.opml", ":4:", "not UTF-8 text (byte 0xFF)"},
      {"invalid_utf8.txt", ":3:", "not UTF-8 text (byte 0xC3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      read_fixture(c.file);
      // ADD_FAILURE records the failure without throwing, so the remaining files are still tried.
      ADD_FAILURE() << "read without a failure";
    } catch (const std::runtime_error& failure) {
      const std::string message = failure.what();
      EXPECT_TRUE(message.starts_with(fixture(c.file) + c.where)) << message;
      EXPECT_NE(std::string::npos, message.find(c.problem)) << message;
      EXPECT_EQ(std::string::npos, message.find("root:")) << "the entity was expanded: " << message;
    }
  }
}

TEST(Readers, DeepNestingStopsAtTheChecklistDepthWithoutRecursion) {
  // 10,000 nested outlines: the XML reader keeps its own stack, and the
  // tree stops at the depth a checklist holds.
  std::string opml = "<opml version=\"2.0\"><body>\n";
  for (int i = 0; i < 10000; ++i) opml += "<outline text=\"x\">\n";
  for (int i = 0; i < 10000; ++i) opml += "</outline>";
  opml += "</body></opml>\n";
  EXPECT_EQ("in:" + std::to_string(MAX_TASK_DEPTH + 2) +
                ": tasks are nested more than 500 levels deep, deeper than a checklist holds",
            read_problem(ImportFormat::opml, opml));

  std::string markdown;
  for (int i = 0; i < 1000; ++i) markdown += std::string(i, ' ') + "- [ ] x\n";
  EXPECT_EQ("in:501: tasks are nested more than 500 levels deep, deeper than a checklist holds",
            read_problem(ImportFormat::markdown, markdown));

  // The deepest a checklist holds reads.
  std::string deepest;
  for (int i = 0; i < MAX_TASK_DEPTH; ++i) deepest += std::string(i, ' ') + "- [x] x\n";
  EXPECT_EQ("", read_problem(ImportFormat::markdown, deepest));
}

TEST(Readers, AFileBeyondTheLimitIsNotRead) {
  testing::TempDir dir;
  const std::filesystem::path huge = dir.path() / "huge.md";
  // resize_file works only on a file that exists, so a small one is written first. The ull suffix
  // keeps 4 << 30 from overflowing a 32-bit int.
  testing::put_file(huge, "- [ ] x\n");
  // A sparse file: its size is there without the disk space.
  std::filesystem::resize_file(huge, 4ull << 30);
  try {
    read_import_file(huge);
    ADD_FAILURE() << "a 4 GiB file was read";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(
        path_text(huge) + ": it is larger than 32 MiB, more than a checklist to import can be",
        std::string(failure.what()));
  }
  // The limit is inclusive: a file of exactly MAX_IMPORT_BYTES is still read, and in full.
  testing::put_file(huge, std::string(MAX_IMPORT_BYTES, 'x'));
  EXPECT_EQ(MAX_IMPORT_BYTES, read_import_file(huge).size());
}

TEST(Readers, FormatByExtensionElseByContent) {
  struct Case {
    const char* file;
    const char* text;
    ImportFormat want;
  };
  const Case cases[] = {
      {"a.OPML", "- [ ] x", ImportFormat::opml},
      {"a.md", "<opml/>", ImportFormat::markdown},
      {"todo.txt", "- [ ] x", ImportFormat::todotxt},
      {"notes", "\xEF\xBB\xBF  <?xml version=\"1.0\"?><opml/>", ImportFormat::opml},
      {"notes", "intro\n  * [x] item", ImportFormat::markdown},
      {"notes", "x done\n(A) call", ImportFormat::todotxt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + c.text);
    EXPECT_EQ(c.want, import_format_of(c.file, c.text));
  }
}

}  // namespace
}  // namespace tickwell
