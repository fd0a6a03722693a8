// Export and import again: each form that can carry a tree gives back the
// same tree, as the page shows it.
#include <gtest/gtest.h>

#include <string>

#include "exchange/checklist_import.h"
#include "exchange/exchange_test_support.h"
#include "exchange/export_formats.h"
#include "exchange/import_formats.h"
#include "exchange/todotxt_export.h"

namespace tickwell {
namespace {

using testing::task;
using testing::tree_lines;

Document sample() {
  Document d;
  d.name = "Trip & <plans>";
  // The texts hold what a writer must escape or a reader could mistake for its own marks: &,
  // quotes, tags, a leading "[ ]" and a trailing "(5%)". Shoes is at 100 without a tick, which the
  // exports show as done.
  d.tasks = {
      task("Packing", {task("Passport", {}, true), task("Phone charger", {}, false, 40),
                       task("Shoes\nwalking ones\nnot \"new\" ones", {}, false, 100),
                       task("Toiletries",
                            {task("Soap & sponge", {}, true), task("Caf\xC3\xA9 \xE2\x9C\x93")})}),
      task("All done parent", {task("a", {}, true), task("b", {}, true)}),
      task("[ ] looks like a box, 'quoted' <b>tag</b> x"),
      task("Last (5%)", {}, false, 60),
  };
  return d;
}

// Built from the inside out: the leaf is wrapped depth - 1 times, so chain(3) is level 1 > level 2
// > leaf. The ticked leaf makes every parent above it count as done.
Document chain(int depth) {
  Document d;
  d.name = "Deep";
  Task leaf = task("leaf", {}, true);
  for (int i = 1; i < depth; ++i) leaf = task("level " + std::to_string(depth - i), {leaf});
  d.tasks.push_back(leaf);
  return d;
}

TEST(RoundTrip, MarkdownAndOpmlGiveBackTheTree) {
  const struct {
    ExportFormat out;
    ImportFormat in;
  } forms[] = {{ExportFormat::markdown, ImportFormat::markdown},
               {ExportFormat::opml, ImportFormat::opml}};
  for (const Document& original : {sample(), chain(MAX_TASK_DEPTH)}) {
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(EXPORT_FORMAT_NAMES[static_cast<int>(form.out)]) + " " +
                   original.name);
      const std::string text = export_document(form.out, original);
      ImportedChecklist back = read_import(form.in, "export", text);
      settle_imported_tasks(back.tasks, 5);
      EXPECT_EQ(original.name, back.title);
      // The rendered lines are compared, not the Task records, so a field that tree_lines does not
      // print is not covered here.
      EXPECT_EQ(tree_lines(original.tasks), tree_lines(back.tasks)) << text;
    }
  }
}

TEST(RoundTrip, TodotxtGivesBackTextsAndTicks) {
  Document flat;
  flat.name = "Flat";
  flat.tasks = {task("(A) call +Family @phone due:2026-12-01", {}, true), task("buy milk"),
                task("Caf\xC3\xA9 50%", {}, false, 100)};
  ImportedChecklist back =
      read_import(ImportFormat::todotxt, "export", export_document(ExportFormat::todotxt, flat));
  settle_imported_tasks(back.tasks, 5);
  EXPECT_EQ(tree_lines(flat.tasks), tree_lines(back.tasks));
}

TEST(TodotxtExport, ParentsBecomeProjectTagsOnOneLine) {
  Document d;
  d.name = "Trip";
  // Only Shoes is ticked, but a parent is done when all its subtasks are, so all three lines start
  // with "x ". The double blank stays in the task's own text and becomes a single _ in the tag.
  // The blank parent gives an empty line and no tag for its subtask.
  d.tasks = {
      task("Trip to  Lisbon\nnotes", {task("Pack", {task("Shoes\n  walking ones", {}, true)})}),
      task(" \n", {task("under a blank parent")})};
  EXPECT_EQ(
      "x Trip to  Lisbon notes\n"
      "x Pack +Trip_to_Lisbon\n"
      "x Shoes walking ones +Trip_to_Lisbon +Pack\n"
      "\n"
      "under a blank parent\n",
      export_document(ExportFormat::todotxt, d));
  EXPECT_EQ("+a_b+c", project_tag("  a \t b+c  \nrest"));
}

TEST(HtmlExport, PrintablePageWithoutScripts) {
  const std::string html = export_document(ExportFormat::html, sample());
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
  EXPECT_EQ(std::string::npos, html.find("<script"));
  EXPECT_NE(std::string::npos, html.find("default-src 'none'"));
  EXPECT_NE(std::string::npos, html.find("<title>Trip &amp; &lt;plans&gt;</title>"));
  // Done are Passport, Shoes, Soap, a, b and their parent. Open parents add their roll-up:
  // Toiletries 100 / 2 = 50, Packing 390 / 6 = 65. The top-level subtrees then sum to 455 + 300 +
  // 0 + 60 = 815, and 815 / 12 = 67.9 rounds to 68.
  EXPECT_NE(std::string::npos, html.find("<p class=\"summary\">6 of 12 done, 68%</p>"));
  // The notes, the lines after the first, in their own quieter block.
  EXPECT_NE(std::string::npos,
            html.find("<li class=\"done\"><div class=\"line\"><span class=\"box\">\xE2\x9C\x93"
                      "</span><span class=\"text\">Shoes</span></div><div class=\"note\">walking "
                      "ones\nnot &quot;new&quot; ones</div></li>"));
  EXPECT_NE(std::string::npos, html.find("<span class=\"text\">Phone charger</span><span "
                                         "class=\"progress\">40%</span>"));
  EXPECT_NE(std::string::npos, html.find("&#39;quoted&#39; &lt;b&gt;tag&lt;/b&gt;"));
  // Every list and item opened is closed.
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = html.find(what); at != std::string::npos; at = html.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("<ul>"), count("</ul>"));
  // The opening tag is counted without its > because an item may carry a class. A <link element
  // would match as well and upset the count.
  EXPECT_EQ(count("<li"), count("</li>"));
}

}  // namespace
}  // namespace tickwell
