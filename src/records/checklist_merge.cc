// The three-way merge of checklists over task trees matched by id.
#include "records/checklist_merge.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "records/record_fields.h"

namespace tickwell {

namespace {

constexpr int NONE = -1;
const std::vector<int> NO_ITEMS;

int count_tasks(const std::vector<Task>& tasks) {
  int count = static_cast<int>(tasks.size());
  for (const Task& task : tasks) count += count_tasks(task.children);
  return count;
}

// One version of the tree, flattened in pre-order. A task's children follow
// it: the first at its index + 1, each next one after the previous one's
// subtree. Keys are found through an open-addressing table of node indices:
// a merge looks up every task of three trees, and a node-based map would
// spend most of the merge allocating.
class Flat {
 public:
  struct Node {
    std::string_view key;  // the id; for a repeated id, the id with its occurrence
    const Task* task = nullptr;
    int parent = NONE;  // node index
    int size = 1;       // nodes in the subtree, itself included
    int position = 0;   // among its siblings
    int merged = NONE;  // the merged task it became
  };

  explicit Flat(const std::vector<Task>& tasks) {
    const int count = count_tasks(tasks);
    nodes.reserve(count);
    std::size_t capacity = 16;
    while (capacity < 2 * static_cast<std::size_t>(count)) capacity *= 2;
    slots_.assign(capacity, NONE);
    add(tasks, NONE);
  }

  int find(std::string_view key) const {
    for (std::size_t slot = first_slot(key);; slot = (slot + 1) & (slots_.size() - 1)) {
      const int node = slots_[slot];
      if (node == NONE || nodes[node].key == key) return node;
    }
  }
  const std::string_view* parent_key(int node) const {
    const int parent = nodes[node].parent;
    return parent == NONE ? nullptr : &nodes[parent].key;
  }
  // Calls visit(child) for the children of `node` (NONE: the top level), in order.
  template <typename Visit>
  void for_children(int node, Visit visit) const {
    const int end = node == NONE ? static_cast<int>(nodes.size()) : node + nodes[node].size;
    for (int child = node + 1; child < end; child += nodes[child].size) visit(child);
  }
  // Calls visit(parent) for the top level (NONE) and every task with children.
  template <typename Visit>
  void for_containers(Visit visit) const {
    visit(NONE);
    for (int node = 0; node < static_cast<int>(nodes.size()); ++node) {
      if (nodes[node].size > 1) visit(node);
    }
  }

  std::vector<Node> nodes;

 private:
  std::size_t first_slot(std::string_view key) const {
    return std::hash<std::string_view>()(key) & (slots_.size() - 1);
  }

  void add(const std::vector<Task>& tasks, int parent) {
    int position = 0;
    for (const Task& task : tasks) {
      const int node = static_cast<int>(nodes.size());
      nodes.push_back(Node{{}, &task, parent, 1, position++, NONE});
      nodes[node].key = insert(task.id, node);
      add(task.children, node);
      nodes[node].size = static_cast<int>(nodes.size()) - node;
    }
  }

  // Files `node` under `id`, or under the id with a count when the id is taken.
  std::string_view insert(std::string_view id, int node) {
    std::string_view key = id;
    for (int occurrence = 1;; ++occurrence) {
      std::size_t slot = first_slot(key);
      while (slots_[slot] != NONE && nodes[slots_[slot]].key != key) {
        slot = (slot + 1) & (slots_.size() - 1);
      }
      if (slots_[slot] == NONE) {
        slots_[slot] = node;
        return key;
      }
      key = repeated_keys_.emplace_back(std::string(id) + '\x1f' + std::to_string(occurrence));
    }
  }

  std::vector<int> slots_;
  std::deque<std::string> repeated_keys_;  // stable addresses for the views
};

bool same_key(const std::string_view* a, const std::string_view* b) {
  return a == nullptr || b == nullptr ? a == b : *a == *b;
}

// Which elements of `sequence` lie outside one longest increasing
// subsequence: those that moved, when the sequence is the old positions of
// siblings in their new order.
std::vector<bool> outside_longest_increasing(const std::vector<int>& sequence) {
  std::vector<int> tails;  // index in `sequence` of the smallest tail per length
  std::vector<int> previous(sequence.size(), NONE);
  for (int i = 0; i < static_cast<int>(sequence.size()); ++i) {
    auto at = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                               [&](int index, int value) { return sequence[index] < value; });
    if (at != tails.begin()) previous[i] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(i);
    } else {
      *at = i;
    }
  }
  std::vector<bool> outside(sequence.size(), true);
  for (int i = tails.empty() ? NONE : tails.back(); i != NONE; i = previous[i]) outside[i] = false;
  return outside;
}

// Copies every field of a task but its subtasks.
void copy_own_fields(const Task& from, Task& to) {
  for_each_field(TASK_FIELDS, [&](const auto& f) {
    if constexpr (KIND<decltype(f)> != FieldKind::tasks) member_of(f, to) = member_of(f, from);
  });
}

class Merge {
 public:
  // Takes ours' tasks over: untouched subtrees move into the result whole.
  Merge(const std::vector<Task>& base, const std::vector<Task>& theirs, std::vector<Task> ours)
      : ours_tasks_(std::move(ours)), base_(base), theirs_(theirs), ours_(ours_tasks_) {}

  MergeResult run() {
    match();
    reordered_ours_ = reordered(ours_);
    reordered_theirs_ = reordered(theirs_);
    choose_parents();
    break_cycles();
    decide_survivors();
    order_children();
    find_untouched();
    MergeResult result;
    result.document.tasks = build_children(NONE);
    result.text_conflicts = conflicts_;
    return result;
  }

 private:
  struct Item {
    int base = NONE, theirs = NONE, ours = NONE;  // node per version
    int parent = NONE;                            // merged parent item
    bool parent_from_theirs = false;
    bool order_from_theirs = false;
    bool survives = true;
    bool untouched = false;  // the merged subtree is ours' subtree as it stands
  };

  // One item per task of ours (item i is ours' node i), then one per task
  // that only theirs has.
  void match() {
    items_.resize(ours_.nodes.size());
    for (int i = 0; i < static_cast<int>(ours_.nodes.size()); ++i) {
      items_[i].ours = i;
      items_[i].base = base_.find(ours_.nodes[i].key);
    }
    for (int t = 0; t < static_cast<int>(theirs_.nodes.size()); ++t) {
      const std::string_view key = theirs_.nodes[t].key;
      int item = ours_.find(key);
      if (item == NONE) {
        item = static_cast<int>(items_.size());
        items_.emplace_back();
        items_[item].base = base_.find(key);
      }
      items_[item].theirs = t;
      theirs_.nodes[t].merged = item;
    }
  }

  int merged_of(const Flat& side, int node) const {
    return &side == &ours_ ? node : theirs_.nodes[node].merged;
  }

  // Per node of `side`: whether it changed place among siblings it shares
  // with the base (a move to another parent is not counted here).
  std::vector<bool> reordered(const Flat& side) const {
    std::vector<bool> result(side.nodes.size(), false);
    std::vector<int> nodes;
    std::vector<int> old_positions;
    side.for_containers([&](int parent) {
      nodes.clear();
      old_positions.clear();
      const std::string_view* parent_key = parent == NONE ? nullptr : &side.nodes[parent].key;
      bool increasing = true;
      side.for_children(parent, [&](int child) {
        const int base = items_[merged_of(side, child)].base;
        if (base == NONE || !same_key(base_.parent_key(base), parent_key)) return;
        const int position = base_.nodes[base].position;
        if (!old_positions.empty() && position < old_positions.back()) increasing = false;
        nodes.push_back(child);
        old_positions.push_back(position);
      });
      if (increasing) return;
      const std::vector<bool> moved = outside_longest_increasing(old_positions);
      for (std::size_t i = 0; i < nodes.size(); ++i) result[nodes[i]] = moved[i];
    });
    return result;
  }

  bool moved_to_other_parent(const Flat& side, int node, int base) const {
    return node != NONE && base != NONE && !same_key(side.parent_key(node), base_.parent_key(base));
  }

  int ours_parent(const Item& item) const { return ours_.nodes[item.ours].parent; }
  int theirs_parent(const Item& item) const {
    const int parent = theirs_.nodes[item.theirs].parent;
    return parent == NONE ? NONE : theirs_.nodes[parent].merged;
  }

  // The parent follows the side that moved the task; ours when both or neither did.
  void choose_parents() {
    for (Item& item : items_) {
      const bool ours_moved = moved_to_other_parent(ours_, item.ours, item.base);
      const bool theirs_moved = moved_to_other_parent(theirs_, item.theirs, item.base);
      item.parent_from_theirs = item.ours == NONE || (theirs_moved && !ours_moved);
      item.parent = item.parent_from_theirs ? theirs_parent(item) : ours_parent(item);
    }
  }

  // Moves on both sides can make a task its own ancestor (ours puts A under
  // B, theirs B under A). Each cycle holds a task placed by theirs that ours
  // has too; it goes back where ours has it.
  void break_cycles() {
    for (bool changed = true; changed;) {
      changed = false;
      std::vector<char> state(items_.size(), 0);  // 1: on the walk, 2: done
      std::vector<int> walk;
      for (int start = 0; start < static_cast<int>(items_.size()); ++start) {
        walk.clear();
        int at = start;
        while (at != NONE && state[at] == 0) {
          state[at] = 1;
          walk.push_back(at);
          at = items_[at].parent;
        }
        if (at != NONE && state[at] == 1) {
          auto cycle = std::find(walk.begin(), walk.end(), at);
          bool broken = false;
          for (auto it = cycle; it != walk.end(); ++it) {
            Item& item = items_[*it];
            if (item.parent_from_theirs && item.ours != NONE) {
              item.parent_from_theirs = false;
              item.parent = ours_parent(item);
              broken = true;
            }
          }
          if (!broken) items_[at].parent = NONE;  // cannot happen with two trees; stay safe
          changed = true;
        }
        for (int node : walk) state[node] = 2;
      }
    }
  }

  // A task one side deleted survives when the other side changed it or
  // moved it to another parent, or when a surviving task lies under it.
  void decide_survivors() {
    for (Item& item : items_) {
      if (item.base == NONE || (item.ours != NONE && item.theirs != NONE)) continue;
      const Flat& kept_by = item.ours != NONE ? ours_ : theirs_;
      const int node = item.ours != NONE ? item.ours : item.theirs;
      item.survives = !same_task_content(*kept_by.nodes[node].task, *base_.nodes[item.base].task) ||
                      moved_to_other_parent(kept_by, node, item.base);
    }
    for (const Item& item : items_) {
      if (!item.survives) continue;
      for (int up = item.parent; up != NONE && !items_[up].survives; up = items_[up].parent) {
        items_[up].survives = true;
      }
    }
  }

  static bool added_by_ours_only(const Item& item) {
    return item.base == NONE && item.theirs == NONE;
  }

  bool placed_by(const Flat& side, int node, int base, const std::vector<bool>& reordered) const {
    return node != NONE && (reordered[node] || moved_to_other_parent(side, node, base));
  }

  // Whether the task belongs among `parent`'s children in ours' order.
  bool in_ours_order(int item, int parent) const {
    const Item& it = items_[item];
    return it.survives && !it.order_from_theirs && it.parent == parent;
  }

  // Siblings keep ours' order; a task whose place theirs chose goes after the
  // sibling that precedes it in theirs (first when none does), and after the
  // tasks ours added at the same place. Only the lists that differ from ours'
  // order are kept, in `reordered_children_`.
  void order_children() {
    for (Item& item : items_) {
      if (!item.survives) continue;
      const bool in_ours_here = item.ours != NONE && ours_parent(item) == item.parent;
      const bool in_theirs_here = item.theirs != NONE && theirs_parent(item) == item.parent;
      item.order_from_theirs =
          !in_ours_here || (in_theirs_here && item.base != NONE &&
                            placed_by(theirs_, item.theirs, item.base, reordered_theirs_) &&
                            !placed_by(ours_, item.ours, item.base, reordered_ours_));
    }
    std::vector<int> ahead;
    std::unordered_map<int, std::vector<int>> after;  // placed after an item of ours
    theirs_.for_containers([&](int parent_node) {
      const int parent = parent_node == NONE ? NONE : theirs_.nodes[parent_node].merged;
      ahead.clear();
      after.clear();
      int anchor = NONE;
      theirs_.for_children(parent_node, [&](int child) {
        const int i = theirs_.nodes[child].merged;
        const Item& item = items_[i];
        if (!item.survives || item.parent != parent) return;
        if (!item.order_from_theirs) {
          anchor = i;
        } else if (anchor == NONE) {
          ahead.push_back(i);
        } else {
          after[anchor].push_back(i);
        }
      });
      if (ahead.empty() && after.empty()) return;
      std::vector<int>& merged = reordered_children_[parent];
      const std::vector<int>* waiting = &ahead;
      const int ours_parent_node = parent == NONE || items_[parent].ours != NONE ? parent : NO_NODE;
      auto place = [&](int i) {
        if (!waiting->empty() && !added_by_ours_only(items_[i])) {
          merged.insert(merged.end(), waiting->begin(), waiting->end());
          waiting = &NO_ITEMS;
        }
        merged.push_back(i);
        auto placed = after.find(i);
        if (placed != after.end()) {
          merged.insert(merged.end(), waiting->begin(), waiting->end());
          waiting = &placed->second;
        }
      };
      if (ours_parent_node != NO_NODE) {
        ours_.for_children(ours_parent_node, [&](int child) {
          if (in_ours_order(child, parent)) place(child);
        });
      }
      merged.insert(merged.end(), waiting->begin(), waiting->end());
    });
  }

  // An item of ours whose merged subtree is ours' as it stands: the same
  // fields, the same children in the same order, each of them untouched too.
  void find_untouched() {
    for (int i = static_cast<int>(ours_.nodes.size()) - 1; i >= 0; --i) {
      Item& item = items_[i];
      bool untouched =
          item.survives && own_fields_untouched(item) && !reordered_children_.contains(i);
      ours_.for_children(i, [&](int child) {
        untouched = untouched && items_[child].untouched && in_ours_order(child, i);
      });
      item.untouched = untouched;
    }
  }

  bool own_fields_untouched(const Item& item) const {
    if (item.theirs == NONE || item.base == NONE) return item.theirs == NONE;
    const Task& ours = *ours_.nodes[item.ours].task;
    const Task& theirs = *theirs_.nodes[item.theirs].task;
    const Task& base = *base_.nodes[item.base].task;
    bool untouched = true;
    for_each_field(TASK_FIELDS, [&](const auto& f) {
      if constexpr (KIND<decltype(f)> != FieldKind::tasks) {
        if (f.merge == MergeRule::identity) return;
        const auto& o = member_of(f, ours);
        const auto& t = member_of(f, theirs);
        const auto& b = member_of(f, base);
        // Ours is kept when theirs did not change it or ours did; both
        // changing it differently adds the other version beside it.
        untouched = untouched && (t == b || o != b);
        if (f.merge == MergeRule::changed_side_keeping_both) {
          untouched = untouched && !(o != t && t != b);
        }
      }
    });
    return untouched;
  }

  std::vector<Task> build_children(int parent) {
    std::vector<Task> tasks;
    auto add = [&](int i) {
      std::optional<Task> copy = other_version(i);
      tasks.push_back(build(i));
      if (copy) tasks.push_back(std::move(*copy));
    };
    auto reordered = reordered_children_.find(parent);
    if (reordered != reordered_children_.end()) {
      tasks.reserve(reordered->second.size());
      for (int i : reordered->second) add(i);
    } else if (parent == NONE || items_[parent].ours != NONE) {
      ours_.for_children(parent, [&](int child) {
        if (in_ours_order(child, parent)) add(child);
      });
    }
    return tasks;
  }

  // The merged task `i` with its subtree.
  Task build(int i) {
    const Item& item = items_[i];
    if (item.untouched) {
      // ours_tasks_ is this merge's own, so its subtree can move: nothing
      // reads it again.
      return std::move(const_cast<Task&>(*ours_.nodes[i].task));
    }
    const Task* ours = item.ours != NONE ? ours_.nodes[item.ours].task : nullptr;
    const Task* theirs = item.theirs != NONE ? theirs_.nodes[item.theirs].task : nullptr;
    const Task* base = item.base != NONE ? base_.nodes[item.base].task : nullptr;
    Task task;
    if (ours == nullptr || theirs == nullptr) {
      copy_own_fields(ours != nullptr ? *ours : *theirs, task);
    } else {
      for_each_field(TASK_FIELDS, [&](const auto& f) {
        if constexpr (KIND<decltype(f)> != FieldKind::tasks) {
          member_of(f, task) = f.merge != MergeRule::identity && base != nullptr &&
                                       member_of(f, *ours) == member_of(f, *base)
                                   ? member_of(f, *theirs)
                                   : member_of(f, *ours);
        }
      });
    }
    task.children = build_children(i);
    settle_task(task);
    return task;
  }

  // The marked task that keeps theirs' version of what both sides changed
  // differently (the text): a task of its own, right after ours.
  std::optional<Task> other_version(int i) {
    const Item& item = items_[i];
    if (item.ours == NONE || item.theirs == NONE) return std::nullopt;
    const Task& ours = *ours_.nodes[item.ours].task;
    const Task& theirs = *theirs_.nodes[item.theirs].task;
    const Task* base = item.base != NONE ? base_.nodes[item.base].task : nullptr;
    bool conflict = false;
    for_each_field(TASK_FIELDS, [&](const auto& f) {
      if constexpr (KIND<decltype(f)> != FieldKind::tasks) {
        if (f.merge != MergeRule::changed_side_keeping_both) return;
        const auto& o = member_of(f, ours);
        const auto& t = member_of(f, theirs);
        conflict =
            conflict ||
            (o != t && (base == nullptr || (o != member_of(f, *base) && t != member_of(f, *base))));
      }
    });
    if (!conflict) return std::nullopt;
    ++conflicts_;
    Task task;
    copy_own_fields(theirs, task);
    for_each_field(TASK_FIELDS, [&](const auto& f) {
      if constexpr (KIND<decltype(f)> == FieldKind::text) {
        if (f.merge == MergeRule::identity) member_of(f, task) = fresh_id(member_of(f, ours));
        if (f.merge == MergeRule::changed_side_keeping_both) {
          member_of(f, task) = OTHER_VERSION_MARK + member_of(f, theirs);
        }
      }
    });
    settle_task(task);
    return task;
  }

  std::string fresh_id(const std::string& id) {
    std::string candidate = id + "-elsewhere";
    for (int n = 2; taken(candidate); ++n) candidate = id + "-elsewhere-" + std::to_string(n);
    made_ids_.insert(candidate);
    return candidate;
  }
  bool taken(const std::string& id) const {
    return ours_.find(id) != NONE || theirs_.find(id) != NONE || base_.find(id) != NONE ||
           made_ids_.contains(id);
  }

  static constexpr int NO_NODE = -2;

  std::vector<Task> ours_tasks_;
  Flat base_;
  Flat theirs_;
  Flat ours_;
  std::vector<Item> items_;
  std::vector<bool> reordered_ours_;
  std::vector<bool> reordered_theirs_;
  // Children lists that differ from ours' order, by parent item (NONE: the top level).
  std::unordered_map<int, std::vector<int>> reordered_children_;
  std::unordered_set<std::string> made_ids_;
  int conflicts_ = 0;
};

}  // namespace

MergeResult merge_documents(const Document& base, const Document& theirs, Document ours) {
  MergeResult result;
  Document& merged = result.document;
  for_each_field(DOCUMENT_FIELDS, [&](const auto& f) {
    if constexpr (KIND<decltype(f)> == FieldKind::tasks) {
      const auto& base_tasks = member_of(f, base);
      const auto& theirs_tasks = member_of(f, theirs);
      auto& ours_tasks = member_of(f, ours);
      if (theirs_tasks == base_tasks) {
        member_of(f, merged) = std::move(ours_tasks);
      } else if (ours_tasks == base_tasks) {
        member_of(f, merged) = theirs_tasks;
      } else {
        MergeResult tasks = Merge(base_tasks, theirs_tasks, std::move(ours_tasks)).run();
        member_of(f, merged) = std::move(tasks.document.tasks);
        result.text_conflicts = tasks.text_conflicts;
      }
    } else if constexpr (KIND<decltype(f)> != FieldKind::fixed) {
      const auto& b = member_of(f, base);
      const auto& t = member_of(f, theirs);
      const auto& o = member_of(f, ours);
      if (f.merge == MergeRule::later) {
        member_of(f, merged) = std::max(t, o);
      } else {
        member_of(f, merged) = o == b ? t : o;
      }
    }
  });
  settle_document(merged);
  return result;
}

}  // namespace tickwell
