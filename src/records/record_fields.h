// The fields of the task and document records, each listed once: the readers
// (task_reader.cc, checklist.cc), the one writer (record_writer.cc), the
// sanitisers, the edits the page sends (task_edits.cc) and the three-way
// merge (checklist_merge.cc) all walk these tables. A new field is a member
// of the record in checklist.h and a row here, in the order it stands in a
// file, and a row in the page's table (ui/js/task_fields.js, which a test
// compares with this one).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "records/checklist.h"
#include "records/json_reader.h"
#include "records/values.h"

namespace tickwell {

// What a field holds, and so how any JSON value is sanitised into it and how
// it is written.
enum class FieldKind {
  fixed,    // no member: always the number `FIXED_VALUE` (the document's version)
  text,     // std::string: a string as it is, anything else its text (coerce_text)
  flag,     // bool: the value's truthiness
  folded,   // bool: a flag, but false while the task has no subtasks
  percent,  // int: an integer clamped to 0..100; 0 for what is not one
  time,     // std::int64_t, epoch ms: an integer, at least 0; 0 for what is not one
  name,     // std::string: a checklist name, normalised (normalize_checklist_name)
  tasks,    // std::vector<Task>: a list of tasks, each read as a task
};

// What the three-way merge does with a field both sides hold.
enum class MergeRule {
  identity,                   // what matches a task across versions (its id): never merged
  changed_side,               // the side that changed it wins; ours when both did
  changed_side_keeping_both,  // the same; when both changed it differently, a
                              // task holding the other side's version follows
  later,                      // the later of the two sides' values
  each_task,                  // a task list, merged task by task (merge_documents)
  fixed,                      // the same on every side
};

inline constexpr int FIXED_VALUE = 1;

// A field of `Record` held in `Member` (std::nullptr_t for a fixed field).
// `content`: part of what a task says, as opposed to how it is shown: a
// change to it is a change in the history, and keeps a task that the other
// side of a merge deleted.
template <FieldKind K, typename Record, typename Member>
struct RecordField {
  static constexpr FieldKind kind = K;
  std::string_view name;
  Member member;
  MergeRule merge;
  bool content;
  detail::QuotedKey quoted;  // the name as it stands in the text, quotes included
};

template <FieldKind K, typename Record, typename T>
consteval RecordField<K, Record, T Record::*> field(std::string_view name, T Record::*member,
                                                    MergeRule merge, bool content = false) {
  return {name, member, merge, content, detail::QuotedKey(name)};
}

template <typename Record>
consteval RecordField<FieldKind::fixed, Record, std::nullptr_t> fixed_field(std::string_view name) {
  return {name, nullptr, MergeRule::fixed, false, detail::QuotedKey(name)};
}

inline constexpr bool CONTENT = true;

// The task record, in the order of a file.
inline constexpr auto TASK_FIELDS = std::tuple{
    field<FieldKind::text>("id", &Task::id, MergeRule::identity),
    field<FieldKind::text>("text", &Task::text, MergeRule::changed_side_keeping_both, CONTENT),
    field<FieldKind::flag>("done", &Task::done, MergeRule::changed_side, CONTENT),
    field<FieldKind::percent>("progress", &Task::progress, MergeRule::changed_side, CONTENT),
    field<FieldKind::time>("created_at", &Task::created_at, MergeRule::changed_side, CONTENT),
    field<FieldKind::folded>("collapsed", &Task::collapsed, MergeRule::changed_side),
    field<FieldKind::tasks>("children", &Task::children, MergeRule::each_task),
};

// The document record, in the order of a file. Its fields are sanitised
// together (sanitize_document_parts): a missing creation time is the present
// one, a missing update time the creation time, and the name falls back to
// an older file's "title" (DOCUMENT_NAME_FALLBACK).
inline constexpr auto DOCUMENT_FIELDS = std::tuple{
    fixed_field<Document>("version"),
    field<FieldKind::name>("name", &Document::name, MergeRule::changed_side),
    field<FieldKind::time>("created_at", &Document::created_at, MergeRule::changed_side),
    field<FieldKind::time>("updated_at", &Document::updated_at, MergeRule::later),
    field<FieldKind::tasks>("tasks", &Document::tasks, MergeRule::each_task),
};
inline constexpr std::string_view DOCUMENT_NAME_FALLBACK = "title";

template <typename Fields>
inline constexpr std::size_t FIELD_COUNT = std::tuple_size_v<std::remove_cvref_t<Fields>>;

// The kind of a field given as `const auto& f`, usable in `if constexpr`.
template <typename Field>
inline constexpr FieldKind KIND = std::remove_cvref_t<Field>::kind;

// Calls visit(field) for each field of a table, in order.
template <typename Fields, typename Visit>
constexpr void for_each_field(const Fields& fields, Visit&& visit) {
  std::apply([&](const auto&... each) { (visit(each), ...); }, fields);
}

// Calls visit(field) for the field at `index` of a table; nothing when there
// is none. Returns whether there was one.
template <typename Fields, typename Visit>
constexpr bool visit_field(const Fields& fields, std::size_t index, Visit&& visit) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ((index == I ? (visit(std::get<I>(fields)), true) : false) || ...);
  }
  (std::make_index_sequence<FIELD_COUNT<Fields>>());
}

// The index of the field named `key` in a table; the table's size when none is.
template <typename Fields>
constexpr std::size_t field_index(const Fields& fields, std::string_view key) {
  std::size_t found = FIELD_COUNT<Fields>;
  std::size_t index = 0;
  for_each_field(fields, [&](const auto& f) {
    if (found == FIELD_COUNT<Fields> && f.name == key) found = index;
    ++index;
  });
  return found;
}

inline int clamp_percent(std::int64_t value) {
  return static_cast<int>(value < 0 ? 0 : value > 100 ? 100 : value);
}
inline std::int64_t clamp_time(std::int64_t value) { return value < 0 ? 0 : value; }

// The index of the field held in `member` in a table; the table's size when
// none is.
template <typename Fields, typename Member>
constexpr std::size_t field_index_of(const Fields& fields, Member member) {
  std::size_t found = FIELD_COUNT<Fields>;
  std::size_t index = 0;
  for_each_field(fields, [&](const auto& f) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(f.member)>, Member>) {
      if (f.member == member) found = index;
    }
    ++index;
  });
  return found;
}

// The field's member of a record.
template <typename Field, typename Record>
constexpr auto& member_of(const Field& f, Record& record) {
  return record.*(f.member);
}

// Sets a task's field from any JSON value as the sanitiser reads it. A folded
// field is set as given: settle_task settles it once the subtasks are known.
// The subtasks are the caller's (their depth is bounded).
template <typename Field, typename Record>
void sanitize_field(const Field& f, Record& record, const Json& value) {
  constexpr FieldKind kind = KIND<Field>;
  if constexpr (kind == FieldKind::text) {
    member_of(f, record) = coerce_text(value);
  } else if constexpr (kind == FieldKind::flag || kind == FieldKind::folded) {
    member_of(f, record) = truthy(&value);
  } else if constexpr (kind == FieldKind::percent) {
    member_of(f, record) = clamp_percent(coerce_int(value).value_or(0));
  } else if constexpr (kind == FieldKind::time) {
    member_of(f, record) = clamp_time(coerce_int(value).value_or(0));
  } else {
    static_assert(kind == FieldKind::text, "read by the record's own sanitiser");
  }
}

// A task holds what the sanitiser gives once its subtasks are known: a
// folded field is false without them.
inline void settle_task(Task& task) {
  for_each_field(TASK_FIELDS, [&](const auto& f) {
    if constexpr (KIND<decltype(f)> == FieldKind::folded) {
      member_of(f, task) = member_of(f, task) && !task.children.empty();
    }
  });
}

// A document holds what the sanitiser gives: it is never updated before it
// was created.
inline void settle_document(Document& document) {
  if (document.updated_at < document.created_at) document.updated_at = document.created_at;
}

// Whether two tasks say the same: their content fields are equal.
inline bool same_task_content(const Task& a, const Task& b) {
  bool same = true;
  for_each_field(TASK_FIELDS, [&](const auto& f) {
    if constexpr (KIND<decltype(f)> != FieldKind::fixed) {
      if (f.content) same = same && member_of(f, a) == member_of(f, b);
    }
  });
  return same;
}

// A document's field values by their place in DOCUMENT_FIELDS (nullptr:
// absent); the task list's place is not read.
using DocumentValues = std::array<const Json*, FIELD_COUNT<decltype(DOCUMENT_FIELDS)>>;
// The sanitised document of these values, `name_fallback` being an older
// file's DOCUMENT_NAME_FALLBACK member: sanitize_document_parts of them.
Document sanitize_document_fields(const DocumentValues& values, const Json* name_fallback,
                                  std::vector<Task> tasks, std::int64_t now);

}  // namespace tickwell
