// Text conversions the Windows files of the program share: UTF-8 to and from
// the wide text of the system's calls, and a system error as text.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tickwell {

// The UTF-16 form of UTF-8 text (invalid sequences become U+FFFD).
std::wstring wide_text(std::string_view utf8);
// The UTF-8 form of UTF-16 text (lone surrogates become U+FFFD).
std::string utf8_text(std::wstring_view wide);
// The system's message for a GetLastError() code, on one line and without
// its final full stop ("Access is denied"); "error N" when it has none.
std::string windows_error_text(DWORD error);

}  // namespace tickwell
