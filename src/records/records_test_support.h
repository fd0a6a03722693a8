// Readable test failure output for records.
#pragma once

#include <ostream>

#include "records/checklist.h"
#include "records/client_state.h"
#include "records/settings.h"
#include "records/values.h"

namespace tickwell {

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print. A failed comparison then shows each record as its JSON text
// rather than raw bytes.
inline void PrintTo(const Task& task, std::ostream* os) { *os << coerce_text(task_to_json(task)); }
inline void PrintTo(const Document& document, std::ostream* os) {
  *os << coerce_text(document_to_json(document));
}
inline void PrintTo(const Settings& settings, std::ostream* os) {
  *os << coerce_text(settings_to_json(settings));
}
inline void PrintTo(const ClientState& state, std::ostream* os) {
  *os << format_client_state_compact(state);
}

}  // namespace tickwell
