// Conflict copies told apart from checklists with look-alike names.
#include "service/conflict_copy_names.h"

#include <gtest/gtest.h>

namespace tickwell {
namespace {

// Runs each name through conflict_copy_name against one fixed folder list. A row passes only if
// both the checklist and the form match, or, for a nullptr row, if no copy is recognised.
TEST(ConflictCopyName, KnownFormsAndLookAlikes) {
  // A copy is recognised only if what its name leads to is listed here. The sync-conflict entry is
  // needed for the copy of a copy: the last marker is cut off first, that leaves this entry's
  // name, and copy_of then runs on it and reaches Plans.tkwl.
  const std::vector<std::string> folder = {
      "Plans.tkwl",           "Trip.tkwl",       "Q3 plans v1.2.tkwl",
      "Meeting (draft).tkwl", "Notes-2024.tkwl", "Plans.sync-conflict-20240311-174502-7QJ3KXM.tkwl",
  };
  struct Case {
    const char* name;
    const char* checklist;  // nullptr: no conflict copy
    // The default serves the sync-conflict rows; rows with a nullptr checklist never have their
    // form compared.
    ConflictForm form = ConflictForm::sync_conflict;
  };
  // With "Anna Berg (Work)'s", the nearest " (" leaves "Plans (Anna Berg", which is not listed, so
  // the search moves out to "Plans". Likewise "Plans-DESKTOP-4F2K9QA" tries host 4F2K9QA first,
  // finds no Plans-DESKTOP.tkwl, and then takes DESKTOP-4F2K9QA. "Trip-2024" fails because a host
  // needs a capital letter.
  const Case cases[] = {
      {"Plans.sync-conflict-20240311-174502-7QJ3KXM.tkwl", "Plans.tkwl"},
      {"Q3 plans v1.2.sync-conflict-20231201-090000-ABCDEFG.tkwl", "Q3 plans v1.2.tkwl"},
      {"Meeting (draft).sync-conflict-20240101-000001-Z9.tkwl", "Meeting (draft).tkwl"},
      // A copy of a copy goes back to the first checklist.
      {"Plans.sync-conflict-20240311-174502-7QJ3KXM.sync-conflict-20240312-080000-QQQQQQQ.tkwl",
       "Plans.tkwl"},
      {"Plans (conflicted copy 2024-03-11).tkwl", "Plans.tkwl", ConflictForm::conflicted_copy},
      {"Plans (conflicted copy 2024-03-11 174502).tkwl", "Plans.tkwl",
       ConflictForm::conflicted_copy},
      {"Plans (Anna's conflicted copy 2024-03-11).tkwl", "Plans.tkwl",
       ConflictForm::conflicted_copy},
      {"Plans (Anna Berg (Work)'s conflicted copy 2024-03-11).tkwl", "Plans.tkwl",
       ConflictForm::conflicted_copy},
      {"Meeting (draft) (conflicted copy 2024-03-11).tkwl", "Meeting (draft).tkwl",
       ConflictForm::conflicted_copy},
      {"Q3 plans v1.2 (LAPTOP's conflicted copy 2024-03-11).tkwl", "Q3 plans v1.2.tkwl",
       ConflictForm::conflicted_copy},
      {"Plans-DESKTOP-4F2K9QA.tkwl", "Plans.tkwl", ConflictForm::host_name},
      {"Trip-LAPTOP.tkwl", "Trip.tkwl", ConflictForm::host_name},
      {"Notes-2024-MACBOOK.tkwl", "Notes-2024.tkwl", ConflictForm::host_name},

      // Look-alikes.
      {"Plans.tkwl", nullptr},
      {"Plans (copy).tkwl", nullptr},
      {"Plans (conflicted copy 2024-03-11).txt", nullptr},
      {"Plans (conflicted copying).tkwl", nullptr},
      {"Plans (unconflicted copy).tkwl", nullptr},
      {"Plans (conflicted copy 2024-03-11) 2.tkwl", nullptr},
      {"Groceries (conflicted copy 2024-03-11).tkwl", nullptr},  // no Groceries.tkwl
      {"Trip-2024.tkwl", nullptr},
      {"Trip-berlin.tkwl", nullptr},
      {"Trip-New York.tkwl", nullptr},
      {"Trip-.tkwl", nullptr},
      {"Trip--LAPTOP.tkwl", nullptr},
      {"-LAPTOP.tkwl", nullptr},
      {"Notes-2024.tkwl", nullptr},  // no Notes.tkwl: a checklist named for a year
      {"Plans.sync-conflict-2024031-174502-7QJ3KXM.tkwl", nullptr},
      {"Plans.sync-conflict-20240311-174502-.tkwl", nullptr},
      {"Plans.sync-conflict-20240311-174502-7QJ 3KX.tkwl", nullptr},
      {"Plans.sync-conflicts-20240311-174502-7QJ3KXM.tkwl", nullptr},
      {"Holiday.sync-conflict-20240311-174502-7QJ3KXM.tkwl", nullptr},
      {".sync-conflict-20240311-174502-7QJ3KXM.tkwl", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ConflictCopyName> got = conflict_copy_name(Platform::other, c.name, folder);
    if (c.checklist == nullptr) {
      // The streamed name is evaluated only when the expectation fails, which is when got holds a
      // value.
      EXPECT_FALSE(got) << got->checklist;
      continue;
    }
    // Has to be an ASSERT, since the next lines dereference got; a failure here also ends the
    // remaining rows.
    ASSERT_TRUE(got);
    EXPECT_EQ(c.checklist, got->checklist);
    EXPECT_EQ(c.form, got->form);
  }
}

TEST(ConflictCopyName, FileNamesCompareAsThePlatformDoes) {
  const std::vector<std::string> folder = {"Plans.tkwl"};
  // Stem and extension both differ in case from the listed name. The extension is cut off by
  // length and ".tkwl" put back, so the lookup on Windows compares "plans.tkwl" with "Plans.tkwl".
  const char* copy = "plans (conflicted copy 2024-03-11).TKWL";
  const std::optional<ConflictCopyName> on_windows =
      conflict_copy_name(Platform::windows, copy, folder);
  ASSERT_TRUE(on_windows);
  EXPECT_EQ("Plans.tkwl", on_windows->checklist);  // the name as listed
  EXPECT_FALSE(conflict_copy_name(Platform::other, copy, folder));
}

}  // namespace
}  // namespace tickwell
