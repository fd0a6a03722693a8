// The strict JSON reader of record files, as a cursor over the text: the
// generic parser and the typed readers of documents and client states both
// walk the text with it, so they accept and refuse exactly the same texts.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "records/record_file.h"
#include "records/word_bytes.h"

namespace tickwell::detail {

// Deepest nesting of arrays and objects a record text may have; deeper texts
// are unreadable. A checklist whose tasks go MAX_TASK_DEPTH (500) levels deep
// nests two levels more than twice that: the document and its task list,
// then a task and its children array per level. So every tree a checklist can
// hold is readable, and no readable file holds a task the sanitiser would
// cut away.
inline constexpr int MAX_RECORD_NESTING = 1002;
// A page call's arguments wrap a whole client state in their array: one
// level more than a file.
inline constexpr int MAX_CALL_NESTING = MAX_RECORD_NESTING + 1;
// A save's task edits hold inserted tasks two levels below a file's tasks:
// the argument array, the edit list, the edit and its insert list, against
// the document and its task list. No reader goes deeper, so this bounds
// every reader's recursion; the writers keep to MAX_RECORD_NESTING.
inline constexpr int MAX_CHANGES_NESTING = MAX_RECORD_NESTING + 2;

// Thrown inside the reader when the text is not a record text; the entry
// points catch it and answer nullopt.
struct ParseFailure {};

struct JsonNumber {
  bool is_integer = true;
  std::int64_t integer = 0;  // saturated to the 64-bit range
  double floating = 0.0;     // NaN and the infinities included
};

// A member's key as it stands in the text, quotes included (at most 16 bytes),
// laid out for comparison a word at a time.
class QuotedKey {
 public:
  // The key of the member named `name` (at most 14 bytes, no escapes).
  consteval explicit QuotedKey(std::string_view name) : size_(name.size() + 2) {
    if (size_ > 16) throw "a quoted key of more than 16 bytes";
    text_[0] = '"';
    for (std::size_t k = 0; k < name.size(); ++k) text_[k + 1] = name[k];
    text_[size_ - 1] = '"';
    for (std::size_t k = 0; k < size_; ++k) {
      const int shift = static_cast<int>(8 * (k % 8));
      words_[k / 8] |= std::uint64_t{static_cast<unsigned char>(text_[k])} << shift;
      masks_[k / 8] |= std::uint64_t{0xFF} << shift;
    }
  }
  std::string_view text() const { return std::string_view(text_, size_); }

 private:
  friend class JsonReader;
  char text_[16] = {};
  std::size_t size_;
  std::uint64_t words_[2] = {0, 0};
  std::uint64_t masks_[2] = {0, 0};
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text, int max_nesting = MAX_RECORD_NESTING);

  // After a ParseFailure: how far into the text the reader got (in bytes),
  // which is at or just past where the text went wrong, and whether it
  // failed by going deeper than its nesting limit.
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
  bool too_deep() const { return depth_ > max_nesting_; }

  // The first byte of the next value after white space ('\0' at the end).
  char peek() {
    skip_white_space();
    return p_ < end_ ? *p_ : '\0';
  }
  // Nothing but white space is left; throws ParseFailure otherwise.
  void finish();

  // Consumes '{'; false (with the '}' consumed) when the object is empty.
  bool enter_object() { return enter_container('{', '}'); }
  // A member's key and its ':'; the view lasts until the next string read.
  std::string_view read_key() {
    expect('"');
    const std::string_view key = read_string_body();
    expect(':');
    return key;
  }
  // When the next key is exactly `key` (byte for byte as it stands in the
  // text), consumes it and its ':' and answers true; otherwise consumes
  // nothing more than white space.
  bool match_key(const QuotedKey& key) {
    skip_white_space();
    if (end_ - p_ >= 16) {
      // Two words cover the key; bytes beyond it are masked off.
      if ((((load8(p_) ^ key.words_[0]) & key.masks_[0]) |
           ((load8(p_ + 8) ^ key.words_[1]) & key.masks_[1])) != 0) {
        return false;
      }
    } else if (static_cast<std::size_t>(end_ - p_) < key.size_ ||
               std::memcmp(p_, key.text_, key.size_) != 0) {
      return false;
    }
    p_ += key.size_;
    expect(':');
    return true;
  }
  // After a member's value: true at ',' (another member follows), false at '}'.
  bool more_members() { return more('}'); }
  bool enter_array() { return enter_container('[', ']'); }
  bool more_elements() { return more(']'); }

  // The next value as a string; the view lasts until the next string read.
  std::string_view read_string() {
    expect('"');
    return read_string_body();
  }
  JsonNumber read_number();
  bool read_bool() {
    skip_white_space();
    if (end_ - p_ >= 4 && std::memcmp(p_, "true", 4) == 0) {
      p_ += 4;
      return true;
    }
    if (end_ - p_ >= 5 && std::memcmp(p_, "false", 5) == 0) {
      p_ += 5;
      return false;
    }
    fail();
  }
  void read_null();

  // The next value, whatever it is, validated and dropped.
  void skip_value();
  // The next value as a generic JSON value.
  Json parse_value();

 private:
  // Whether all eight bytes are ASCII digits.
  static bool all_digits(std::uint64_t v) {
    // A byte is a digit when its high nibble is 3 and adding 6 keeps it so;
    // a carry out of a byte only happens where that byte already fails.
    constexpr std::uint64_t HIGH_NIBBLES = 0xF0F0F0F0F0F0F0F0ULL;
    return ((v & HIGH_NIBBLES) | (((v + 0x0606060606060606ULL) & HIGH_NIBBLES) >> 4)) ==
           0x3333333333333333ULL;
  }
  // The value of eight ASCII digits, the first in the lowest byte: pairs,
  // then fours, then all eight combined by multiplication.
  static std::uint64_t eight_digits_value(std::uint64_t v) {
    v -= 0x3030303030303030ULL;
    v = v * 10 + (v >> 8);
    constexpr std::uint64_t PAIRS = 0x000000FF000000FFULL;
    constexpr std::uint64_t HIGH_PAIRS = 100 + (1'000'000ULL << 32);
    constexpr std::uint64_t LOW_PAIRS = 1 + (10'000ULL << 32);
    return (((v & PAIRS) * HIGH_PAIRS + ((v >> 16) & PAIRS) * LOW_PAIRS) >> 32) & 0xFFFFFFFFULL;
  }
  // Crosses white space; most calls find none, and runs of spaces
  // (indentation) go a word at a time. Works on a local copy of the position,
  // since stores through a char pointer could alias p_ and keep it in memory.
  void skip_white_space() {
    constexpr std::uint64_t SPACES = 0x2020202020202020ULL;
    const char* p = p_;
    const char* const end = end_;
    if (p == end || static_cast<unsigned char>(*p) > ' ') return;
    // The one space after a ':' or ',' is taken by a guess that the next
    // byte confirms, so the position does not wait on a word's bytes.
    if (*p == ' ' && end - p >= 2 && static_cast<unsigned char>(p[1]) > ' ') {
      p_ = p + 1;
      return;
    }
    while (p < end) {
      const char c = *p;
      if (c == ' ') {
        if (end - p >= 8) {
          const std::uint64_t others = load8(p) ^ SPACES;
          p += others == 0 ? 8 : std::countr_zero(others) / 8;
        } else {
          ++p;
        }
      } else if (c == '\n' || c == '\r' || c == '\t') {
        ++p;
      } else {
        break;
      }
    }
    p_ = p;
  }
  [[noreturn]] static void fail();
  void expect(char c) {
    skip_white_space();
    if (p_ >= end_ || *p_ != c) fail();
    ++p_;
  }
  // After a member or element: true at ',', false at the closing bracket.
  bool more(char close) {
    const char c = peek();
    ++p_;
    if (c == ',') return true;
    if (c == close) {
      --depth_;
      return false;
    }
    fail();
  }
  // The rest of a string from the first byte the fast loop does not take.
  std::string_view read_string_rest(const char* start);
  bool enter_container(char open, char close) {
    expect(open);
    if (++depth_ > max_nesting_) fail();
    skip_white_space();
    if (p_ < end_ && *p_ == close) {
      ++p_;
      --depth_;
      return false;
    }
    return true;
  }
  // The first byte from p on that is a quote, a backslash, a control
  // character or not ASCII; end_ when there is none.
  const char* plain_run_end(const char* p) const {
    const char* const end = end_;
    while (end - p >= 8) {
      const std::uint64_t special = special_bytes(load8(p));
      if (special != 0) return p + std::countr_zero(special) / 8;
      p += 8;
    }
    while (p < end) {
      const auto c = static_cast<unsigned char>(*p);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++p;
    }
    return p;
  }
  // The string whose opening quote was just consumed.
  std::string_view read_string_body() {
    const char* const start = p_;
    const char* const p = plain_run_end(start);
    if (p < end_ && *p == '"') {
      p_ = p + 1;
      return std::string_view(start, static_cast<std::size_t>(p - start));
    }
    p_ = p;
    return read_string_rest(start);
  }
  void read_literal(std::string_view word);
  std::string_view read_string_slow(const char* start);
  void read_escape(std::string& out);
  unsigned read_hex4();
  // Checks one multi-byte UTF-8 sequence at p_ and moves past it.
  void skip_utf8_sequence();

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  int max_nesting_;
  std::string scratch_;
};

}  // namespace tickwell::detail
