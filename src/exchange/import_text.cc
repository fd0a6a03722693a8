// Reading and checking the text of a file to import.
#include "exchange/import_text.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "storage/paths.h"

namespace tickwell {

// Loads the bytes of a file, checks them and splits them into lines. TextLineReader hands out
// views into the text without copying, so the text must outlive them. check_utf8 counts line
// breaks by the same rule as TextLineReader, so that line numbers in failures agree whichever of
// the two they come from.
std::string read_import_file(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw std::runtime_error(path_text(path) + ": it is a folder");
  }
  // Cleared so that a failure of some earlier call is not given as the reason; if it is still 0
  // after the open fails, the general wording is used.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error(path_text(path) + ": " +
                             (errno != 0 ? std::strerror(errno) : "it cannot be opened"));
  }
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    file.read(buffer, sizeof buffer);
    const std::size_t got = static_cast<std::size_t>(file.gcount());
    bytes.append(buffer, got);
    // Tested after each chunk, so at most one 64 KiB buffer beyond the limit is ever held; a file
    // of exactly the limit passes.
    if (bytes.size() > MAX_IMPORT_BYTES) {
      throw std::runtime_error(path_text(path) + ": it is larger than " +
                               std::to_string(MAX_IMPORT_BYTES >> 20) +
                               " MiB, more than a checklist to import can be");
    }
    // A short read means the end or an error; bad() below tells the two apart.
    if (got < sizeof buffer) break;
  }
  if (file.bad()) throw std::runtime_error(path_text(path) + ": it cannot be read");
  return bytes;
}

void fail_at(std::string_view source, std::size_t line, std::string_view problem) {
  throw std::runtime_error(std::string(source) + ":" + std::to_string(line) + ": " +
                           std::string(problem));
}

void check_utf8(std::string_view source, std::string_view text) {
  const gchar* end = nullptr;
  if (g_utf8_validate_len(text.data(), text.size(), &end)) return;
  // `end` points at the first invalid byte. A zero byte counts as invalid too, so it is reported
  // here as 0x00.
  const std::size_t at = static_cast<std::size_t>(end - text.data());
  const std::string_view before = text.substr(0, at);
  // Lines as TextLineReader counts them: "\r\n" is one break.
  std::size_t line = 1;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Looks ahead in `text`, not `before`, so a "\r" just ahead of the bad byte is judged by what
    // really follows it.
    if (before[i] == '\n' || (before[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
    }
  }
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[at]));
  fail_at(source, line, std::string("it is not UTF-8 text (byte ") + byte + ")");
}

std::string_view without_byte_order_mark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

bool TextLineReader::next(std::string_view& line) {
  if (at_ >= text_.size()) return false;
  // With no break left the search gives npos, which min turns into the end of the text, so an
  // unended last line is still returned.
  const std::size_t end = std::min(text_.find_first_of("\r\n", at_), text_.size());
  line = text_.substr(at_, end - at_);
  at_ = end;
  if (at_ < text_.size()) {
    // In "a\r\nb" this moves from 1 to 3. A break at the very end leaves nothing after it, so no
    // empty last line is reported.
    at_ += (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ? 2 : 1;
  }
  ++number_;
  return true;
}

}  // namespace tickwell
