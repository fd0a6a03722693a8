// The handshake about which tree the page holds.
#include "service/page_revisions.h"

namespace tickwell {

void PageRevisions::rest_on(std::shared_ptr<const Document> document) {
  rests_on_ = std::move(document);
}

std::int64_t PageRevisions::hand_out(std::shared_ptr<const Document> document) {
  const std::int64_t revision = next_revision_++;
  handed_out_.emplace_back(revision, std::move(document));
  // With KEPT at 16, the seventeenth tree handed out pushes out the first.
  if (handed_out_.size() > KEPT) handed_out_.pop_front();
  held_revision_ = revision;
  return revision;
}

std::int64_t PageRevisions::name_held() {
  // Counts on from the same number as hand_out, so no revision is given twice.
  held_revision_ = next_revision_++;
  return *held_revision_;
}

std::shared_ptr<const Document> PageRevisions::base_for(
    std::optional<std::int64_t> revision) const {
  if (revision) {
    for (const auto& [kept, document] : handed_out_) {
      if (kept == *revision) return document;
    }
  }
  return rests_on_;
}

bool PageRevisions::page_holds_held(std::optional<std::int64_t> revision) const {
  // After held_changed the optional is empty and equals no named revision.
  return revision ? revision == held_revision_ : page_holds_held_;
}

void PageRevisions::held_changed() {
  // The trees in handed_out_ stay, since a whole-state save may still merge over an older one.
  held_revision_.reset();
  page_holds_held_ = false;
}

}  // namespace tickwell
