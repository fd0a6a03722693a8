// How the program reads loosely typed JSON values: truthiness, integer and
// text coercion, and white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/record_file.h"

namespace tickwell {

// False for absent (nullptr), null, false, numeric zero, "", [] and {}.
bool truthy(const Json* value);
// Integer coercion; nullopt when it fails (the caller takes its default).
std::optional<std::int64_t> coerce_int(const Json& value);
// A string gives itself, an integer its decimal digits, anything else a
// textual form (its compact JSON text).
std::string coerce_text(const Json& value);
// One of the 29 white-space characters.
bool is_white_space(char32_t c);
// Nothing but white space (the empty text included).
bool is_blank(std::string_view utf8);
// The member of an object, or nullptr when absent or not an object.
const Json* member(const Json& object, std::string_view key);

}  // namespace tickwell
