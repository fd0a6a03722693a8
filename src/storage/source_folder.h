// The source folder a development run reads its resources from, fixed when
// the program is linked: the program built to run in place names it, the
// installed program (the one `cmake --install` and the package put in place)
// names none and so compiles in no path of the machine it was built on.
#pragma once

#include <string_view>

namespace tickwell {

// The absolute source folder, or "" in the installed program. Never fails.
// Defined once per kind of program: source_folder_development.cc or
// source_folder_installed.cc, chosen by the executable's link.
std::string_view development_source_folder();

}  // namespace tickwell
