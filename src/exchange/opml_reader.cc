// The OPML reader, over GMarkup.
#include "exchange/opml_reader.h"

#include <glib.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "exchange/import_text.h"

namespace tickwell {
namespace {

// Where the reader stands in the document.
struct OpmlState {
  explicit OpmlState(std::vector<Task>& roots) : tree(roots) {}
  TaskTreeBuilder tree;
  std::string* title = nullptr;  // the text of <title> in <head> goes here
  std::string title_text;
  bool seen_root = false;
  bool in_head = false;
  bool in_body = false;
  bool seen_body = false;
  int skipped = 0;              // depth inside elements that are neither outlines nor known
  std::size_t entity_line = 0;  // of the first entity declared, when one is
  std::string_view xml;         // the whole text read
};

void set_problem(GError** error, const std::string& problem) {
  g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, problem.c_str());
}

const char* attribute(const gchar** names, const gchar** values, const char* name) {
  for (int i = 0; names[i] != nullptr; ++i) {
    if (std::strcmp(names[i], name) == 0) return values[i];
  }
  return nullptr;
}

bool is_true(const char* value) {
  return value != nullptr && (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0);
}

int progress_of(const char* value) {
  if (value == nullptr) return 0;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || number < 0) return 0;
  return number > 100 ? 100 : static_cast<int>(number);
}

Task outline_task(const gchar** names, const gchar** values) {
  Task task;
  const char* text = attribute(names, values, "text");
  if (text == nullptr) text = attribute(names, values, "title");
  if (text != nullptr) task.text = text;
  if (const char* note = attribute(names, values, "_note"); note != nullptr && *note != '\0') {
    task.text += '\n';
    task.text += note;
  }
  task.done = is_true(attribute(names, values, "done"));
  task.progress = progress_of(attribute(names, values, "progress"));
  return task;
}

void on_start(GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values,
              gpointer data, GError** error) {
  OpmlState& s = *static_cast<OpmlState*>(data);
  try {
    if (!s.seen_root) {
      s.seen_root = true;
      if (std::strcmp(name, "opml") != 0) {
        set_problem(error, std::string("it is not OPML: its root element is <") + name + ">");
      }
      return;
    }
    if (s.skipped > 0) {
      ++s.skipped;
    } else if (s.in_body && std::strcmp(name, "outline") == 0) {
      if (!s.tree.open(outline_task(names, values))) set_problem(error, too_deep_problem());
    } else if (s.in_head && s.title == nullptr && s.title_text.empty() &&
               std::strcmp(name, "title") == 0 && s.tree.depth() == 0) {
      s.title = &s.title_text;
    } else if (!s.in_head && !s.in_body && std::strcmp(name, "head") == 0) {
      s.in_head = true;
    } else if (!s.in_head && !s.in_body && !s.seen_body && std::strcmp(name, "body") == 0) {
      s.in_body = true;
      s.seen_body = true;
    } else {
      s.skipped = 1;
    }
  } catch (const std::exception& failure) {
    set_problem(error, failure.what());
  }
}

void on_end(GMarkupParseContext*, const gchar* name, gpointer data, GError**) {
  OpmlState& s = *static_cast<OpmlState*>(data);
  if (s.skipped > 0) {
    --s.skipped;
  } else if (s.title != nullptr) {
    s.title = nullptr;
  } else if (s.in_body && std::strcmp(name, "outline") == 0) {
    s.tree.close();
  } else if (s.in_body && std::strcmp(name, "body") == 0) {
    s.in_body = false;
  } else if (s.in_head && std::strcmp(name, "head") == 0) {
    s.in_head = false;
  }
}

void on_text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError** error) {
  OpmlState& s = *static_cast<OpmlState*>(data);
  if (s.title == nullptr || s.skipped > 0) return;
  try {
    s.title->append(text, length);
  } catch (const std::exception& failure) {
    set_problem(error, failure.what());
  }
}

// A document type declaration may declare entities; they are never read, so
// a file that declares any is refused in so many words rather than at the
// first use of one.
void on_passthrough(GMarkupParseContext*, const gchar* text, gsize length, gpointer data,
                    GError** error) {
  OpmlState& s = *static_cast<OpmlState*>(data);
  const std::string_view markup(text, length);
  if (markup.starts_with("<!DOCTYPE") && markup.find("<!ENTITY") != std::string_view::npos) {
    // The line of the declaration itself, where the parser stands past it.
    const std::size_t at = s.xml.find("<!ENTITY", s.xml.find("<!DOCTYPE"));
    const std::string_view before = s.xml.substr(0, at);
    s.entity_line = 1;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] == '\n' || (before[i] == '\r' && s.xml[i + 1] != '\n')) ++s.entity_line;
    }
    set_problem(error, "it declares XML entities, which are not read");
  }
}

// GMarkup's message without its own "Error on line N char M: ", as the
// line is named anyway.
std::string problem_of(const GError* error) {
  std::string message = error->message;
  if (message.starts_with("Error on line ")) {
    const std::size_t colon = message.find(": ");
    if (colon != std::string::npos) message.erase(0, colon + 2);
  }
  return message;
}

}  // namespace

ImportedChecklist read_opml_checklist(std::string_view source, std::string_view text) {
  check_utf8(source, text);
  const std::string_view xml = without_byte_order_mark(text);
  ImportedChecklist imported;
  OpmlState state(imported.tasks);
  state.xml = xml;
  static const GMarkupParser PARSER = {on_start, on_end, on_text, on_passthrough, nullptr};
  const std::unique_ptr<GMarkupParseContext, void (*)(GMarkupParseContext*)> context(
      g_markup_parse_context_new(&PARSER, static_cast<GMarkupParseFlags>(0), &state, nullptr),
      &g_markup_parse_context_free);
  GError* error = nullptr;
  const bool parsed = g_markup_parse_context_parse(context.get(), xml.data(),
                                                   static_cast<gssize>(xml.size()), &error) &&
                      g_markup_parse_context_end_parse(context.get(), &error);
  if (!parsed) {
    gint line = 0;
    gint column = 0;
    g_markup_parse_context_get_position(context.get(), &line, &column);
    // GMarkup counts a line break as the first character of the line after
    // it; it belongs to the line it ends (a start tag at the end of a line
    // is reported there).
    if (column == 1 && line > 1) --line;
    if (state.entity_line > 0) line = static_cast<gint>(state.entity_line);
    const std::string problem = error != nullptr ? problem_of(error) : "it is not well-formed XML";
    if (error != nullptr) g_error_free(error);
    fail_at(source, static_cast<std::size_t>(line > 0 ? line : 1), problem);
  }
  if (!state.seen_root) fail_at(source, 1, "it is not OPML: it holds no element");
  if (!state.seen_body) fail_at(source, 1, "it is not OPML: it has no <body>");
  imported.title = state.title_text;
  return imported;
}

}  // namespace tickwell
