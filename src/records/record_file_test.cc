// The strict reader and the exact writer of record files.
#include "records/record_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/read_problems.h"
#include "records/save_payload.h"
#include "records/values.h"
#include "storage/test_support.h"

namespace tickwell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Pins down what the reader accepts, the values it gives and the exact text the writer makes,
// largely through tables of cases whose SCOPED_TRACE names the failing one. Texts go in through
// parse_record_text and values come out through format_record or coerce_text, so several tests
// check both directions at once. The last tests hold the functions that explain a failed read to
// the same limits as the reader, on texts and on real files in a TempDir.
TEST(ParseRecordText, AcceptsAndRefuses) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"object", R"({"a": [1, -2, 3.5e1, true, false, null, "x"]})", true},
      {"any top-level value", " 42 ", true},
      {"NaN and infinities", "[NaN, Infinity, -Infinity]", true},
      {"white space only", "  \n", false},
      {"empty", "", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"trailing comma in object", R"({"a": 1,})", false},
      {"trailing comma in array", "[1,]", false},
      {"text after the value", "{} x", false},
      {"two values", "1 2", false},
      {"single quotes", "{'a': 1}", false},
      {"leading zero", "01", false},
      {"bare fraction point", "1.", false},
      {"plus sign", "+1", false},
      {"-NaN", "-NaN", false},
      {"lower-case nan", "nan", false},
      {"raw control character in string", "\"a\tb\"", false},
      {"unknown escape", R"("\x41")", false},
      {"short \\u escape", R"("\u12")", false},
      {"unterminated string", "\"abc", false},
      {"overlong slash", "\"\xC0\xAF\"", false},
      {"overlong three-byte", "\"\xE0\x80\xAF\"", false},
      {"encoded surrogate", "\"\xED\xA0\x80\"", false},
      {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", false},
      {"lone continuation byte", "\"\x80\"", false},
      {"truncated sequence", "\"\xE2\x82\"", false},
      {"valid multi-byte", "\"caf\xC3\xA9 \xF0\x9F\x9A\x80\"", true},
      {"nul escape", R"("a\u0000b")", true},
      {"missing colon", R"({"a" 1})", false},
      {"non-string key", "{1: 2}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.readable, parse_record_text(c.text).has_value());
  }
}

TEST(ParseRecordText, ReadsValuesAsPythonDoes) {
  const Json value = *parse_record_text(
      R"({"a": 1, "b": 2, "a": 3, "big": 123456789012345678901234567890, )"
      R"("small": -99999999999999999999, "f": 42.9, "e": 1e2, "huge": 1e999, "tiny": 1e-999,)"
      R"("esc": "\"\\\/\b\f\n\r\t\u00e9\ud83d\ude80"})");
  // The last repeated key wins and keeps its first place.
  EXPECT_EQ(R"({"a":3,"b":2,"big":9223372036854775807,"small":-9223372036854775808,)"
            R"("f":42.9,"e":100.0,"huge":Infinity,"tiny":0.0,)"
            R"("esc":"\"\\/\b\f\n\r\té🚀"})",
            coerce_text(value));
  // Saturating must not turn an integer into a floating value, and an exponent makes a number
  // floating even when it is whole, as 1e2 is.
  EXPECT_TRUE(value["big"].is_number_integer());
  EXPECT_TRUE(value["e"].is_number_float());
}

TEST(ParseRecordText, IntegersOfEveryLengthSaturate) {
  constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* text;
    std::int64_t want;
  };
  // The cases stand on both sides of each limit and at many digit counts. 18446744073709551616 is
  // 2^64, which unsigned 64-bit arithmetic would wrap to 0, and -18446744073709551617 would wrap
  // to -1; the expected values show that overflow is caught rather than wrapped.
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"7", 7},
      {"1234567", 1234567},
      {"12345678", 12345678},
      {"-87654321", -87654321},
      {"123456789", 123456789},
      {"1680233379316", 1680233379316},
      {"9999999999999999", 9999999999999999},
      {"123456789012345678", 123456789012345678},
      {"9223372036854775807", MAX},
      {"9223372036854775808", MAX},
      {"9999999999999999999", MAX},
      {"-9223372036854775807", -MAX},
      {"-9223372036854775808", MIN},
      {"-9223372036854775809", MIN},
      {"10000000000000000000", MAX},
      {"18446744073709551616", MAX},
      {"-18446744073709551617", MIN},
      {"123456789012345678901234567890", MAX},
  };
  for (const Case& c : cases) {
    // Alone (the digits end the text) and with room after them.
    for (const std::string& text :
         {std::string(c.text), "[" + std::string(c.text) + ", 1]" + std::string(16, ' ')}) {
      SCOPED_TRACE(text);
      const std::optional<Json> value = parse_record_text(text);
      ASSERT_TRUE(value.has_value());
      // In the second spelling the number is the first element of an array, with the text going on
      // after it.
      const Json& number = value->is_array() ? (*value)[0] : *value;
      ASSERT_TRUE(number.is_number_integer());
      EXPECT_EQ(c.want, number.get<std::int64_t>());
    }
  }
}

TEST(ParseRecordText, StringsWithEscapesAmidLongRuns) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // After the opening quote and 37 bytes, the next character stands at offset 38, inside a block
  // for a reader that takes 8 or 16 bytes at a time.
  const std::string run(37, 'x');
  const Case cases[] = {
      {"escape between runs", "\"" + run + "\\n" + run + "\"", run + "\n" + run},
      {"escapes back to back", R"("a\"\\\u0041\/b")", "a\"\\A/b"},
      {"escape last", "\"" + run + "\\t\"", run + "\t"},
      {"multi-byte then escape",
       "\"" + run + "\xC3\xA9" + run + "\\u00e9\xF0\x9F\x9A\x80" + run + "\"",
       run + "\xC3\xA9" + run + "\xC3\xA9\xF0\x9F\x9A\x80" + run},
      {"surrogate pair amid runs", "\"" + run + "\\ud83d\\ude80" + run + "\"",
       run + "\xF0\x9F\x9A\x80" + run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Json> value = parse_record_text(c.text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(c.want, value->get<std::string>());
  }
  // Here the fault comes after an escape or a multi-byte character has been read: a control byte,
  // a lead byte without its continuation, or no closing quote.
  const char* unreadable[] = {
      "\"xxxxxxxxxxxx\\nxxxxxxxxxxxx\x01xxxxxxxx\"",
      "\"xxxxxxxxxxxx\\nxxxxxxxxxxxx\xC3xxxxxxxx\"",
      "\"xxxxxxxxxxxx\\nxxxxxxxxxxxxxxxxxxxxxxxx",
      "\"xxxxxxxxxxxx\xC3\xA9xxxxxxxxxxxx\x1F\"",
  };
  for (const char* text : unreadable) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_record_text(text).has_value());
  }
}

TEST(ParseRecordText, IndexesManyRepeatedKeys) {
  std::string text = "{";
  // Each of the 50 keys comes four times. The last k0 is written at i = 150 and the last k49 at i
  // = 199, and "end" makes 51 members. It also takes up the comma that the loop leaves behind.
  for (int i = 0; i < 200; ++i)
    text += "\"k" + std::to_string(i % 50) + "\": " + std::to_string(i) + ",";
  text += "\"end\": 0}";
  const Json value = *parse_record_text(text);
  ASSERT_EQ(51u, value.size());
  // A repeated key takes the new value but keeps its first place, so k0 still leads.
  EXPECT_EQ("k0", value.begin().key());
  EXPECT_EQ(150, value["k0"]);
  EXPECT_EQ(199, value["k49"]);
}

TEST(ParseRecordText, KeepsLoneSurrogatesAndWritesThemBack) {
  const std::string text = R"(["\ud800", "a\udc00b", "\ud83d\u0041", "\ud83d\ude80"])";
  const Json value = *parse_record_text(text);
  EXPECT_EQ("\xED\xA0\x80", value[0]);
  // The literal is split because a hex escape takes every hex digit after it: "\x80b" would be
  // read as one escape, 0x80b.
  EXPECT_EQ(
      "a\xED\xB0\x80"
      "b",
      value[1]);
  EXPECT_EQ(
      "\xED\xA0\xBD"
      "A",
      value[2]);
  EXPECT_EQ("\xF0\x9F\x9A\x80", value[3]);
  EXPECT_EQ("[\n  \"\\ud800\",\n  \"a\\udc00b\",\n  \"\\ud83dA\",\n  \"\\ud83d\\ude80\"\n]",
            format_record(value, Platform::other));
}

TEST(ParseRecordText, NestingLimit) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // 1002 is what the deepest file needs: the document object and its task list make 2, and each of
  // 500 task levels adds an object and its children list, 2 + 500 * 2.
  EXPECT_TRUE(parse_record_text(nested(1002)).has_value());
  EXPECT_FALSE(parse_record_text(nested(1003)).has_value());
  // A page call's arguments may wrap the deepest file in one more array.
  EXPECT_TRUE(parse_call_arguments(nested(1003)).has_value());
  EXPECT_FALSE(parse_call_arguments(nested(1004)).has_value());
  // Far deeper texts are refused without exhausting the stack.
  EXPECT_FALSE(parse_record_text(std::string(10'000'000, '[')).has_value());
  EXPECT_FALSE(parse_record_text(nested(100'000)).has_value());
}

TEST(FormatRecord, ValuesDeeperThanAnyFile) {
  // Built in memory, deeper than the reader allows: writing the file form
  // refuses with a message, the compact text form cuts the value short.
  Json root = Json::array();
  Json* node = &root;
  // With the root this makes 5001 nested arrays. The pointer moves to the new element only after
  // the push, and its parent is never changed again, so it stays valid.
  for (int i = 0; i < 5000; ++i) {
    node->push_back(Json::array());
    node = &(*node)[0];
  }
  EXPECT_THROW(format_record(root), std::runtime_error);
  const std::string compact = coerce_text(root);
  // The array that would be level 1003 is replaced by null, so the text keeps to the reader's
  // limit and can be read again, as the next line checks.
  EXPECT_EQ(std::string(1002, '[') + "null" + std::string(1002, ']'), compact);
  EXPECT_TRUE(parse_record_text(compact).has_value());
}

TEST(FormatRecord, LayoutAndLineEndings) {
  const Json value = *parse_record_text(
      R"({"a": [], "b": {}, "c": [1, {"d": "caf\u00e9 /"}], "e": null, "f": -0.0, "g": 1e16})");
  // Empty containers stay on one line, the slash is not escaped, negative zero keeps its sign, and
  // 1e16 is written as 1e+16.
  EXPECT_EQ(
      "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": \"caf\\u00e9 /\"\n"
      "    }\n  ],\n  \"e\": null,\n  \"f\": -0.0,\n  \"g\": 1e+16\n}",
      format_record(value, Platform::other));
  EXPECT_EQ("{\r\n  \"a\": [\r\n    1\r\n  ]\r\n}",
            format_record(*parse_record_text(R"({"a": [1]})"), Platform::windows));
  EXPECT_EQ("[]", format_record(Json::array(), Platform::macos));
  // The writer does not refuse a byte that is not UTF-8: 0xFF comes out as the replacement
  // character U+FFFD. DEL is escaped although it is ASCII.
  EXPECT_EQ("\"\\u007f\\u001f\\ufffd\"", format_record(Json("\x7F\x1F\xFF"), Platform::other));
}

TEST(RecordFile, WritesAndReadsBack) {
  TempDir tmp;
  // Nothing has made the folder "sub" yet, so the write has to create it.
  const auto path = tmp.path() / "sub" / "settings.json";
  const Json value = {{"x", "\xF0\x9F\x9A\x80"}, {"n", std::numeric_limits<std::int64_t>::min()}};
  write_record_file(path, value);
  EXPECT_EQ(format_record(value), testing::file_text(path));
  EXPECT_EQ(value, read_record_file(path));
  EXPECT_FALSE(read_record_file(tmp.path() / "missing.json").has_value());
  EXPECT_FALSE(read_record_file(tmp.path()).has_value());  // a folder
  testing::put_file(tmp.path() / "bad.json", "{\"a\": 1,}");
  EXPECT_FALSE(read_record_file(tmp.path() / "bad.json").has_value());
}

// Each reason a text or file cannot be read is named, with where it lies.
TEST(ReadProblems, NameWhatIsWrong) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  struct Case {
    std::string text;
    std::string problem;
  };
  // Places count from 1, and in characters: the é before 0xFF takes one column, which puts the bad
  // byte at 16. For [1,] the place is that of the bracket, column 15, where a value was expected,
  // not that of the comma before it.
  const Case cases[] = {
      {"{\"tasks\": []}", ""},
      {nested(1002), ""},
      {"", "it is empty"},
      {" \n", "it is empty"},
      {"\xEF\xBB\xBF{}", "it begins with a byte-order mark"},
      {"{\n  \"name\": \"caf\xC3\xA9\xFF\"\n}", "it is not UTF-8 text (line 2, column 16)"},
      {"{\"name\": \"\xED\xA0\x80\"}", "it is not UTF-8 text (line 1, column 11)"},
      {"{\n  \"tasks\": [1,]\n}", "it is not valid JSON (line 2, column 15)"},
      {"{} x", "it is not valid JSON (line 1, column 4)"},
      {nested(1003),
       "it is nested more than 1002 levels deep (tasks can be nested at most 500 levels deep)"},
  };
  for (const Case& c : cases) {
    // The nested texts run to more than 2000 characters, so the trace shows only their start.
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(c.problem, record_text_problem(c.text));
  }
  EXPECT_EQ("", call_arguments_problem(nested(1003)));
  EXPECT_NE(std::string::npos, call_arguments_problem(nested(1004)).find("more than 1003 levels"));
}

TEST(ReadProblems, OfFiles) {
  TempDir tmp;
  const fs::path root = tmp.path();
  testing::put_file(root / "good.tkwl", "{}");
  testing::put_file(root / "bad.tkwl", "{,}");
  fs::create_directory(root / "folder.tkwl");
  struct Case {
    const char* name;
    const char* problem;
  };
  std::vector<Case> cases = {
      {"good.tkwl", ""},
      {"bad.tkwl", "it is not valid JSON (line 1, column 2)"},
      {"folder.tkwl", "it is a folder"},
      {"missing.tkwl", "No such file or directory"},
  };
  // Windows has no FIFOs in folders and lets only a privileged user make links.
  if (native_platform() != Platform::windows) {
    // Nothing writes to this pipe, so a check that opened it to read could hang the test instead
    // of failing it.
    ASSERT_TRUE(testing::make_fifo(root / "pipe.tkwl"));
    // A link to itself can never be resolved, so the reason comes from examining the path, before
    // any attempt to open it.
    fs::create_symlink(root / "loop.tkwl", root / "loop.tkwl");
    cases.push_back({"pipe.tkwl", "it is not a regular file"});
    cases.push_back({"loop.tkwl", "Too many levels of symbolic links"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.problem, record_file_problem(root / c.name));
  }
}

}  // namespace
}  // namespace tickwell
