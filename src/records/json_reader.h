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

namespace tickwell::detail {

// Deepest nesting of arrays and objects a record text may have; deeper texts
// are unreadable. It bounds the recursion of every reader and writer.
inline constexpr int MAX_NESTING = 1000;

// Thrown inside the reader when the text is not a record text; the entry
// points catch it and answer nullopt.
struct ParseFailure {};

struct JsonNumber {
  bool is_integer = true;
  std::int64_t integer = 0;  // saturated to the 64-bit range
  double floating = 0.0;     // NaN and the infinities included
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text);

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
  // When the next key is exactly `quoted` (the key in quotes, as its bytes
  // stand in the text), consumes it and its ':' and answers true; otherwise
  // consumes nothing more than white space.
  bool match_key(std::string_view quoted) {
    skip_white_space();
    if (static_cast<std::size_t>(end_ - p_) < quoted.size() ||
        std::memcmp(p_, quoted.data(), quoted.size()) != 0) {
      return false;
    }
    p_ += quoted.size();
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
  static constexpr std::uint64_t byte_swap(std::uint64_t v) {
    std::uint64_t out = 0;
    for (int i = 0; i < 8; ++i) out |= ((v >> (8 * i)) & 0xFF) << (8 * (7 - i));
    return out;
  }
  // Eight bytes with the first in the lowest byte, on any byte order.
  static std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = byte_swap(v);
    return v;
  }
  // The high bit of each byte of a little-endian word that is a quote, a
  // backslash, a control character or not ASCII. Bytes above a flagged one may
  // be flagged falsely (borrows), so only the lowest flag is exact.
  static std::uint64_t special_bytes(std::uint64_t v) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
    const auto zero_byte = [](std::uint64_t x) { return (x - ONES) & ~x & HIGH; };
    return zero_byte(v ^ (ONES * '"')) | zero_byte(v ^ (ONES * '\\')) |
           ((v - ONES * 0x20) & ~v & HIGH) | (v & HIGH);
  }
  // Crosses white space; runs of spaces (indentation) a word at a time. Works
  // on a local copy of the position, since stores through a char pointer
  // could alias p_ and keep it in memory.
  void skip_white_space() {
    constexpr std::uint64_t SPACES = 0x2020202020202020ULL;
    const char* p = p_;
    const char* const end = end_;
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
    if (++depth_ > MAX_NESTING) fail();
    skip_white_space();
    if (p_ < end_ && *p_ == close) {
      ++p_;
      --depth_;
      return false;
    }
    return true;
  }
  // The string whose opening quote was just consumed.
  std::string_view read_string_body() {
    const char* const start = p_;
    const char* p = p_;
    const char* const end = end_;
    // Eight bytes at a time while none is a quote, a backslash, a control
    // character or part of a multi-byte sequence.
    while (end - p >= 8) {
      const std::uint64_t special = special_bytes(load8(p));
      if (special != 0) {
        p += std::countr_zero(special) / 8;
        break;
      }
      p += 8;
    }
    while (p < end) {
      const auto c = static_cast<unsigned char>(*p);
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        ++p;
      } else if (c == '"') {
        p_ = p + 1;
        return std::string_view(start, static_cast<std::size_t>(p - start));
      } else {
        break;
      }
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

  const char* p_;
  const char* end_;
  int depth_ = 0;
  std::string scratch_;
};

}  // namespace tickwell::detail
