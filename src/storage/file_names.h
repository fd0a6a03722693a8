// What a file name may be on each system, and how long a path may grow:
// plain rules over a path style, so that the Windows ones are tested anywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "storage/platform.h"

namespace tickwell {

// The longest path text that Windows' ordinary file calls and most programs
// take (MAX_PATH less its closing null), in UTF-16 units.
inline constexpr std::size_t MAX_WINDOWS_PATH_UNITS = 259;

// The length of a UTF-8 text in UTF-16 units, the unit Windows counts names
// and paths in: a character beyond U+FFFF takes two, any other one (and any
// byte that starts no character) one.
std::size_t utf16_length(std::string_view text);

// Whether `name` names a device on Windows rather than a file, in any letter
// case and with or without an extension: CON, PRN, AUX, NUL, COM0 to COM9,
// LPT0 to LPT9 (and the superscript digits 1 to 3), CONIN$ and CONOUT$, the
// part before the first full stop taken without the spaces it ends in
// ("nul.txt", "Com1 .plan"). Never in the posix style.
bool is_reserved_file_name(PathStyle style, std::string_view name);

// Whether a file name may not hold the byte `c` under `style`: "/" and
// U+0000 in the posix style; in the windows style any of < > : " / \ | ? *
// and U+0000 to U+001F.
bool is_forbidden_file_name_char(PathStyle style, char c);

// Why `name` (one component, UTF-8) cannot be a file's name under `style`;
// "" when it can. Posix: empty, "." or "..", a "/" or U+0000, or more than
// 255 bytes. Windows besides: any of < > : " / \ | ? * or U+0001 to U+001F,
// a full stop or a space at the end, a reserved name, or more than 255
// UTF-16 units.
std::string file_name_problem(PathStyle style, std::string_view name);

// How many UTF-16 units a file name may take in `folder` (an absolute path
// text) before the whole path passes MAX_WINDOWS_PATH_UNITS in the windows
// style, 0 when the folder alone takes them all; no limit (the largest
// size_t) in the posix style.
std::size_t file_name_room(PathStyle style, std::string_view folder);

}  // namespace tickwell
