// The handshake about which tree the page holds: which revision lets a
// changes-only save apply, and what a whole save's merge takes as its base.
#include "service/page_revisions.h"

#include <gtest/gtest.h>

#include <memory>

namespace tickwell {
namespace {

std::shared_ptr<const Document> document(const char* name) {
  auto made = std::make_shared<Document>();
  made->name = name;
  return made;
}

TEST(PageRevisions, ChangesApplyOnlyToTheTreeHeldNow) {
  PageRevisions revisions;
  const auto loaded = document("loaded");
  revisions.rest_on(loaded);
  EXPECT_FALSE(revisions.page_holds_held(std::nullopt)) << "nothing handed yet";
  revisions.page_took_held();
  EXPECT_TRUE(revisions.page_holds_held(std::nullopt));

  const auto merged = document("merged");
  const std::int64_t handed = revisions.hand_out(merged);
  EXPECT_TRUE(revisions.page_holds_held(handed));
  const std::int64_t saved = revisions.name_held();
  EXPECT_NE(handed, saved);
  EXPECT_FALSE(revisions.page_holds_held(handed)) << "an earlier revision is stale";
  EXPECT_TRUE(revisions.page_holds_held(saved));
  EXPECT_FALSE(revisions.page_holds_held(saved + 1)) << "a revision never handed out";

  // Another writer's change is now held: no revision names it, nor does a
  // page that names none, until it is handed the new tree.
  revisions.held_changed();
  EXPECT_FALSE(revisions.page_holds_held(saved));
  EXPECT_FALSE(revisions.page_holds_held(std::nullopt));
}

TEST(PageRevisions, AWholeSaveMergesOverTheTreeItsRevisionNames) {
  PageRevisions revisions;
  const auto loaded = document("loaded");
  revisions.rest_on(loaded);
  const auto refreshed = document("refreshed");
  const std::int64_t handed = revisions.hand_out(refreshed);
  EXPECT_EQ(refreshed, revisions.base_for(handed));
  EXPECT_EQ(loaded, revisions.base_for(std::nullopt));
  EXPECT_EQ(loaded, revisions.base_for(handed + 100));

  // The tree of a changes-only save is the one the page rests on: its
  // revision gives that tree as the base.
  const auto ours = document("ours");
  revisions.rest_on(ours);
  EXPECT_EQ(ours, revisions.base_for(revisions.name_held()));

  // Only the last handed-out trees are kept; an older revision gives the
  // tree the page rests on, never a tree it did not hold.
  for (int i = 0; i < 20; ++i) revisions.hand_out(document("later"));
  EXPECT_EQ(ours, revisions.base_for(handed));
}

}  // namespace
}  // namespace tickwell
