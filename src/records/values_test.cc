// Truthiness, integer and text coercion, and white space.
#include "records/values.h"

#include <gtest/gtest.h>

#include <limits>

namespace tickwell {
namespace {

// The result is dereferenced unchecked, so the text must be one `parse_record_text` accepts. The
// tables below rely on that for bare NaN and Infinity, which strict JSON has not.
Json parsed(const std::string& text) { return *parse_record_text(text); }

TEST(Truthy, FollowsJsonValues) {
  struct Case {
    const char* text;
    bool want;
  };
  // Text is true by not being empty, whatever it spells, so "false" and "0" in quotes are true. A
  // container goes by its element count, not its contents: [0] is true.
  const Case cases[] = {
      {"null", false}, {"false", false},    {"0", false},  {"0.0", false},      {"-0.0", false},
      {"\"\"", false}, {"[]", false},       {"{}", false}, {"true", true},      {"1", true},
      {"-1", true},    {"0.5", true},       {"NaN", true}, {"\"false\"", true}, {"\"0\"", true},
      {"[0]", true},   {"{\"a\":0}", true},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message; without it every row would fail at the same line.
    SCOPED_TRACE(c.text);
    const Json value = parsed(c.text);
    EXPECT_EQ(c.want, truthy(&value));
  }
  // `member` gives a null pointer for a missing key, so its result can go straight into `truthy`.
  EXPECT_FALSE(truthy(nullptr));
}

TEST(CoerceInt, NumbersBooleansAndText) {
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  };
  // Numbers lose their fraction towards zero (-42.9 gives -42) and stop at the ends of the range.
  // Text is held to a stricter form, an optional sign and digits with single underscores between
  // them: the number 1e3 gives 1000, the text "1e3" nothing.
  const Case cases[] = {
      {"42", 42},
      {"true", 1},
      {"false", 0},
      {"42.9", 42},
      {"-42.9", -42},
      {"1e3", 1000},
      {"1e300", MAX},
      {"-1e300", MIN},
      {"99999999999999999999999", MAX},
      {"NaN", std::nullopt},
      {"Infinity", std::nullopt},
      {"-Infinity", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
      {R"("42")", 42},
      {R"(" -7 ")", -7},
      {R"("+7")", 7},
      {R"("007")", 7},
      {R"("1_000")", 1000},
      {R"("1__000")", std::nullopt},
      {R"("_1")", std::nullopt},
      {R"("1_")", std::nullopt},
      {R"("-_1")", std::nullopt},
      {R"("4.5")", std::nullopt},
      {R"("1e3")", std::nullopt},
      {R"("0x10")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("  ")", std::nullopt},
      {R"("-")", std::nullopt},
      {R"("1 2")", std::nullopt},
      {R"("abc")", std::nullopt},
      {"\"\\u0661\\u0662\\u0663\"", 123},          // Arabic-Indic digits
      {"\"\\u0967\\u0966_\\u0966\"", 100},         // Devanagari with an underscore
      {"\"\\uff14\\uff12\"", 42},                  // fullwidth digits
      {"\"\\ud835\\udfd7\"", 9},                   // mathematical bold nine, above U+FFFF
      {"\"\\u3000\\u00a012\\u2029\\u0085\"", 12},  // white space of other scripts around
      {"\"\\u00b2\"", std::nullopt},               // superscript two is not a decimal digit
      {"\"\\u2167\"", std::nullopt},               // roman numeral eight
      {"\"\\u200b1\"", std::nullopt},              // zero width space is not white space
      {"\"\\ud800\"", std::nullopt},
      {"\"99999999999999999999\"", MAX},
      {"\"-99999999999999999999\"", MIN},
      {"\"-9223372036854775808\"", MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, coerce_int(parsed(c.text)));
  }
  // Built directly, since 0xFF occurs in no valid UTF-8. The literal is in two pieces because a
  // hex escape takes every hex digit that follows: in one piece it would read as 0xFF1.
  EXPECT_EQ(std::nullopt, coerce_int(Json("\xFF"
                                          "1")));
  // 2^64 - 1 does not fit the signed result and must stop at MAX; a plain cast would give -1.
  EXPECT_EQ(MAX, coerce_int(Json(std::numeric_limits<std::uint64_t>::max())));
}

TEST(CoerceText, StringsIntegersAndOthers) {
  struct Case {
    const char* text;
    const char* want;
  };
  // A string comes out decoded and without quotes; other values come out as compact JSON, with the
  // spaces of the input gone.
  const Case cases[] = {
      {R"("caf\u00e9")", "caf\xC3\xA9"},
      {"7", "7"},
      {"-12", "-12"},
      {"true", "true"},
      {"null", "null"},
      {"2.5", "2.5"},
      {"1e16", "1e+16"},
      {"NaN", "NaN"},
      {"[1, \"a\"]", "[1,\"a\"]"},
      {"{\"k\": {}}", "{\"k\":{}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, coerce_text(parsed(c.text)));
  }
}

TEST(WhiteSpace, ExactlyTheTwentyNine) {
  int count = 0;
  // Sweeping every code point catches extras that a list of samples would miss. The ranges 09-0D,
  // 1C-20 and 2000-200A give 5 + 5 + 11 = 21, and eight single ones make 29.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_white_space(c) ? 1 : 0;
  EXPECT_EQ(29, count);
  for (char32_t c : {0x09, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                     0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
  // Neighbours just outside the ranges, such as 0x0E after 0x0D, and invisible characters that do
  // not count as white space, such as U+200B and U+FEFF.
  for (char32_t c : {0x08, 0x0E, 0x1B, 0x21, 0x84, 0x180E, 0x200B, 0xFEFF}) {
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(IsBlank, OnlyWhiteSpace) {
  EXPECT_TRUE(is_blank(""));
  // The bytes after the newline are U+00A0 and U+3000 in UTF-8, so the text must be judged by code
  // point, not by byte.
  EXPECT_TRUE(is_blank(" \t\n\xC2\xA0\xE3\x80\x80"));
  EXPECT_FALSE(is_blank(" x "));
  EXPECT_FALSE(is_blank("\xE2\x80\x8B"));  // zero width space
  EXPECT_FALSE(is_blank("\xFF"));
}

TEST(Member, ObjectsOnly) {
  const Json object = parsed(R"({"a": 1, "b": null})");
  // An assertion that stops the test, because the next line dereferences the pointer. A key
  // holding null gives a pointer to a null value, unlike a missing key.
  ASSERT_NE(nullptr, member(object, "b"));
  EXPECT_TRUE(member(object, "b")->is_null());
  EXPECT_EQ(nullptr, member(object, "c"));
  EXPECT_EQ(nullptr, member(parsed("[1]"), "a"));
}

}  // namespace
}  // namespace tickwell
