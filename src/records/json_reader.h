// The strict JSON reader of record files, as a cursor over the text: the
// generic parser and the typed readers of documents and client states both
// walk the text with it, so they accept and refuse exactly the same texts.
#pragma once

#include <cstdint>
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
  char peek();
  // Nothing but white space is left; throws ParseFailure otherwise.
  void finish();

  // Consumes '{'; false (with the '}' consumed) when the object is empty.
  bool enter_object();
  // A member's key and its ':'; the view lasts until the next string read.
  std::string_view read_key();
  // After a member's value: true at ',' (another member follows), false at '}'.
  bool more_members();
  bool enter_array();
  bool more_elements();

  // The next value as a string; the view lasts until the next string read.
  std::string_view read_string();
  JsonNumber read_number();
  bool read_bool();
  void read_null();

  // The next value, whatever it is, validated and dropped.
  void skip_value();
  // The next value as a generic JSON value.
  Json parse_value();

 private:
  void skip_white_space();
  [[noreturn]] static void fail();
  void expect(char c);
  void enter();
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
