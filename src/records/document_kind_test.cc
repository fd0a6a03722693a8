// Which texts are checklists this program may write, and why the others are not.
#include "records/document_kind.h"

#include <gtest/gtest.h>

#include "records/checklist.h"

namespace tickwell {
namespace {

// Pins down the verdict and the exact wording of the reason for a table of texts, then checks that
// the program's own output is always accepted. The first test covers lenient readings, other JSON,
// newer versions and broken text. The second formats sample documents for both platforms and
// classifies the result, guarding against a change in the writer that the classifier would refuse.
TEST(DocumentKind, TellsChecklistsFromOtherJson) {
  using K = DocumentKind;
  struct Case {
    const char* text;
    DocumentKind::Kind want;
    const char* reason;
  };
  // Several rows fix which check wins. With "version" true and a "label" task, the reason names
  // the label, so true must pass the version check first. With version 2.0 and the same kind of
  // task, the newer version is reported instead. In the broken row, column 14 is the bracket after
  // the stray comma, counting from 1.
  const Case cases[] = {
      // Checklists as the program writes them, and as older or hand-edited
      // files hold them: members missing, wrong types, "title" for "name".
      {R"({"version": 1, "name": "Trip", "created_at": 1, "updated_at": 2, "tasks": []})",
       K::checklist, ""},
      {R"({"name": "Trip", "tasks": [{"text": "Pack"}]})", K::checklist, ""},
      {R"({"title": "Old", "created_at": "12", "tasks": [{"text": "a", "note": "kept?"}]})",
       K::checklist, ""},
      {R"({"tasks": [{}, 3, "x", null, {"id": 7, "colour": "red"}]})", K::checklist, ""},
      {R"({"tasks": [], "colour": "red"})", K::checklist, ""},
      {R"({"version": "1", "tasks": {}})", K::checklist, ""},
      {R"({"version": null, "name": "x"})", K::checklist, ""},
      {R"({"version": 0.5})", K::checklist, ""},
      {"{}", K::checklist, ""},
      {R"({"name": "Trip", "created_at": 5})", K::checklist, ""},
      // Other JSON.
      {"[1, 2]", K::not_a_checklist, "it holds a JSON array"},
      {"42", K::not_a_checklist, "it holds a JSON number"},
      {R"("text")", K::not_a_checklist, "it holds a JSON string"},
      {"true", K::not_a_checklist, "it holds a JSON boolean"},
      {"null", K::not_a_checklist, "it holds JSON null"},
      {R"({"name": "app", "version": "1.0.0", "scripts": {}})", K::not_a_checklist,
       R"(its "version" is "1.0.0", which no checklist has)"},
      {R"({"name": "app", "private": true, "dependencies": {}})", K::not_a_checklist,
       R"(it holds "private", which no checklist has)"},
      {R"({"tasks": [{"text": "a"}, {"label": "build", "command": "make"}]})", K::not_a_checklist,
       R"(its "tasks" hold "label", which no checklist task has)"},
      {R"({"version": true, "tasks": [{"label": "build"}]})", K::not_a_checklist,
       R"(its "tasks" hold "label", which no checklist task has)"},
      // A newer format, whatever it holds.
      {R"({"version": 2, "name": "Trip", "tasks": [], "labels": ["x"]})", K::newer_version,
       "it is a checklist of format version 2, newer than the version 1 this Tickwell writes"},
      {R"({"version": "3", "items": []})", K::newer_version,
       "it is a checklist of format version 3, newer than the version 1 this Tickwell writes"},
      {R"({"version": 2.0, "tasks": [{"label": "x"}]})", K::newer_version,
       "it is a checklist of format version 2, newer than the version 1 this Tickwell writes"},
      // No record text at all.
      {R"({"tasks": [1,]})", K::unreadable, "it is not valid JSON (line 1, column 14)"},
      {"", K::unreadable, "it is empty"},
  };
  for (const Case& c : cases) {
    // Names the text in a failure, as the rows share the same two checks.
    SCOPED_TRACE(c.text);
    const DocumentKind kind = document_kind(c.text);
    EXPECT_EQ(c.want, kind.kind);
    // The right-hand side is a std::string, so the characters are compared and not the pointers.
    EXPECT_EQ(c.reason, kind.reason);
  }
}

TEST(DocumentKind, EveryDocumentTheProgramWritesIsAChecklist) {
  Task child{"b", "Passport", true, 100, 7, false, {}};
  // The quotes in the text make the writer escape them, and the child gives the reader a nested
  // array to skip over.
  Task parent{"a", "Pack \"bags\"", false, 50, 6, true, {child}};
  // Covers an empty task list and a task left at its defaults, the sparsest forms the writer can
  // be given.
  const Document documents[] = {
      {"Checklist", 0, 0, {}},
      {"Trip", 1700000000000, 1700000360000, {parent, Task{}}},
  };
  for (const Document& document : documents) {
    // Both platform forms of the text must be accepted, since a checklist may be written in
    // either.
    for (Platform platform : {Platform::other, Platform::windows}) {
      const std::string text = format_document(document, platform);
      SCOPED_TRACE(text);
      EXPECT_EQ(DocumentKind::checklist, document_kind(text).kind);
    }
  }
}

}  // namespace
}  // namespace tickwell
