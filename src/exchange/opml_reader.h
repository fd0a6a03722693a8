// Reads an OPML outline (any version): the head's title, and each outline
// of the body a task, nested as the outlines are, its text from "text" (or
// "title") with a "_note" on the lines after it, done from done="true" and
// progress from progress="40".
//
// The XML is read by GLib's GMarkup, which knows the five predefined
// entities and character references and nothing more: it reads no document
// type definition, so no entity a file declares, inside it or outside, is
// ever expanded, and nothing is fetched.
#pragma once

#include <string_view>

#include "exchange/imported_checklist.h"

namespace tickwell {

// `source` names the file in failures. Throws std::runtime_error naming the
// file and line when the text is not UTF-8, not well-formed XML, declares
// entities, uses an entity it does not know, is not OPML (its root is not
// <opml>, or it has no <body>) or nests deeper than a checklist may.
ImportedChecklist read_opml_checklist(std::string_view source, std::string_view text);

}  // namespace tickwell
