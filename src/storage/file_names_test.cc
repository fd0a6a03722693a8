// The file name rules of both path styles, and the room a folder leaves.
#include "storage/file_names.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tickwell {
namespace {

// Checks the name and path rules for both styles on whatever system runs the tests, as the style
// is an argument. Tables pair each input with the expected result, and the trace names the case
// that failed. Multi-byte characters are spelled as byte escapes, so that the gap between bytes
// and UTF-16 units stays visible.
TEST(Utf16Length, CountsUnitsNotBytes) {
  EXPECT_EQ(0u, utf16_length(""));
  EXPECT_EQ(4u, utf16_length("Caf\xC3\xA9"));
  EXPECT_EQ(1u, utf16_length("\xE3\x81\x82"));      // a kana: three bytes, one unit
  EXPECT_EQ(2u, utf16_length("\xF0\x9F\x9A\x80"));  // a rocket: a surrogate pair
}

TEST(IsReservedFileName, DeviceNamesOnlyOnWindows) {
  struct Case {
    const char* name;
    bool reserved;
  };
  // The false cases are near misses: a longer word, a second digit, no digit, or the device name
  // after the full stop. "COM\xC2\xB4" shares its lead byte with the superscript digits but is
  // none of them.
  const Case cases[] = {
      {"CON", true},         {"con", true},         {"Con.tkwl", true},     {"nul.txt", true},
      {"NUL.tar.gz", true},  {"aux .tkwl", true},   {"PRN", true},          {"COM1", true},
      {"com9.tkwl", true},   {"COM0", true},        {"LPT1", true},         {"lpt5.x", true},
      {"COM\xC2\xB9", true}, {"LPT\xC2\xB3", true}, {"CONIN$", true},       {"conout$.tkwl", true},
      {"CON_", false},       {"CONSOLE", false},    {"ACON", false},        {"COM10", false},
      {"COM", false},        {"LPT", false},        {"COMA", false},        {"CON 1.tkwl", false},
      {"x.CON", false},      {".CON", false},       {"COM\xC2\xB4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reserved, is_reserved_file_name(PathStyle::windows, c.name));
    // The same names must all be free in the posix style.
    EXPECT_FALSE(is_reserved_file_name(PathStyle::posix, c.name));
  }
}

TEST(FileNameProblem, EachStyleSaysWhy) {
  struct Case {
    // A std::string, not a const char*, so that a name can hold a null byte: "a\0b" is built with
    // its length, 3.
    std::string name;
    const char* posix;    // "" when fine
    const char* windows;  // "" when fine
  };
  // Where a name breaks several rules, the first one checked gives the text. The lengths 255 and
  // 256 stand on either side of the limit, and in ASCII bytes and units agree.
  const Case cases[] = {
      {"Plan.tkwl", "", ""},
      {".plan", "", ""},
      {"Caf\xC3\xA9 \xF0\x9F\x9A\x80", "", ""},
      {"", "the name is empty", "the name is empty"},
      {".", "\".\" names a folder", "\".\" names a folder"},
      {"..", "\"..\" names a folder", "\"..\" names a folder"},
      {"a/b", "the name holds \"/\"", "the name holds \"/\""},
      {std::string("a\0b", 3), "the name holds a control character",
       "the name holds a control character"},
      {"a\\b", "", "the name holds \"\\\""},
      {"a?b.tkwl", "", "the name holds \"?\""},
      {"a:b", "", "the name holds \":\""},
      {"<a>", "", "the name holds \"<\""},
      {"a\"b", "", "the name holds \"\"\""},
      {"a|b", "", "the name holds \"|\""},
      {"a*", "", "the name holds \"*\""},
      {"a\tb", "", "the name holds a control character"},
      {"a\x1F", "", "the name holds a control character"},
      {"a\x7F", "", ""},
      {"notes.", "", "the name ends in a full stop or a space"},
      {"notes ", "", "the name ends in a full stop or a space"},
      {"CON", "", "the name is reserved for a device"},
      {"lpt1.tkwl", "", "the name is reserved for a device"},
      {std::string(255, 'a'), "", ""},
      {std::string(256, 'a'), "the name is longer than 255 bytes",
       "the name is longer than 255 UTF-16 units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.posix, file_name_problem(PathStyle::posix, c.name));
    EXPECT_EQ(c.windows, file_name_problem(PathStyle::windows, c.name));
  }
  // Windows counts UTF-16 units: 100 kana (300 bytes) fit, 128 rockets (256 units) do not.
  std::string kana;
  // 100 units for Windows but 300 bytes for posix, so the two styles disagree on one name.
  for (int i = 0; i < 100; ++i) kana += "\xE3\x81\x82";
  EXPECT_EQ("", file_name_problem(PathStyle::windows, kana));
  EXPECT_EQ("the name is longer than 255 bytes", file_name_problem(PathStyle::posix, kana));
  std::string rockets;
  // Two units each make 256, one past the limit, though there are only 128 characters.
  for (int i = 0; i < 128; ++i) rockets += "\xF0\x9F\x9A\x80";
  EXPECT_EQ("the name is longer than 255 UTF-16 units",
            file_name_problem(PathStyle::windows, rockets));
}

TEST(FileNameRoom, WhatTheFolderLeavesOfTheWindowsPathLimit) {
  struct Case {
    std::string folder;
    std::size_t room;
  };
  // A separator at the end changes nothing: both spellings of the Tickwells folder take 12 units
  // and one separator, leaving 246. With 254 letters the folder takes 257 and the separator one,
  // leaving 1; with 255 nothing is left, and 400 must give 0 too, not a wrapped number.
  const Case cases[] = {
      {"C:\\", 256},  // "C:\" and the name: 259 units
      {"C:\\Tickwells", 246},
      {"C:\\Tickwells\\", 246},
      {"\\\\server\\share\\Tickwells", 234},
      {"C:\\Caf\xC3\xA9", 251},
      {"C:\\" + std::string(254, 'a'), 1},
      {"C:\\" + std::string(255, 'a'), 0},
      {"C:\\" + std::string(400, 'a'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(c.room, file_name_room(PathStyle::windows, c.folder));
    // The posix style sets no limit, however long the folder is.
    EXPECT_EQ(std::numeric_limits<std::size_t>::max(), file_name_room(PathStyle::posix, c.folder));
  }
}

}  // namespace
}  // namespace tickwell
