// Functions of Windows system libraries looked up at run time, so that a
// system without one only loses the feature that needs it. For the Windows
// sources only: it includes <windows.h>.
#pragma once

#include <windows.h>

namespace tickwell {

// The function `name` of `library` as `Function`, or null when either is missing.
template <typename Function>
Function windows_library_function(const wchar_t* library, const char* name) {
  HMODULE module = ::LoadLibraryW(library);
  if (module == nullptr) return nullptr;
  // GetProcAddress returns a generic function pointer; passing through
  // void (*)() gives it its real type without a cast-function-type warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace tickwell
