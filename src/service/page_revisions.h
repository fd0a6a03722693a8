// The one handshake about which tree the page holds. Every tree the service
// hands the page with the checklist state, and the tree a changes-only save
// leaves it holding, gets a revision: a number the page names in its next
// save. A whole-state save names it for the version its state rests on (the
// base the merge takes, which may be older than the file); a changes-only
// save names it for the tree its edits apply to, which must be exactly the
// tree the service holds now. A page given the state without a revision
// (load, open, create), or whose save was taken as it stood, names none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "records/checklist.h"

namespace tickwell {

class PageRevisions {
 public:
  // The page's tree, when it names no revision, rests on `document`: it was
  // handed it, or its save was written as it stood.
  void rest_on(std::shared_ptr<const Document> document);
  // A new revision for `document`, the tree the service now holds, handed to
  // the page with the state; the page may or may not take it. Kept (the last
  // KEPT) as the base of a whole-state save that names it.
  std::int64_t hand_out(std::shared_ptr<const Document> document);
  // A new revision for the tree the service holds after a changes-only save
  // taken as it stood: that tree is the one the page rests on (rest_on), so
  // it is not kept a second time.
  std::int64_t name_held();
  // The base of a whole-state save naming `revision`: the tree handed out
  // with it while still kept, else the one the page rests on.
  std::shared_ptr<const Document> base_for(std::optional<std::int64_t> revision) const;

  // Whether the edits of a changes-only save naming `revision` (none: the
  // page names none) apply to the tree the service holds: the revision the
  // held tree was last named by, or, for none, a page given the held tree
  // or whose save it is.
  bool page_holds_held(std::optional<std::int64_t> revision) const;
  // The page has the held tree without a revision (it was handed it, or its
  // save was written as it stood).
  void page_took_held() { page_holds_held_ = true; }
  // The service holds another tree (read, merged or written): no revision
  // handed out before names it, and the page holds it only once told.
  void held_changed();

 private:
  static constexpr std::size_t KEPT = 16;
  std::shared_ptr<const Document> rests_on_;
  std::deque<std::pair<std::int64_t, std::shared_ptr<const Document>>> handed_out_;
  std::int64_t next_revision_ = 1;
  std::optional<std::int64_t> held_revision_;
  bool page_holds_held_ = false;
};

}  // namespace tickwell
