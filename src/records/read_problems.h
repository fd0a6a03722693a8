// Why a text or a file could not be read as a record, in words the person
// using the program can act on. These run only after a read has failed, and
// read again to find out; the readers themselves only say yes or no.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tickwell {

// "" when `text` is a record text (see parse_record_text); otherwise what is
// wrong with it, as a clause that follows "<file>: ": "it is empty", "it
// begins with a byte-order mark", "it is not UTF-8 text (line 2, column 5)",
// "it is nested more than 1002 levels deep (...)", "it is not valid JSON
// (line 3, column 7)".
std::string record_text_problem(std::string_view text);
// The same for the text of a page call's argument list, which may nest one
// level deeper (see parse_call_arguments), and for a save's changes, two
// levels deeper (see parse_change_arguments).
std::string call_arguments_problem(std::string_view text);
std::string change_arguments_problem(std::string_view text);
// Why the file at `path` gives no record: the system's reason when it cannot
// be examined or opened ("Permission denied", "Too many levels of symbolic
// links"), "it is a folder", "it is not a regular file" (a pipe, a device),
// or record_text_problem of its content. "" when it can be read.
std::string record_file_problem(const std::filesystem::path& path);

}  // namespace tickwell
