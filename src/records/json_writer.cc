// JSON text writers shared by the record file, the document writer and the
// client state handed to the page.
#include "records/json_writer.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "records/json_reader.h"
#include "records/utf8.h"
#include "records/word_bytes.h"

namespace tickwell::detail {

namespace {

constexpr char HEX[] = "0123456789abcdef";

char* write_u_escape(char* out, unsigned unit) {
  out[0] = '\\';
  out[1] = 'u';
  out[2] = HEX[(unit >> 12) & 0xF];
  out[3] = HEX[(unit >> 8) & 0xF];
  out[4] = HEX[(unit >> 4) & 0xF];
  out[5] = HEX[unit & 0xF];
  return out + 6;
}

// The short escapes Python uses; nullptr for other characters.
char* write_short_escape(char* out, unsigned char c) {
  char letter;
  switch (c) {
    case '"':
      letter = '"';
      break;
    case '\\':
      letter = '\\';
      break;
    case '\n':
      letter = 'n';
      break;
    case '\r':
      letter = 'r';
      break;
    case '\t':
      letter = 't';
      break;
    case '\b':
      letter = 'b';
      break;
    case '\f':
      letter = 'f';
      break;
    default:
      // Nothing has been written at this point, so the caller is free to choose another form.
      return nullptr;
  }
  out[0] = '\\';
  out[1] = letter;
  return out + 2;
}

// The shared loop of both string writers. `ascii`: everything outside
// U+0020..U+007E escaped (the file form); otherwise UTF-8 is kept except lone
// surrogates, stray bytes, U+2028 and U+2029.
template <bool ascii>
char* write_string(char* out, std::string_view text) {
  *out++ = '"';
  // `out` is written without bounds checks; the caller provides room for the longest possible
  // result.
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    while (end - p >= 8) {
      const std::uint64_t special = special_bytes(load8(p), ascii);
      // Copies all eight bytes before knowing how many are plain; `out` then advances only over
      // the plain ones and the rest is overwritten. In `abc"defg` three bytes are kept and the
      // quote is handled below.
      std::memcpy(out, p, 8);
      if (special != 0) {
        const int plain = std::countr_zero(special) / 8;
        out += plain;
        p += plain;
        break;
      }
      out += 8;
      p += 8;
    }
    if (p >= end) break;
    const auto c = static_cast<unsigned char>(*p);
    // Takes the last bytes of a text, where fewer than eight remain and the word loop cannot run.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      *out++ = static_cast<char>(c);
      ++p;
      continue;
    }
    if (c < 0x80) {
      char* escaped = write_short_escape(out, c);
      if (escaped == nullptr) {
        // Control characters without a short form need the long one in both forms, since JSON
        // forbids them raw.
        if (ascii || c < 0x20) {
          escaped = write_u_escape(out, c);
        } else {
          *out = static_cast<char>(c);  // U+007F stays in the compact form
          escaped = out + 1;
        }
      }
      out = escaped;
      ++p;
      continue;
    }
    const auto [cp, length] =
        decode_wtf8(std::string_view(p, static_cast<std::size_t>(end - p)), 0);
    if (ascii) {
      if (cp >= 0x10000) {
        // The reverse of the reader's pairing: 0x1F600 gives v = 0xF600, whose upper bits 0x3D
        // make D83D and whose lower ten bits 0x200 make DE00.
        const unsigned v = cp - 0x10000;
        out = write_u_escape(out, 0xD800 + (v >> 10));
        out = write_u_escape(out, 0xDC00 + (v & 0x3FF));
      } else {
        out = write_u_escape(out, cp);
      }
    } else {
      const bool stray = cp == 0xFFFD && length == 1;
      if (stray || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0x2028 || cp == 0x2029) {
        out = write_u_escape(out, cp);
      } else {
        std::memcpy(out, p, length);
        out += length;
      }
    }
    // `length` counts bytes of the input, whatever was written for them.
    p += length;
  }
  *out++ = '"';
  return out;
}

// The line break is the caller's, and each level adds two spaces.
void append_indent(std::string& out, std::string_view newline, int depth) {
  out.append(newline);
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

template <bool ascii>
void append_string(std::string& out, std::string_view text) {
  const std::size_t old = out.size();
  // Grows to the worst case so that write_string can work in place. data() is taken only after
  // this, because growing may move the buffer.
  out.resize(old + max_string_text(text.size()));
  char* end = write_string<ascii>(out.data() + old, text);
  // Cuts the string back to what was written; the length is worked out before the resize takes
  // effect.
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

// This and the next function trust the caller for room at `out`; the append_ forms below size the
// string themselves.
char* write_ascii_string(char* out, std::string_view text) { return write_string<true>(out, text); }
char* write_compact_string(char* out, std::string_view text) {
  return write_string<false>(out, text);
}
void append_ascii_string(std::string& out, std::string_view text) {
  append_string<true>(out, text);
}
void append_compact_string(std::string& out, std::string_view text) {
  append_string<false>(out, text);
}

char* write_integer(char* out, std::int64_t value) {
  // Twenty bytes are just enough for the longest value, -9223372036854775808. No terminating zero
  // is written.
  return std::to_chars(out, out + 20, value).ptr;
}

void append_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_python_float(std::string& out, double value) {
  // to_chars would spell these values in another way; the names used here are the ones
  // JsonReader::read_number accepts.
  if (std::isnan(value)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out.append(value < 0 ? "-Infinity" : "Infinity");
    return;
  }
  // The shortest digits that read back to the same double, then Python's
  // layout: positional when the decimal point falls within -4 < point <= 16.
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  if (text[0] == '-') {
    // The sign goes out first and the rest works on the magnitude; this also keeps negative zero,
    // as `-0.0`.
    out.push_back('-');
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  // Drops the point: 123.45 arrives as 1.2345e+02 and leaves the digits 12345.
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // from_chars does not accept a leading plus, so it is stepped over; a minus is left for it to
  // read.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  // How many digits stand before the decimal point: exponent 2 gives 3, so 12345 becomes 123.45.
  // Zero or less means zeros follow the point first.
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());
  // At the edges, 0.0001 has point -3 and stays positional, 0.00001 has -4 and becomes 1e-05; 1e15
  // has 16 and is written out, 1e16 has 17 and becomes 1e+16.
  if (point > -4 && point <= 16) {
    if (point <= 0) {
      out.append("0.");
      out.append(static_cast<std::size_t>(-point), '0');
      out.append(digits);
    } else if (point >= count) {
      out.append(digits);
      out.append(static_cast<std::size_t>(point - count), '0');
      // The `.0` keeps a whole number floating when it is read back: 1200.0 has the digits 12 and
      // point 4, giving `12`, `00` and `.0`.
      out.append(".0");
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  out.push_back(digits[0]);
  if (count > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  const int magnitude = exponent < 0 ? -exponent : exponent;
  // The exponent has at least two digits, as in 1e-05.
  if (magnitude < 10) out.push_back('0');
  append_integer(out, magnitude);
}

namespace {

// Handles what is neither object, array nor string; both callers deal with those first.
void append_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return;
    case Json::value_t::number_integer:
      append_integer(out, value.get<std::int64_t>());
      return;
    // Kept apart from the signed case, since a value above the int64 range would come out negative
    // there.
    case Json::value_t::number_unsigned: {
      char buffer[24];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>());
      out.append(buffer, result.ptr);
      return;
    }
    case Json::value_t::number_float:
      append_python_float(out, value.get<double>());
      return;
    default:
      out.append("null");
      return;  // null, and kinds no reader makes
  }
}

}  // namespace

// `depth` counts the containers around the value, so one at depth 1002 would be the 1003rd level
// and more than a default JsonReader accepts. The throw can come midway, leaving the opening part
// of the text in `out`.
void append_pretty(std::string& out, const Json& value, std::string_view newline, int depth) {
  if (depth >= MAX_RECORD_NESTING && (value.is_object() || value.is_array())) {
    throw std::runtime_error("cannot write a JSON value nested deeper than " +
                             std::to_string(MAX_RECORD_NESTING) + " levels");
  }
  if (value.is_object()) {
    const auto& object = *value.get_ptr<const Json::object_t*>();
    // Without this case the closing indent would put a line break between the brackets.
    if (object.empty()) {
      out.append("{}");
      return;
    }
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : object) {
      if (!first) out.push_back(',');
      first = false;
      append_indent(out, newline, depth + 1);
      append_ascii_string(out, key);
      out.append(": ");
      append_pretty(out, member, newline, depth + 1);
    }
    // The closing bracket lines up with the line that opened the object, one level less than its
    // members.
    append_indent(out, newline, depth);
    out.push_back('}');
  } else if (value.is_array()) {
    const auto& array = *value.get_ptr<const Json::array_t*>();
    if (array.empty()) {
      out.append("[]");
      return;
    }
    out.push_back('[');
    bool first = true;
    for (const auto& element : array) {
      if (!first) out.push_back(',');
      first = false;
      append_indent(out, newline, depth + 1);
      append_pretty(out, element, newline, depth + 1);
    }
    append_indent(out, newline, depth);
    out.push_back(']');
  } else if (value.is_string()) {
    append_ascii_string(out, *value.get_ptr<const std::string*>());
  } else {
    append_scalar(out, value);
  }
}

// Counts depth as append_pretty does, but puts null in place of a container that is too deep
// instead of throwing, so the result is still complete JSON. Empty containers need no case of
// their own, as no white space is written.
void append_compact(std::string& out, const Json& value, int depth) {
  if (depth >= MAX_RECORD_NESTING && (value.is_object() || value.is_array())) {
    out.append("null");
    return;
  }
  if (value.is_object()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : *value.get_ptr<const Json::object_t*>()) {
      if (!first) out.push_back(',');
      first = false;
      append_compact_string(out, key);
      out.push_back(':');
      append_compact(out, member, depth + 1);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : *value.get_ptr<const Json::array_t*>()) {
      if (!first) out.push_back(',');
      first = false;
      append_compact(out, element, depth + 1);
    }
    out.push_back(']');
  } else if (value.is_string()) {
    append_compact_string(out, *value.get_ptr<const std::string*>());
  } else {
    append_scalar(out, value);
  }
}

}  // namespace tickwell::detail
