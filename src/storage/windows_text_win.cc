// UTF-8 and UTF-16 through the system's converters, and error texts.
#include "storage/windows_text.h"

namespace tickwell {

std::wstring wide_text(std::string_view utf8) {
  // A zero length is an error to the converter, so empty text returns early.
  if (utf8.empty()) return {};
  // Without a buffer the converter only returns the length needed; the second call fills a string
  // of that size. The explicit input length keeps a terminator out: the two bytes of "é" give size
  // 1.
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string utf8_text(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

std::string windows_error_text(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Copied out first, as LocalFree then releases the system's buffer.
  std::string text = length > 0 ? utf8_text(std::wstring_view(buffer, length)) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  // "Access is denied.\r\n" loses its last three characters here; line breaks inside the message
  // are left for the next loop.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace tickwell
