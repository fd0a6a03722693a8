// The text of a file to import: read whole within a size limit, checked to
// be UTF-8, and the failures of the readers, which name the file and line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tickwell {

// The largest file an import reads: far above any checklist a person keeps
// (100,000 tasks take a few megabytes), and below what would take the
// program's memory with it.
inline constexpr std::size_t MAX_IMPORT_BYTES = 32u << 20;

// The bytes of `path`. Throws std::runtime_error naming the path when it
// cannot be read, is a folder, or holds more than MAX_IMPORT_BYTES (read no
// further than that, so a device that never ends is no trouble).
std::string read_import_file(const std::filesystem::path& path);

// Throws std::runtime_error "<source>:<line>: <problem>".
[[noreturn]] void fail_at(std::string_view source, std::size_t line, std::string_view problem);

// Throws as fail_at, naming the line of the first byte that is not UTF-8;
// returns when `text` is UTF-8 throughout. A byte-order mark is UTF-8.
void check_utf8(std::string_view source, std::string_view text);

// `text` without a UTF-8 byte-order mark at its start.
std::string_view without_byte_order_mark(std::string_view text);

// Walks the lines of a text, ended by "\r\n", "\r" or "\n", counting them
// from 1.
class TextLineReader {
 public:
  explicit TextLineReader(std::string_view text) : text_(text) {}
  // The next line without its ending; false after the last one.
  bool next(std::string_view& line);
  std::size_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t number_ = 0;
};

}  // namespace tickwell
