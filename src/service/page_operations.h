// The one list of the operations the page may ask of the service through the
// script bridge: their names, whether they hand the page the checklist state
// and whether they save. The bridge script's methods are made from it, the
// service answers by it (ChecklistApi::call) and the window asks by it
// whether a failed call left changes unsaved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tickwell {

struct PageOperation {
  // What the page holds after the answer: the tree it holds stays, or it
  // takes the checklist state in the answer (save_changes may then rest on
  // it), or it takes it only when the current checklist changed (deleting
  // another checklist leaves the page's tree alone).
  enum class Hands { nothing, state, state_if_switched };

  std::string_view name;
  Hands hands = Hands::nothing;
  // A save: its failure leaves the page's latest changes off the disk.
  bool saves = false;
};

// Every page operation, in the order the page's documentation lists them.
const std::vector<PageOperation>& page_operations();
// The operation called `name`; nullptr when there is none.
const PageOperation* find_page_operation(std::string_view name);
// The names alone, for the bridge script.
std::vector<std::string> page_operation_names();

}  // namespace tickwell
