// The JSON record file: the strict reader and the exact writer of the text
// form shared by checklist files and settings.json.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "storage/platform.h"

namespace tickwell {

// The generic JSON value. Strings hold UTF-8; a lone surrogate from a \u
// escape is held as its 3-byte (WTF-8) form and written back as the same
// escape. NaN and the infinities are floating values.
using Json = nlohmann::ordered_json;

// Parses one JSON value as the record files allow it: strict UTF-8, no
// byte-order mark, NaN/Infinity/-Infinity accepted, the last of repeated keys
// wins, integers beyond 64 bits saturated. nullopt when the text is not that.
std::optional<Json> parse_record_text(std::string_view text);
// Reads and parses a whole file; nullopt when it is missing or unreadable.
std::optional<Json> read_record_file(const std::filesystem::path& path);

// The exact text form: 2-space indentation, ASCII only with lowercase \u
// escapes, the platform's line ending, no line break after the last bracket.
std::string format_record(const Json& value, Platform platform = native_platform());
// Writes format_record(value) crash-safely (see write_file_atomically).
void write_record_file(const std::filesystem::path& path, const Json& value);

}  // namespace tickwell
