// What kind of document a file's text holds: a checklist this program may
// write, or something it must leave as it is (another program's JSON, or a
// checklist of a newer format than this program writes).
#pragma once

#include <string>
#include <string_view>

namespace tickwell {

// The checklist format this program reads and writes.
inline constexpr int CHECKLIST_FORMAT_VERSION = 1;

struct DocumentKind {
  enum Kind {
    checklist,        // ours to read and write
    not_a_checklist,  // readable JSON, but not a checklist: writing it would lose what it holds
    newer_version,    // a checklist whose "version" is above CHECKLIST_FORMAT_VERSION
    unreadable,       // no record text at all (see record_text_problem)
  };
  Kind kind = checklist;
  // Why it is not a checklist this program may write, as a clause that
  // follows "<file>: " ("it holds a JSON array"); "" for a checklist.
  std::string reason;
};

// The kind of document `text` holds. A checklist is a JSON object whose
// "version", when present and not null, reads as a whole number no greater
// than CHECKLIST_FORMAT_VERSION, and which either holds a "tasks" array whose
// object elements each hold at least one task field (or none at all), or,
// without a "tasks" array, holds only members a checklist has ("version",
// "name", "title", "created_at", "updated_at", "tasks"). So a file the
// program wrote, and one missing members or holding values of the wrong
// type, is a checklist; package.json is not. A "version" that reads as a
// number above CHECKLIST_FORMAT_VERSION makes a newer version whatever else
// the object holds. Never fails.
DocumentKind document_kind(std::string_view text);

}  // namespace tickwell
