// Telling a checklist's text from other JSON and from a newer format.
#include "records/document_kind.h"

#include <optional>

#include "records/json_reader.h"
#include "records/read_problems.h"
#include "records/values.h"

namespace tickwell {

namespace {

// Decides whether a text is a checklist the program may write, and words the reason when it is
// not. One pass over the text gathers the version, whether there is a tasks array, and the first
// unfamiliar member at each level; the verdict is reached only after the whole text has been read.
// The checks then run in a fixed order, with the version ahead of the members, so a newer format
// is reported as such whatever else it holds.
bool is_checklist_member(std::string_view key) {
  return key == "version" || key == "name" || key == "title" || key == "created_at" ||
         key == "updated_at" || key == "tasks";
}

bool is_task_member(std::string_view key) {
  return key == "id" || key == "text" || key == "done" || key == "progress" ||
         key == "created_at" || key == "collapsed" || key == "children";
}

std::string json_string(std::string_view text) { return Json(std::string(text)).dump(); }

std::string json_type_name(char first) {
  // The first character is enough to tell the type, since the text has already been read without
  // failure. An object never gets here, and what remains for the default is a number.
  switch (first) {
    case '[':
      return "a JSON array";
    case '"':
      return "a JSON string";
    case 't':
    case 'f':
      return "a JSON boolean";
    case 'n':
      return "JSON null";
    default:
      return "a JSON number";
  }
}

// The first member of a task object that is not a task field, when the
// object has members and none of them is one; nullopt otherwise.
std::optional<std::string> foreign_task(detail::JsonReader& reader) {
  // An object without members gives no evidence either way, so it is not foreign.
  if (!reader.enter_object()) return std::nullopt;
  std::optional<std::string> first;
  bool ours = false;
  do {
    const std::string_view key = reader.read_key();
    if (is_task_member(key)) {
      ours = true;
    } else if (!first) {
      first = std::string(key);
    }
    reader.skip_value();
  } while (reader.more_members());
  // One task field outweighs all unfamiliar ones: {"id": 7, "colour": "red"} still passes as a
  // task.
  if (ours) return std::nullopt;
  return first;
}

}  // namespace

DocumentKind document_kind(std::string_view text) {
  std::optional<Json> version;
  bool tasks_array = false;
  std::optional<std::string> foreign_member;   // the first member no checklist has
  std::optional<std::string> foreign_element;  // the first member of a task that is no task's
  char first = '\0';
  try {
    detail::JsonReader reader(text);
    first = reader.peek();
    if (first != '{') {
      reader.skip_value();
    } else if (reader.enter_object()) {
      do {
        const std::string_view key = reader.read_key();
        if (key == "version") {
          version = reader.parse_value();
        } else if (key == "tasks" && reader.peek() == '[') {
          // Set only for an array. A "tasks" of another type is skipped below as a known member,
          // leaving the top-level members to decide.
          tasks_array = true;
          if (reader.enter_array()) {
            do {
              std::optional<std::string> element;
              if (reader.peek() == '{') {
                element = foreign_task(reader);
              } else {
                reader.skip_value();
              }
              // Keeps the first offender, as the reason names just one.
              if (element && !foreign_element) foreign_element = std::move(element);
            } while (reader.more_elements());
          }
        } else {
          if (!is_checklist_member(key) && !foreign_member) foreign_member = std::string(key);
          reader.skip_value();
        }
      } while (reader.more_members());
    }
    reader.finish();
  } catch (const detail::ParseFailure&) {
    // A failure anywhere discards what was gathered, even a newer version already seen.
    return {DocumentKind::unreadable, record_text_problem(text)};
  }

  if (first != '{') return {DocumentKind::not_a_checklist, "it holds " + json_type_name(first)};
  if (version && !version->is_null()) {
    // Coercion is lenient: the string "1" reads as 1 and passes, while "1.0.0" gives no number and
    // is refused.
    const std::optional<std::int64_t> number = coerce_int(*version);
    if (!number) {
      return {DocumentKind::not_a_checklist,
              "its \"version\" is " + version->dump() + ", which no checklist has"};
    }
    if (*number > CHECKLIST_FORMAT_VERSION) {
      return {DocumentKind::newer_version,
              "it is a checklist of format version " + std::to_string(*number) +
                  ", newer than the version " + std::to_string(CHECKLIST_FORMAT_VERSION) +
                  " this Tickwell writes"};
    }
  }
  // A tasks array settles the matter by its elements alone, so {"tasks": [], "colour": "red"} is a
  // checklist in spite of its extra member.
  if (tasks_array) {
    if (foreign_element) {
      return {DocumentKind::not_a_checklist, "its \"tasks\" hold " + json_string(*foreign_element) +
                                                 ", which no checklist task has"};
    }
    return {};
  }
  // Without a tasks array, one unfamiliar member is enough to refuse: {"name": "app", "private":
  // true} is turned down for "private", while {} passes.
  if (foreign_member) {
    return {DocumentKind::not_a_checklist,
            "it holds " + json_string(*foreign_member) + ", which no checklist has"};
  }
  return {};
}

}  // namespace tickwell
