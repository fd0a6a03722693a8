// JSON text writers shared by the record file, the document writer and the
// client state handed to the page.
#include "records/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "records/json_reader.h"
#include "records/utf8.h"

namespace tickwell::detail {

namespace {

constexpr char HEX[] = "0123456789abcdef";

// For each byte: 0 written as it is, 1 needs an escape or UTF-8 decoding.
constexpr std::array<std::uint8_t, 256> make_ascii_table() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') ? 1 : 0;
  }
  return table;
}
constexpr auto NEEDS_ASCII_ESCAPE = make_ascii_table();

void append_u_escape(std::string& out, unsigned unit) {
  const char escape[6] = {'\\', 'u', HEX[(unit >> 12) & 0xF], HEX[(unit >> 8) & 0xF],
                          HEX[(unit >> 4) & 0xF], HEX[unit & 0xF]};
  out.append(escape, 6);
}

// The short escapes Python uses; false for other characters.
bool append_short_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out.append("\\\""); return true;
    case '\\': out.append("\\\\"); return true;
    case '\n': out.append("\\n"); return true;
    case '\r': out.append("\\r"); return true;
    case '\t': out.append("\\t"); return true;
    case '\b': out.append("\\b"); return true;
    case '\f': out.append("\\f"); return true;
    default: return false;
  }
}

void append_indent(std::string& out, std::string_view newline, int depth) {
  out.append(newline);
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

void append_ascii_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    std::size_t run = i;
    while (run < n && !NEEDS_ASCII_ESCAPE[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text.data() + i, run - i);
    i = run;
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (!append_short_escape(out, c)) append_u_escape(out, c);
      ++i;
      continue;
    }
    const auto [cp, length] = decode_wtf8(text, i);
    i += length;
    if (cp >= 0x10000) {
      const unsigned v = cp - 0x10000;
      append_u_escape(out, 0xD800 + (v >> 10));
      append_u_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
      append_u_escape(out, cp);
    }
  }
  out.push_back('"');
}

void append_compact_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    std::size_t run = i;
    while (run < n) {
      const auto c = static_cast<unsigned char>(text[run]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++run;
    }
    out.append(text.data() + i, run - i);
    i = run;
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (!append_short_escape(out, c)) append_u_escape(out, c);
      ++i;
      continue;
    }
    const auto [cp, length] = decode_wtf8(text, i);
    const bool stray = cp == 0xFFFD && length == 1;
    if (stray || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0x2028 || cp == 0x2029) {
      append_u_escape(out, cp);
    } else {
      out.append(text.data() + i, length);
    }
    i += length;
  }
  out.push_back('"');
}

void append_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_python_float(std::string& out, double value) {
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
    out.push_back('-');
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());
  if (point > -4 && point <= 16) {
    if (point <= 0) {
      out.append("0.");
      out.append(static_cast<std::size_t>(-point), '0');
      out.append(digits);
    } else if (point >= count) {
      out.append(digits);
      out.append(static_cast<std::size_t>(point - count), '0');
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
  if (magnitude < 10) out.push_back('0');
  append_integer(out, magnitude);
}

namespace {

void append_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: out.append(value.get<bool>() ? "true" : "false"); return;
    case Json::value_t::number_integer: append_integer(out, value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: {
      char buffer[24];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>());
      out.append(buffer, result.ptr);
      return;
    }
    case Json::value_t::number_float: append_python_float(out, value.get<double>()); return;
    default: out.append("null"); return;  // null, and kinds no reader makes
  }
}

}  // namespace

void append_pretty(std::string& out, const Json& value, std::string_view newline, int depth) {
  if (depth >= MAX_NESTING && (value.is_object() || value.is_array())) {
    throw std::runtime_error("cannot write a JSON value nested deeper than " +
                             std::to_string(MAX_NESTING) + " levels");
  }
  if (value.is_object()) {
    const auto& object = *value.get_ptr<const Json::object_t*>();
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

void append_compact(std::string& out, const Json& value, int depth) {
  if (depth >= MAX_NESTING && (value.is_object() || value.is_array())) {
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
