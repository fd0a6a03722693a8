// Finding out why a record text or file could not be read.
#include "records/read_problems.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "records/json_reader.h"
#include "storage/paths.h"

namespace tickwell {

namespace fs = std::filesystem;

namespace {

// The offset of the first byte that starts no valid UTF-8 sequence (no
// overlong forms, surrogates or code points beyond U+10FFFF), or npos.
std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end
    // of the text is reported at its lead byte.
    const auto byte = [&](std::size_t k) -> unsigned {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The range of the second byte, narrowed for four leads. After 0xED it ends at 0x9F, so ED A0
    // 80, a surrogate, is refused at its second byte; after 0xE0 it starts at 0xA0, which shuts
    // out overlong forms.
    unsigned lo = 0x80, hi = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    if (byte(1) < lo || byte(1) > hi) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (byte(k) < 0x80 || byte(k) > 0xBF) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// "line L, column C" of a byte offset, columns counted in characters.
std::string place(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      // Continuation bytes add no column: the two bytes of an é move it on by one.
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The reader tells only where it failed and whether depth was the cause, so the general reasons
// are tried before the final one: an empty text would otherwise be called invalid JSON.
std::string text_problem(std::string_view text, int max_nesting) {
  std::optional<std::size_t> failed_at;
  bool too_deep = false;
  {
    detail::JsonReader reader(text, max_nesting);
    try {
      reader.skip_value();
      reader.finish();
    } catch (const detail::ParseFailure&) {
      failed_at = reader.offset();
      too_deep = reader.too_deep();
    }
  }
  if (!failed_at) return "";
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "it is empty";
  if (text.starts_with("\xEF\xBB\xBF")) return "it begins with a byte-order mark";
  const std::size_t invalid = first_invalid_utf8(text);
  // A bad byte beyond the point of failure did not cause it: in {,} followed by 0xFF the reader
  // stops at offset 1 and the byte is at 3, so the JSON error is reported.
  if (invalid != std::string_view::npos && invalid <= *failed_at) {
    return "it is not UTF-8 text (" + place(text, invalid) + ")";
  }
  if (too_deep) {
    return "it is nested more than " + std::to_string(max_nesting) +
           " levels deep (tasks can be nested at most 500 levels deep)";
  }
  return "it is not valid JSON (" + place(text, *failed_at) + ")";
}

}  // namespace

std::string record_text_problem(std::string_view text) {
  return text_problem(text, detail::MAX_RECORD_NESTING);
}

std::string call_arguments_problem(std::string_view text) {
  return text_problem(text, detail::MAX_CALL_NESTING);
}

std::string change_arguments_problem(std::string_view text) {
  return text_problem(text, detail::MAX_CHANGES_NESTING);
}

std::string record_file_problem(const fs::path& path) {
  // Checked first, since the C string given to fopen would end at that character and name another
  // path.
  if (holds_nul(path)) return "a path cannot hold the character U+0000";
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec) return ec.message();
  if (fs::is_directory(status)) return "it is a folder";
  // Settled before any opening: opening a pipe to read can block until something writes to it.
  if (!fs::is_regular_file(status)) return "it is not a regular file";
  const std::optional<std::string> bytes = read_file_bytes(path);
  if (!bytes) {
    // read_file_bytes gives no reason, so the file is opened again just for errno, which is copied
    // before fclose can change it.
    errno = 0;
    std::FILE* file = std::fopen(path_text(path).c_str(), "rb");
    const int err = errno;
    if (file != nullptr) std::fclose(file);
    return err != 0 ? std::generic_category().message(err) : "it cannot be read";
  }
  return record_text_problem(*bytes);
}

}  // namespace tickwell
