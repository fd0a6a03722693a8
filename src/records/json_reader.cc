// The strict JSON cursor: strict UTF-8, RFC 8259 grammar plus NaN and the
// infinities, lone surrogate escapes kept as WTF-8, bounded nesting.
#include "records/json_reader.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "records/utf8.h"

namespace tickwell::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal floating text that from_chars finds out of range: its magnitude
// is either beyond the largest double (infinity, as Python reads it) or below
// the smallest (zero).
double out_of_range_value(std::string_view text) {
  // Expects a token whose grammar read_number has already checked, so the bytes after the
  // exponent's sign are digits. For 1e400 there is one integer digit, the first non-zero digit has
  // index 0, and the sum is 1 - 1 - 0 + 400 = 400: infinity.
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t i = negative ? 1 : 0;
  long long integer_digits = 0, digit_index = 0, first_non_zero = -1;
  bool seen_point = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      seen_point = true;
      continue;
    }
    if (!seen_point) ++integer_digits;
    // The index counts digits on both sides of the point. It stays -1 when all are zero, which
    // gives zero below whatever the exponent is.
    if (first_non_zero < 0 && text[i] != '0') first_non_zero = digit_index;
    ++digit_index;
  }
  long long exponent = 0;
  if (i < text.size()) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      // Digits past this bound are dropped, so an absurdly long exponent cannot overflow; its size
      // and sign still decide between infinity and zero.
      if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exp_negative) exponent = -exponent;
  }
  // Decimal exponent of the leading digit: 123 -> 2, 0.001 -> -3.
  const long long magnitude_exponent = integer_digits - 1 - first_non_zero + exponent;
  // Comparing with 0 is enough: texts that reach this point lie hundreds of decimal places to one
  // side or the other.
  const double magnitude = (first_non_zero >= 0 && magnitude_exponent > 0)
                               ? std::numeric_limits<double>::infinity()
                               : 0.0;
  return negative ? -magnitude : magnitude;
}

}  // namespace

// Keeps pointers into `text` without copying it, so the text must outlive the reader. A larger
// limit from the caller is cut to MAX_CHANGES_NESTING, which bounds the recursion of skip_value
// and parse_value.
JsonReader::JsonReader(std::string_view text, int max_nesting)
    : begin_(text.data()),
      p_(text.data()),
      end_(text.data() + text.size()),
      max_nesting_(max_nesting < MAX_CHANGES_NESTING ? max_nesting : MAX_CHANGES_NESTING) {}

// Leaves p_ and depth_ as they stand, since offset() and too_deep() are read after the throw.
void JsonReader::fail() { throw ParseFailure{}; }

// To be called after the last value; the value readers stop right behind their value and would let
// `{} x` pass.
void JsonReader::finish() {
  skip_white_space();
  if (p_ != end_) fail();
}

void JsonReader::skip_utf8_sequence() {
  const auto byte = [&](std::ptrdiff_t k) -> unsigned {
    // A position past the end reads as 0, which no range below accepts, so a sequence cut off by
    // the end of the text fails without a read beyond it.
    return p_ + k < end_ ? static_cast<unsigned char>(p_[k]) : 0;
  };
  const unsigned lead = byte(0);
  // These bounds are for the second byte only, where overlong forms, surrogates and too large code
  // points show; later bytes take the full 80 to BF.
  unsigned lo = 0x80, hi = 0xBF;
  int length;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    // Stray continuation bytes, C0, C1 and everything from F5 up cannot start a sequence.
    fail();
  }
  const unsigned second = byte(1);
  if (second < lo || second > hi) fail();
  for (int k = 2; k < length; ++k) {
    const unsigned b = byte(k);
    if (b < 0x80 || b > 0xBF) fail();
  }
  // Moves only once the whole sequence has passed, so after a failure offset() points at its lead
  // byte.
  p_ += length;
}

// `start` is the first byte after the opening quote and p_ the byte that stopped the fast loop.
// While no backslash turns up, the result is a view straight into the text; each round deals with
// one stopping byte and then crosses the next plain run.
std::string_view JsonReader::read_string_rest(const char* start) {
  for (;;) {
    if (p_ == end_) fail();
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      std::string_view view(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      return view;
    }
    if (c >= 0x80) {
      skip_utf8_sequence();
    } else if (c == '\\') {
      // An escape makes the value differ from the text, so from here on it is built in scratch_,
      // beginning with what was crossed since `start`.
      return read_string_slow(start);
    } else {
      fail();  // a control character
    }
    p_ = plain_run_end(p_);
  }
}

// Overwrites scratch_, which ends the life of a view returned from it earlier. For `ab\nc"` it
// takes over `ab`, adds a line feed for the escape, then appends the run `c` and stops at the
// quote.
std::string_view JsonReader::read_string_slow(const char* start) {
  scratch_.assign(start, static_cast<std::size_t>(p_ - start));
  for (;;) {
    if (p_ == end_) fail();
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return scratch_;
    }
    if (c == '\\') {
      read_escape(scratch_);
    } else if (c >= 0x80) {
      // The bytes are copied as they stand, but only after the check has moved p_ past them.
      const char* from = p_;
      skip_utf8_sequence();
      scratch_.append(from, static_cast<std::size_t>(p_ - from));
    } else {
      fail();  // a control character
    }
    const char* run = p_;
    p_ = plain_run_end(run);
    scratch_.append(run, static_cast<std::size_t>(p_ - run));
  }
}

unsigned JsonReader::read_hex4() {
  // Checked once for all four digits, so the loop can read without looking at the end.
  if (end_ - p_ < 4) fail();
  unsigned value = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = *p_++;
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      fail();
    }
    // The first digit weighs most: `00e9` goes 0, 0, 14, then 14 * 16 + 9 = 233.
    value = value * 16 + digit;
  }
  return value;
}

// Entered with p_ on the backslash and left with p_ just past the whole escape, or past both
// escapes of a surrogate pair.
void JsonReader::read_escape(std::string& out) {
  ++p_;  // the backslash
  if (p_ >= end_) fail();
  const char c = *p_++;
  switch (c) {
    case '"':
      out.push_back('"');
      return;
    case '\\':
      out.push_back('\\');
      return;
    case '/':
      out.push_back('/');
      return;
    case 'b':
      out.push_back('\b');
      return;
    case 'f':
      out.push_back('\f');
      return;
    case 'n':
      out.push_back('\n');
      return;
    case 'r':
      out.push_back('\r');
      return;
    case 't':
      out.push_back('\t');
      return;
    case 'u':
      break;
    default:
      fail();
  }
  unsigned cp = read_hex4();
  // Six bytes is the length of a complete second escape; with fewer left there can be no pair.
  if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
    // A high surrogate pairs with a low one that follows at once; otherwise
    // both stay lone, as Python reads them.
    const char* save = p_;
    p_ += 2;
    const unsigned low = read_hex4();
    if (low >= 0xDC00 && low <= 0xDFFF) {
      // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    } else {
      // Steps back to the second backslash so that the caller's loop reads that escape on its own;
      // otherwise its character would be lost.
      p_ = save;
    }
  }
  append_wtf8(out, cp);
}

// Scans with a local pointer and moves p_ once the token's shape is known. A token without
// fraction or exponent is an integer; all others go through from_chars.
JsonNumber JsonReader::read_number() {
  skip_white_space();
  JsonNumber number;
  const char* const start = p_;
  const char* const end = end_;
  const char* p = p_;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  // Without a digit only the three named values are left. `-NaN` is refused, as is the '\0' that
  // peek gives at the end of the text.
  if (p == end || !is_digit(*p)) {
    const std::string_view rest(start, static_cast<std::size_t>(end - start));
    if (rest.starts_with("NaN")) {
      p_ += 3;
      number.is_integer = false;
      number.floating = std::numeric_limits<double>::quiet_NaN();
      return number;
    }
    if (rest.starts_with("Infinity") || rest.starts_with("-Infinity")) {
      p_ += negative ? 9 : 8;
      number.is_integer = false;
      number.floating = negative ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
      return number;
    }
    fail();
  }
  // The integer digits' magnitude, eight digits at a time where it can. It is
  // exact up to 19 digits; with more (no leading zeros) it is beyond any int64.
  std::uint64_t magnitude = 0;
  const char* const digits = p;
  // A leading zero stands alone: `012` reads as 0 and leaves `12`, which the next step refuses
  // because it wants a comma, a bracket or the end.
  if (*p == '0') {
    ++p;
  } else {
    while (end - p >= 8) {
      const std::uint64_t word = load8(p);
      if (!all_digits(word)) break;
      // Shifts the value so far by eight decimal places: nine digits 123456789 take one round to
      // 12345678, and the loop below adds the 9.
      magnitude = magnitude * 100'000'000 + eight_digits_value(word);
      p += 8;
    }
    while (p < end && is_digit(*p)) magnitude = magnitude * 10 + static_cast<unsigned>(*p++ - '0');
  }
  // Taken before p moves into a fraction. The count decides, not the magnitude, because with 20 or
  // more digits the unsigned value may have wrapped round to something small.
  const bool beyond_int64 = p - digits > 19;
  bool floating = false;
  if (p < end && *p == '.') {
    ++p;
    // A point needs a digit after it, so `1.` fails here.
    if (p == end || !is_digit(*p)) fail();
    while (p < end && is_digit(*p)) ++p;
    floating = true;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !is_digit(*p)) fail();
    while (p < end && is_digit(*p)) ++p;
    floating = true;
  }
  // Must come before the token is cut out below, which ends at p_.
  p_ = p;
  if (!floating) {
    // Saturated to the int64 range; 0 - magnitude wraps to the negative value.
    constexpr std::uint64_t MIN_MAGNITUDE = std::uint64_t{1} << 63;
    // The two signs differ by one at the limit: -9223372036854775808 is exact, while
    // 9223372036854775808 already saturates to the largest int64.
    if (negative) {
      number.integer = beyond_int64 || magnitude > MIN_MAGNITUDE
                           ? std::numeric_limits<std::int64_t>::min()
                           : static_cast<std::int64_t>(0 - magnitude);
    } else {
      number.integer = beyond_int64 || magnitude >= MIN_MAGNITUDE
                           ? std::numeric_limits<std::int64_t>::max()
                           : static_cast<std::int64_t>(magnitude);
    }
    return number;
  }
  number.is_integer = false;
  const std::string_view token(start, static_cast<std::size_t>(p_ - start));
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), number.floating,
                                         std::chars_format::general);
  // On this error from_chars leaves its output untouched, so the value has to be supplied here.
  if (ec == std::errc::result_out_of_range) {
    number.floating = out_of_range_value(token);
  } else if (ec != std::errc() || ptr != token.data() + token.size()) {
    fail();
  }
  return number;
}

void JsonReader::read_literal(std::string_view word) {
  skip_white_space();
  // The length is compared first so that the view never reaches past the end. What follows the
  // word is not looked at: in `nullx` the `x` is left for the next step to refuse.
  if (static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::string_view(p_, word.size()) != word) {
    fail();
  }
  p_ += word.size();
}

void JsonReader::read_null() { read_literal("null"); }

// Takes the same branches as parse_value, so a dropped value has to be as well formed as a kept
// one. The depth check in enter_container ends the recursion.
void JsonReader::skip_value() {
  switch (peek()) {
    case '{':
      if (enter_object()) {
        do {
          read_key();
          skip_value();
        } while (more_members());
      }
      return;
    case '[':
      if (enter_array()) {
        do {
          skip_value();
        } while (more_elements());
      }
      return;
    case '"':
      read_string();
      return;
    case 't':
    case 'f':
      read_bool();
      return;
    case 'n':
      read_null();
      return;
    // Also reached at the end of the text and for any stray byte; read_number refuses both.
    default:
      read_number();
      return;
  }
}

Json JsonReader::parse_value() {
  switch (peek()) {
    case '{': {
      Json object = Json::object();
      if (!enter_object()) return object;
      // Members in first-seen order; a repeated key takes the later value in
      // the earlier place, as Python's dict does. Small objects are searched,
      // larger ones indexed.
      std::vector<std::pair<std::string, Json>> members;
      std::unordered_map<std::string, std::size_t> index;
      do {
        // Copied before the value is parsed: the view may lie in scratch_, which the next string
        // read overwrites.
        std::string key(read_key());
        Json value = parse_value();
        // The size stands for "not found", since no member has that position yet.
        std::size_t found = members.size();
        if (members.size() < 16) {
          for (std::size_t k = 0; k < members.size(); ++k) {
            if (members[k].first == key) {
              found = k;
              break;
            }
          }
        } else {
          // Built once, when a key arrives with 16 members already held. Members are only appended
          // or replaced in place, so the stored positions stay right.
          if (index.empty()) {
            for (std::size_t k = 0; k < members.size(); ++k) index.emplace(members[k].first, k);
          }
          // A new key is copied into the index, because the string itself is moved into `members`
          // afterwards.
          const auto it = index.find(key);
          if (it != index.end())
            found = it->second;
          else
            index.emplace(key, members.size());
        }
        if (found < members.size()) {
          // {"a":1,"b":2,"a":3} ends as a = 3, b = 2.
          members[found].second = std::move(value);
        } else {
          members.emplace_back(std::move(key), std::move(value));
        }
      } while (more_members());
      // The keys are unique by now: the map is made from them as they stand.
      return Json(Json::object_t(std::make_move_iterator(members.begin()),
                                 std::make_move_iterator(members.end())));
    }
    case '[': {
      Json array = Json::array();
      if (!enter_array()) return array;
      // Stays valid through the loop: the recursive calls build values of their own and never
      // touch `array`.
      auto& elements = *array.get_ptr<Json::array_t*>();
      do {
        elements.push_back(parse_value());
      } while (more_elements());
      return array;
    }
    case '"':
      return Json(std::string(read_string()));
    case 't':
    case 'f':
      return Json(read_bool());
    case 'n':
      read_null();
      return Json(nullptr);
    default: {
      const JsonNumber n = read_number();
      if (n.is_integer) return Json(n.integer);
      return Json(n.floating);
    }
  }
}

}  // namespace tickwell::detail
