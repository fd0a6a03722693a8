// Truthiness, integer and text coercion, and white space.
#include "records/values.h"

#include <unicode/uchar.h>

#include <cmath>
#include <limits>
#include <vector>

#include "records/json_writer.h"
#include "records/utf8.h"

namespace tickwell {

namespace {

constexpr std::int64_t INT_MAX64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t INT_MIN64 = std::numeric_limits<std::int64_t>::min();

// The decimal value of a digit of any script, or -1.
int decimal_digit(char32_t c) {
  // ASCII is settled here without asking ICU, which is needed only for digits of other scripts.
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c < 0x80) return -1;
  if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

// Reads an optional sign and decimal digits with white space around them. Text of any other form
// gives nullopt, while a number too large for 64 bits gives the nearest limit.
std::optional<std::int64_t> parse_integer_text(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, length] = detail::decode_wtf8(text, i);
    // A real U+FFFD in the text decodes with length 3; length 1 marks a byte that could not be
    // decoded.
    if (c == 0xFFFD && length == 1 && static_cast<unsigned char>(text[i]) >= 0x80) {
      return std::nullopt;  // not UTF-8
    }
    chars.push_back(c);
    i += length;
  }
  std::size_t begin = 0, end = chars.size();
  while (begin < end && is_white_space(chars[begin])) ++begin;
  while (end > begin && is_white_space(chars[end - 1])) --end;
  bool negative = false;
  if (begin < end && (chars[begin] == '+' || chars[begin] == '-')) {
    negative = chars[begin] == '-';
    ++begin;
  }
  // Empty text, white space alone and a lone sign all end here.
  if (begin == end) return std::nullopt;
  // Accumulated negatively so that the minimum fits; saturated beyond 64 bits.
  std::int64_t value = 0;
  // Once set, the value no longer changes, but the remaining characters are still checked, so a
  // huge number followed by a letter is refused and not saturated.
  bool saturated = false;
  for (std::size_t i = begin; i < end; ++i) {
    // "1_000" reads as 1000, while "_1", "1_" and "1__0" are refused.
    if (chars[i] == '_') {
      // Single underscores between digits only.
      if (i == begin || i + 1 == end || decimal_digit(chars[i + 1]) < 0) return std::nullopt;
      continue;
    }
    const int digit = decimal_digit(chars[i]);
    if (digit < 0) return std::nullopt;
    if (saturated) continue;
    // Tests before multiplying, because signed overflow is undefined. Division cuts toward zero,
    // so the limit is exact: with -922337203685477580 so far, a digit 8 gives exactly the minimum
    // and a digit 9 saturates.
    if (value < (INT_MIN64 + digit) / 10) {
      saturated = true;
    } else {
      value = value * 10 - digit;
    }
  }
  if (saturated) return negative ? INT_MIN64 : INT_MAX64;
  if (negative) return value;
  // The minimum has no positive counterpart, so negating it would overflow; +9223372036854775808
  // becomes the maximum instead.
  return value == INT_MIN64 ? INT_MAX64 : -value;
}

}  // namespace

bool truthy(const Json* value) {
  if (value == nullptr) return false;
  switch (value->type()) {
    case Json::value_t::boolean:
      return value->get<bool>();
    case Json::value_t::number_integer:
      return value->get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned:
      return value->get<std::uint64_t>() != 0;
    case Json::value_t::number_float:
      return value->get<double>() != 0.0;  // NaN is true
    case Json::value_t::string:
      // Only the length counts, so "0" and "false" are true.
      return !value->get_ptr<const std::string*>()->empty();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
      return !value->empty();
    default:
      return false;  // null, discarded
  }
}

std::optional<std::int64_t> coerce_int(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const std::uint64_t v = value.get<std::uint64_t>();
      // Values above the signed maximum would not fit the result, so they are held at it.
      return v > static_cast<std::uint64_t>(INT_MAX64) ? INT_MAX64 : static_cast<std::int64_t>(v);
    }
    case Json::value_t::number_float: {
      const double v = value.get<double>();
      // NaN and the infinities have no integer value, and casting them would be undefined.
      if (!std::isfinite(v)) return std::nullopt;
      // 2^63 is exact as a double; anything at or beyond it saturates.
      if (v >= 9223372036854775808.0) return INT_MAX64;
      if (v <= -9223372036854775808.0) return INT_MIN64;
      // The range checks above keep this cast defined; -2.7 gives -2.
      return static_cast<std::int64_t>(v);  // cut toward zero
    }
    case Json::value_t::string:
      return parse_integer_text(*value.get_ptr<const std::string*>());
    default:
      return std::nullopt;
  }
}

std::string coerce_text(const Json& value) {
  if (value.is_string()) return *value.get_ptr<const std::string*>();
  std::string out;
  // is_number_integer() is also true for unsigned values, which must not pass through the signed
  // type; they are left to the compact writer.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    detail::append_integer(out, value.get<std::int64_t>());
  } else {
    detail::append_compact(out, value);
  }
  return out;
}

bool is_white_space(char32_t c) {
  // Takes in tab to carriage return, the separators 0x1C to 0x1F, and the space.
  if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto [c, length] = detail::decode_wtf8(utf8, i);
    // An undecodable byte comes back as U+FFFD, which is not white space, so such text is not
    // blank.
    if (!is_white_space(c)) return false;
    i += length;
  }
  return true;
}

// Searches the entries in order and compares each key. The result points into the object, so it
// lasts only as long as that entry does.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (const auto& entry : *object.get_ptr<const Json::object_t*>()) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

}  // namespace tickwell
