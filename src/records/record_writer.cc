// The one record writer: each record's fields in its table's order, the
// layout (indented or compact) a compile-time choice, so that both forms
// write straight into the buffer as the hot path of every save needs.
#include "records/record_writer.h"

#include <cstring>

#include "records/record_fields.h"

namespace tickwell::detail {

namespace {

// Line breaks with indentation, cut from one prepared text.
class LineStarts {
 public:
  explicit LineStarts(std::string_view newline) : newline_(newline.size()), text_(newline) {
    text_.append(2 * (2 * MAX_TASK_DEPTH + 4), ' ');
  }
  // Bytes of the line start at an indentation level.
  std::size_t size(std::size_t level) const { return newline_ + 2 * level; }
  char* write(char* out, std::size_t level) const {
    const std::size_t length = size(level);
    if (length <= text_.size()) {
      std::memcpy(out, text_.data(), length);
    } else {  // a tree deeper than any sanitised one
      std::memcpy(out, text_.data(), newline_);
      std::memset(out + newline_, ' ', 2 * level);
    }
    return out + length;
  }

 private:
  std::size_t newline_;
  std::string text_;
};

// The record file's layout: a member per line, "key": value, ASCII only.
struct Indented {
  static constexpr std::size_t KEY_GAP = 1;  // the space after the colon
  // A rough size of a task's text beside its strings, at a depth.
  static std::size_t task_estimate(std::size_t depth) { return 150 + 18 * depth; }
  std::size_t line_size(std::size_t level) const { return starts.size(level); }
  char* line(char* out, std::size_t level) const { return starts.write(out, level); }
  static char* string(char* out, std::string_view text) { return write_ascii_string(out, text); }
  const LineStarts& starts;
};

// The page's layout: no white space, UTF-8 kept.
struct Compact {
  static constexpr std::size_t KEY_GAP = 0;
  static std::size_t task_estimate(std::size_t) { return 100; }
  std::size_t line_size(std::size_t) const { return 0; }
  char* line(char* out, std::size_t) const { return out; }
  static char* string(char* out, std::string_view text) { return write_compact_string(out, text); }
};

template <std::size_t N>
char* put(char* out, const char (&literal)[N]) {
  std::memcpy(out, literal, N - 1);
  return out + N - 1;
}

template <typename Field>
char* put_key(char* out, const Field& f, std::size_t gap) {
  const std::string_view key = f.quoted.text();
  std::memcpy(out, key.data(), key.size());
  out += key.size();
  *out++ = ':';
  if (gap != 0) *out++ = ' ';
  return out;
}

// Room for a record's own text at `depth`: its members' line starts, keys and
// values, its subtask lists' brackets, but not the subtasks themselves.
template <typename Layout, typename Fields, typename Record>
std::size_t own_room(const Layout& layout, const Fields& fields, const Record& record,
                     std::size_t depth) {
  std::size_t room = 2 + layout.line_size(depth);
  for_each_field(fields, [&](const auto& f) {
    room += 1 + layout.line_size(depth + 1) + f.quoted.text().size() + 2;
    constexpr FieldKind kind = KIND<decltype(f)>;
    if constexpr (kind == FieldKind::text || kind == FieldKind::name) {
      room += max_string_text(member_of(f, record).size());
    } else if constexpr (kind == FieldKind::tasks) {
      room += 2 + layout.line_size(depth + 2) + layout.line_size(depth + 1);
    } else {
      room += 20;  // an integer, true or false
    }
  });
  return room;
}

template <typename Layout, typename Fields, typename Record>
void write_record(TextBuffer& buffer, const Layout& layout, const Fields& fields,
                  const Record& record, std::size_t depth);

// Writes "[...]" with the tasks at depth + 2 (each list's owner being at
// `depth`) at `out`; returns where the writing ended, with `room` bytes free.
template <typename Layout>
char* write_task_list(TextBuffer& buffer, char* out, const Layout& layout,
                      const std::vector<Task>& tasks, std::size_t depth, std::size_t room) {
  *out++ = '[';
  if (tasks.empty()) {
    *out++ = ']';
    return out;
  }
  bool first = true;
  for (const Task& task : tasks) {
    if (!first) *out++ = ',';
    first = false;
    out = layout.line(out, depth + 2);
    buffer.advance(out);
    write_record(buffer, layout, TASK_FIELDS, task, depth + 2);
    out = buffer.room(room + 1 + layout.line_size(depth + 2));
  }
  out = layout.line(out, depth + 1);
  *out++ = ']';
  return out;
}

template <typename Layout, typename Fields, typename Record>
void write_record(TextBuffer& buffer, const Layout& layout, const Fields& fields,
                  const Record& record, std::size_t depth) {
  const std::size_t room = own_room(layout, fields, record, depth);
  char* out = buffer.room(room);
  *out++ = '{';
  std::apply(
      [&](const auto&... each) {
        std::size_t index = 0;
        const auto write_member = [&](const auto& f) {
          if (index++ != 0) *out++ = ',';
          out = layout.line(out, depth + 1);
          out = put_key(out, f, Layout::KEY_GAP);
          constexpr FieldKind kind = KIND<decltype(f)>;
          if constexpr (kind == FieldKind::fixed) {
            out = write_integer(out, FIXED_VALUE);
          } else if constexpr (kind == FieldKind::text || kind == FieldKind::name) {
            out = layout.string(out, member_of(f, record));
          } else if constexpr (kind == FieldKind::flag || kind == FieldKind::folded) {
            out = member_of(f, record) ? put(out, "true") : put(out, "false");
          } else if constexpr (kind == FieldKind::percent || kind == FieldKind::time) {
            out = write_integer(out, member_of(f, record));
          } else {
            static_assert(kind == FieldKind::tasks);
            out = write_task_list(buffer, out, layout, member_of(f, record), depth, room);
          }
        };
        (write_member(each), ...);
      },
      fields);
  out = layout.line(out, depth);
  *out++ = '}';
  buffer.advance(out);
}

// A rough size of a task tree's text, so that the buffer seldom grows.
template <typename Layout>
std::size_t estimated_text(const std::vector<Task>& tasks, std::size_t depth) {
  std::size_t total = 0;
  for (const Task& task : tasks) {
    total += Layout::task_estimate(depth) + estimated_text<Layout>(task.children, depth + 2);
    for_each_field(TASK_FIELDS, [&](const auto& f) {
      if constexpr (KIND<decltype(f)> == FieldKind::text) total += member_of(f, task).size();
    });
  }
  return total;
}

}  // namespace

std::string format_document_text(const Document& document, std::string_view newline) {
  const LineStarts starts(newline);
  TextBuffer buffer(estimated_text<Indented>(document.tasks, 2) + 256 + document.name.size());
  write_record(buffer, Indented{starts}, DOCUMENT_FIELDS, document, 0);
  return buffer.take();
}

void write_compact_tasks(TextBuffer& buffer, const std::vector<Task>& tasks) {
  const Compact layout;
  char* out = buffer.room(8);
  // The list behaves as the subtasks of a task two levels up.
  out = write_task_list(buffer, out, layout, tasks, 0, 8);
  buffer.advance(out);
}

std::size_t estimated_compact_text(const std::vector<Task>& tasks) {
  return estimated_text<Compact>(tasks, 0);
}

}  // namespace tickwell::detail
