// Task and document sanitisers, the document text and checklist files.
#include "records/checklist.h"

#include <gtest/gtest.h>

#include "records/clock.h"
#include "records/records_test_support.h"
#include "records/values.h"
#include "storage/paths.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

using testing::TempDir;

// Only for texts that parse, since the optional is dereferenced without a check.
Json parsed(const std::string& text) { return *parse_record_text(text); }

// A task's fields but its children, in compact text.
std::string fields(const Task& task) {
  // The list of children is replaced by its length, so one short line shows all the other fields
  // and still tells whether the children were kept.
  Json json = task_to_json(task);
  json["children"] = static_cast<int>(task.children.size());
  return coerce_text(json);
}

TEST(SanitizeTask, FieldRules) {
  struct Case {
    const char* input;
    const char* want;  // fields, with the number of children
  };
  // Values are converted rather than refused. Progress is cut to 0..100 after conversion: 150
  // gives 100, 42.9 gives 42, true gives 1, and what is no number gives 0. The string "false" is
  // not empty, so it counts as done. A null text becomes the word null, while a missing one stays
  // empty. `collapsed` holds only with children, and an object in place of the list gives none.
  const Case cases[] = {
      {"42",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": 150})",
       R"({"id":"","text":"","done":false,"progress":100,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": 1e300})",
       R"({"id":"","text":"","done":false,"progress":100,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": 123456789012345678901234567890})",
       R"({"id":"","text":"","done":false,"progress":100,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": -5})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": "42"})",
       R"({"id":"","text":"","done":false,"progress":42,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": 42.9})",
       R"({"id":"","text":"","done":false,"progress":42,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": true})",
       R"({"id":"","text":"","done":false,"progress":1,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": "lots"})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": NaN})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"progress": [50]})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"created_at": -3})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"created_at": "soon"})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"created_at": 1700000000000})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":1700000000000,"collapsed":false,"children":0})"},
      {R"({"collapsed": true})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"collapsed": true, "children": {"a": {}}})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"collapsed": true, "children": [{}]})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":true,"children":1})"},
      {R"({"children": [1, "x", null, {}]})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":4})"},
      {R"({"done": "false"})",
       R"({"id":"","text":"","done":true,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"done": 0})",
       R"({"id":"","text":"","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"id": 7, "text": null})",
       R"({"id":"7","text":"null","done":false,"progress":0,"created_at":0,"collapsed":false,"children":0})"},
      {R"({"id": "a", "text": "b", "extra": 1, "done": true, "progress": 40})",
       R"({"id":"a","text":"b","done":true,"progress":40,"created_at":0,"collapsed":false,"children":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.want, fields(sanitize_task(parsed(c.input))));
  }
}

// A child that is no object becomes a default task instead of being dropped, so the 5 still takes
// index 0 and the task with the text b stays at index 1.
TEST(SanitizeTask, ChildrenKeepTheirPlaces) {
  const Task task = sanitize_task(parsed(R"({"children": [5, {"text": "b", "children": [{}]}]})"));
  ASSERT_EQ(2u, task.children.size());
  EXPECT_EQ(Task{}, task.children[0]);
  EXPECT_EQ("b", task.children[1].text);
  EXPECT_EQ(1u, task.children[1].children.size());
}

TEST(SanitizeTask, DeepTreesAreCutWithoutOverflow) {
  // A value far deeper than any file may be built elsewhere.
  Json root = Json::object();
  // Each round gives the current object a list with one empty object and steps into it. Going down
  // by pointer builds the 20000 levels without recursion.
  Json* node = &root;
  for (int i = 0; i < 20000; ++i) {
    (*node)["children"] = Json::array({Json::object()});
    node = &(*node)["children"][0];
  }
  const Task task = sanitize_task(root);
  // The root counts as level 1, so MAX_TASK_DEPTH includes it. The walk is a loop and follows the
  // first child, the only one at each level.
  int depth = 1;
  for (const Task* t = &task; !t->children.empty(); t = &t->children[0]) ++depth;
  EXPECT_EQ(MAX_TASK_DEPTH, depth);
  // What is left after the cut must also be shallow enough to be written.
  EXPECT_FALSE(format_document(Document{"x", 0, 0, {task}}).empty());
}

TEST(SanitizeDocument, NamesAndTimes) {
  // A fixed current time is passed in, so the rows can name the exact value that stands in for a
  // missing or unusable time.
  const std::int64_t now = 1'700'000'000'000;
  struct Case {
    const char* input;
    const char* name;
    std::int64_t created, updated;
  };
  // An empty or null name gives way to the title, but a name of spaces does not: it is chosen
  // first, then cleaned to nothing, and ends as Checklist. The update time is never below the
  // creation time, so 100 and 50 give 100 and 100. An unusable creation time becomes the current
  // time and lifts an update time of 1 with it, while 1e30 is held at INT64_MAX.
  const Case cases[] = {
      {"[1, 2]", "Checklist", now, now},
      {R"({"name": "Trip", "created_at": 5, "updated_at": 9})", "Trip", 5, 9},
      {R"({"name": "", "title": "Old"})", "Old", now, now},
      {R"({"name": null, "title": "  Old   title "})", "Old title", now, now},
      {R"({"name": "   ", "title": "Old"})", "Checklist", now, now},
      {R"({"name": 7})", "7", now, now},
      {R"({"created_at": 100, "updated_at": 50})", "Checklist", 100, 100},
      {R"({"created_at": 100, "updated_at": "x"})", "Checklist", 100, 100},
      {R"({"created_at": -4})", "Checklist", 0, 0},
      {R"({"created_at": "x", "updated_at": 1})", "Checklist", now, now},
      {R"({"created_at": 1e400, "updated_at": 1})", "Checklist", now, now},
      {R"({"created_at": 1, "updated_at": 1e30})", "Checklist", 1, INT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Document document = sanitize_document(parsed(c.input), now);
    EXPECT_EQ(c.name, document.name);
    EXPECT_EQ(c.created, document.created_at);
    EXPECT_EQ(c.updated, document.updated_at);
  }
  // The version read is not kept: 7 comes back as 1. Tasks that are no list give an empty list,
  // the unknown key x is dropped, and both times take the 3 passed as the current time.
  const Document read =
      sanitize_document(parsed(R"({"version": 7, "tasks": {"a": 1}, "x": 1})"), 3);
  EXPECT_TRUE(read.tasks.empty());
  EXPECT_EQ(R"({"version":1,"name":"Checklist","created_at":3,"updated_at":3,"tasks":[]})",
            coerce_text(document_to_json(read)));
}

// Serves both as input and as the exact expected output, so its key order, two-space indent and
// missing final line break all matter. Its values already meet the sanitiser's rules (the
// collapsed task has a child, the update time is the later one), so a round trip changes nothing.
constexpr const char* TRIP = R"({
  "version": 1,
  "name": "Trip",
  "created_at": 1700000000000,
  "updated_at": 1700000360000,
  "tasks": [
    {
      "id": "a1",
      "text": "Pack bags",
      "done": false,
      "progress": 50,
      "created_at": 1700000000000,
      "collapsed": true,
      "children": [
        {
          "id": "a2",
          "text": "Passport",
          "done": true,
          "progress": 100,
          "created_at": 1700000060000,
          "collapsed": false,
          "children": []
        }
      ]
    }
  ]
})";

TEST(FormatDocument, TheFileForm) {
  const Document trip = sanitize_document(parsed(TRIP));
  EXPECT_EQ(TRIP, format_document(trip, Platform::other));
  // The Windows form differs only in its line breaks, so the expected text is made from TRIP by
  // putting a carriage return before each line feed.
  std::string crlf;
  for (char c : std::string(TRIP)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(crlf, format_document(trip, Platform::windows));
  // The document writer must give the same bytes as the generic record writer does for the same
  // document.
  EXPECT_EQ(format_record(document_to_json(trip), Platform::windows),
            format_document(trip, Platform::windows));
  // The file is pure ASCII, so other characters are escaped. One above U+FFFF takes a surrogate
  // pair: U+1F680 less 0x10000 is 0xF680, whose upper bits 0x3D give d83d and lower ten bits 0x280
  // give de80. An empty task list stays on one line.
  const Document empty{"caf\xC3\xA9 \xF0\x9F\x9A\x80", 1, 2, {}};
  EXPECT_EQ(
      "{\n  \"version\": 1,\n  \"name\": \"caf\\u00e9 \\ud83d\\ude80\",\n  \"created_at\": 1,\n"
      "  \"updated_at\": 2,\n  \"tasks\": []\n}",
      format_document(empty, Platform::other));
}

// The typed reader and the generic path give the same documents and refuse
// the same texts.
TEST(ParseDocumentText, AgreesWithTheGenericPath) {
  // The rows hold no expected result, only texts on which two readers could easily differ:
  // repeated keys, keys spelt with escapes, values of the wrong type, numbers out of range, a lone
  // surrogate, invalid UTF-8, a byte order mark, stray control characters and broken syntax. A new
  // row needs no more than its text.
  const char* texts[] = {
      TRIP,
      "[]",
      "\"text\"",
      "{}",
      R"({"name": "A", "name": "", "title": "T", "title": "U"})",
      R"({"tasks": [{"id": 1, "id": "x", "progress": 5, "progress": "y"}], "tasks": [{"text": {"a": [1.5]}}]})",
      R"({"tasks": [{"children": [{"done": [0]}], "collapsed": 1, "children": 3}]})",
      R"({"tasks": [{"children": [{}], "collapsed": {"x": 0}}, 7, [{"a": 1}], "s"]})",
      R"({"tasks": [{"progress": "\u0664\u0662", "created_at": "1_7", "done": "", "collapsed": null}]})",
      R"({"tasks": [{"progress": -Infinity, "created_at": 1e999, "done": NaN, "text": -0.0}]})",
      R"({"created_at": "12", "updated_at": 3.9, "tasks": null})",
      R"({"t\u0061sks": [{"\u0069d": "escaped keys"}]})",
      R"({"tasks": [{"id": "\ud800", "text": "a\"b"}]})",
      R"({"tasks": [{"id": "a",}]})",
      R"({"tasks": [{"id": "a"}] x)",
      "{\"tasks\": [{\"id\": \"\xC0\xAF\"}]}",
      "\xEF\xBB\xBF{}",
      // Keys near the end of the text, spaced before their colon, and line
      // breaks of other systems.
      R"({"tasks":[{"id":"a"}]})",
      R"({"tasks":[{"done":1}]})",
      "{\"tasks\": [{\"id\" : \"a\", \"text\"\r\n\t:\t\"b\",\r\n    \"done\"  \n:true}]}",
      "{\"tasks\": [{\"id\": \"a\", \"text\": \"b\"\x01}]}",
      "{\"tasks\": [{\"id\": \"a\",\n\x01 \"text\": \"b\"}]}",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::optional<Json> value = parse_record_text(text);
    const std::optional<Document> typed = parse_document_text(text, 42);
    // Stops the test on a mismatch, because the comparison below dereferences both results. Both
    // paths get 42 as the current time, so times filled in by default are equal too.
    ASSERT_EQ(value.has_value(), typed.has_value());
    if (value) {
      EXPECT_EQ(sanitize_document(*value, 42), *typed);
    }
  }
}

TEST(ParseDocumentText, DeepFilesAreUnreadable) {
  // Each of the 600 rounds opens a list and an object, 1200 levels in all, besides the outer
  // object and the innermost list. Unlike the over-deep value in the sanitiser test, which is cut,
  // such a text is refused as a whole by both readers.
  std::string deep = "{\"tasks\": ";
  for (int i = 0; i < 600; ++i) deep += "[{\"children\": ";
  deep += "[]";
  for (int i = 0; i < 600; ++i) deep += "}]";
  deep += "}";
  EXPECT_FALSE(parse_document_text(deep, 0).has_value());
  EXPECT_FALSE(parse_record_text(deep).has_value());
}

TEST(LoadDocument, NamedAfterTheFile) {
  TempDir tmp;
  // The name comes from the file's stem, not from the "Trip" stored inside, and keeps its two
  // spaces, which the clean-up of a stored name would reduce to one.
  const auto two_spaces = tmp.path() / "Road  trip.tkwl";
  testing::put_file(two_spaces, TRIP);
  const std::optional<Document> document = load_document_if_available(two_spaces);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ("Road  trip", document->name);
  EXPECT_EQ(1u, document->tasks.size());

  const auto array = tmp.path() / "List.json";
  testing::put_file(array, "[1, 2]");
  // The loader takes the current time itself, so the test can only require a creation time no
  // earlier than this one.
  const std::int64_t before = now_ms();
  const std::optional<Document> from_array = load_document_if_available(array);
  ASSERT_TRUE(from_array.has_value());
  EXPECT_EQ("List", from_array->name);
  EXPECT_GE(from_array->created_at, before);
  EXPECT_TRUE(from_array->tasks.empty());
}

TEST(LoadDocument, NoDocument) {
  TempDir tmp;
  testing::put_file(tmp.path() / "bom.tkwl", std::string("\xEF\xBB\xBF") + TRIP);
  testing::put_file(tmp.path() / "comma.tkwl", "{\"name\": \"x\",}");
  // The byte E9 is Latin-1 for an accented e; in UTF-8 it would need continuation bytes, so the
  // text is not valid UTF-8.
  testing::put_file(tmp.path() / "latin1.tkwl", "{\"name\": \"caf\xE9\"}");
  testing::put_file(tmp.path() / "empty.tkwl", "");
  // The last name is never created, so a missing file gives the same empty result as an unreadable
  // one, without an exception.
  for (const char* name : {"bom.tkwl", "comma.tkwl", "latin1.tkwl", "empty.tkwl", "missing.tkwl"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(load_document_if_available(tmp.path() / name).has_value());
  }
  EXPECT_FALSE(load_document_if_available(tmp.path()).has_value());  // a folder
  EXPECT_FALSE(load_document_if_available(std::nullopt).has_value());
}

TEST(WriteDocumentFile, WritesUnchangedAndReadsBack) {
  TempDir tmp;
  // Neither folder exists yet, so the write has to create both.
  const auto path = tmp.path() / "new" / "folder" / "Trip.tkwl";
  Document document = sanitize_document(parsed(TRIP));
  document.name = "Not the stem";  // written as it is
  write_document_file(path, document);
  EXPECT_EQ(format_document(document), testing::file_text(path));
  const std::optional<Document> back = load_document_if_available(path);
  ASSERT_TRUE(back.has_value());
  // Loading names the document after the file, so the name is set to the stem before comparing;
  // all other fields must come back as they were written.
  document.name = "Trip";
  EXPECT_EQ(document, *back);
}

TEST(WriteDocumentFile, RefusalsNameThePathAndKeepWhatIsThere) {
  TempDir tmp;
  testing::put_file(tmp.path() / "plain", "a file, not a folder");
  std::filesystem::create_directories(tmp.path() / "Trip.tkwl");
  // The first path needs a folder where a plain file stands; the second has a folder standing
  // where the file should go.
  const std::filesystem::path paths[] = {tmp.path() / "plain" / "Trip.tkwl",
                                         tmp.path() / "Trip.tkwl"};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    try {
      write_document_file(path, Document{"Trip", 1, 1, {}});
      // Reached only when nothing was thrown. Without it a write that wrongly succeeds would pass
      // unnoticed.
      ADD_FAILURE() << "the write was expected to fail";
    } catch (const std::runtime_error& e) {
      // Both targets lie under the temporary folder, so its path must appear in the message, in
      // the form path_text gives.
      EXPECT_NE(std::string(e.what()).find(path_text(tmp.path())), std::string::npos) << e.what();
    }
  }
  // A refused write must not have replaced or removed either obstacle.
  EXPECT_EQ("a file, not a folder", testing::file_text(tmp.path() / "plain"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "Trip.tkwl"));
}

}  // namespace
}  // namespace tickwell
