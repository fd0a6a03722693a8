// Typed readers of task trees and checklist documents: the hot path of
// opening a checklist and of saving the page's state.
#include "records/task_reader.h"

#include <array>
#include <optional>

#include "records/clock.h"
#include "records/record_fields.h"
#include "records/values.h"

namespace tickwell {

static_assert(detail::MAX_RECORD_NESTING == 2 * MAX_TASK_DEPTH + 2,
              "a file holding the deepest task tree must be readable, and no deeper one");

namespace detail {

namespace {

bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9') || c == 'N' || c == 'I'; }

void read_text_field(JsonReader& reader, std::string& out) {
  if (reader.peek() == '"') {
    out.assign(reader.read_string());
  } else {
    out = coerce_text(reader.parse_value());
  }
}

bool read_truthy_field(JsonReader& reader) {
  switch (reader.peek()) {
    case 't':
    case 'f':
      return reader.read_bool();
    case '"':
      return !reader.read_string().empty();
    default: {
      const Json value = reader.parse_value();
      return truthy(&value);
    }
  }
}

std::optional<std::int64_t> read_int_field(JsonReader& reader) {
  const char c = reader.peek();
  if (starts_number(c)) {
    const JsonNumber number = reader.read_number();
    if (number.is_integer) return number.integer;
    return coerce_int(Json(number.floating));
  }
  return coerce_int(reader.parse_value());
}

void read_task(JsonReader& reader, Task& task, int depth);

void read_children(JsonReader& reader, std::vector<Task>& children, int depth) {
  children.clear();
  // Children of a task at the depth limit are dropped, as the sanitiser does.
  if (reader.peek() != '[' || depth >= MAX_TASK_DEPTH) {
    reader.skip_value();
    return;
  }
  if (!reader.enter_array()) return;
  // Room for the usual few children (and many top-level tasks) at once.
  children.reserve(depth == 0 ? 256 : 4);
  do {
    Task& child = children.emplace_back();
    if (reader.peek() == '{') {
      read_task(reader, child, depth + 1);
    } else {
      reader.skip_value();  // a blank task in its place
    }
  } while (reader.more_elements());
}

constexpr std::size_t TASK_FIELD_COUNT = FIELD_COUNT<decltype(TASK_FIELDS)>;

// The keys in the order the writer gives them, as they stand in the text.
constexpr std::array<QuotedKey, TASK_FIELD_COUNT> QUOTED_TASK_KEYS = std::apply(
    [](const auto&... f) { return std::array<QuotedKey, TASK_FIELD_COUNT>{f.quoted...}; },
    TASK_FIELDS);

template <typename Field>
void read_task_member(JsonReader& reader, const Field& f, Task& task, int depth) {
  constexpr FieldKind kind = KIND<Field>;
  auto& value = member_of(f, task);
  if constexpr (kind == FieldKind::text) {
    read_text_field(reader, value);
  } else if constexpr (kind == FieldKind::flag || kind == FieldKind::folded) {
    value = read_truthy_field(reader);
  } else if constexpr (kind == FieldKind::percent) {
    value = clamp_percent(read_int_field(reader).value_or(0));
  } else if constexpr (kind == FieldKind::time) {
    value = clamp_time(read_int_field(reader).value_or(0));
  } else {
    static_assert(kind == FieldKind::tasks);
    read_children(reader, value, depth);
  }
}

void read_task(JsonReader& reader, Task& task, int depth) {
  if (reader.enter_object()) {
    // Files and the page give the keys in the writer's order: the expected
    // key is tried first, byte for byte, before a key is read and looked up.
    std::size_t expected = 0;
    do {
      std::size_t field;
      if (expected < TASK_FIELD_COUNT && reader.match_key(QUOTED_TASK_KEYS[expected])) {
        field = expected;
      } else {
        field = field_index(TASK_FIELDS, reader.read_key());
      }
      expected = field + 1;
      if (!visit_field(TASK_FIELDS, field,
                       [&](const auto& f) { read_task_member(reader, f, task, depth); })) {
        reader.skip_value();
      }
    } while (reader.more_members());
  }
  settle_task(task);
}

}  // namespace

void read_task_list(JsonReader& reader, std::vector<Task>& tasks) {
  // The top-level list behaves as the children of a task at depth 0.
  read_children(reader, tasks, 0);
}

}  // namespace detail

std::optional<Document> parse_document_text(std::string_view text, std::int64_t now) {
  try {
    detail::JsonReader reader(text);
    std::array<std::optional<Json>, FIELD_COUNT<decltype(DOCUMENT_FIELDS)>> values;
    std::optional<Json> name_fallback;
    std::vector<Task> tasks;
    if (reader.peek() == '{') {
      if (reader.enter_object()) {
        do {
          const std::string_view key = reader.read_key();
          const std::size_t index = field_index(DOCUMENT_FIELDS, key);
          const bool known = visit_field(DOCUMENT_FIELDS, index, [&](const auto& f) {
            constexpr FieldKind kind = KIND<decltype(f)>;
            if constexpr (kind == FieldKind::tasks) {
              detail::read_task_list(reader, tasks);
            } else if constexpr (kind == FieldKind::fixed) {
              reader.skip_value();
            } else {
              values[index] = reader.parse_value();
            }
          });
          if (known) continue;
          if (key == DOCUMENT_NAME_FALLBACK) {
            name_fallback = reader.parse_value();
          } else {
            reader.skip_value();
          }
        } while (reader.more_members());
      }
    } else {
      reader.skip_value();
    }
    reader.finish();
    DocumentValues given{};
    for (std::size_t i = 0; i < values.size(); ++i) given[i] = values[i] ? &*values[i] : nullptr;
    return sanitize_document_fields(given, name_fallback ? &*name_fallback : nullptr,
                                    std::move(tasks), now);
  } catch (const detail::ParseFailure&) {
    return std::nullopt;
  }
}

std::optional<Document> parse_document_text(std::string_view text) {
  return parse_document_text(text, now_ms());
}

}  // namespace tickwell
