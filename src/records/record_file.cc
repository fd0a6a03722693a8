// The JSON record file: strict reading and exact writing.
#include "records/record_file.h"

#include "records/json_reader.h"
#include "records/json_writer.h"
#include "storage/paths.h"

namespace tickwell {

// Turns record text into Json values and back, in memory or through a file. Reading must call
// finish after parse_value, or the "x" in "{} x" would go unnoticed; a ParseFailure from either
// becomes nullopt. Writing builds the text with append_pretty and hands it to
// write_file_atomically.
std::optional<Json> parse_record_text(std::string_view text) {
  try {
    detail::JsonReader reader(text);
    Json value = reader.parse_value();
    reader.finish();
    return value;
  } catch (const detail::ParseFailure&) {
    return std::nullopt;
  }
}

std::optional<Json> read_record_file(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return parse_record_text(*bytes);
}

std::string format_record(const Json& value, Platform platform) {
  std::string out;
  detail::append_pretty(out, value, line_ending(platform));
  return out;
}

void write_record_file(const std::filesystem::path& path, const Json& value) {
  // The whole text is made before the write starts, so a value too deep to format throws with the
  // file untouched.
  write_file_atomically(path, format_record(value));
}

}  // namespace tickwell
