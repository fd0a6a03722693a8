// Which messages of the page reach the program: the checks every platform's
// host makes on a bridge message before it runs the call, and on a notice
// before it hands it to the page. Plain functions over what the web view
// reports, so that every platform checks by the same rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tickwell {

// A message as the web view delivers it: the string properties the bridge
// script sets (see bridge.js). A property that is missing or not a string,
// and every property of a message that is not an object, is nullopt.
struct BridgeMessage {
  std::optional<std::string> key;   // the bridge's key: only the top frame's script holds it
  std::optional<std::string> op;    // the page operation's name
  std::optional<std::string> args;  // its arguments as JSON text
};

// A call that passed the checks.
struct BridgeCall {
  std::string operation;
  std::string arguments;
};

// The answer to a call that did not pass, as the page receives it.
struct BridgeRefusal {
  std::string message;
};

// Checks `message`, sent by the document at `sender_url` (nullopt when the
// web view does not say), for the window that shows `page_url` and gave its
// bridge script `bridge_key`. Returns the call to run, or the refusal to
// answer with: the sender must be of the page's origin, the message must
// carry the bridge's key (every frame of the page reaches the handler), and
// it must name an operation and carry its arguments as text.
std::variant<BridgeCall, BridgeRefusal> check_bridge_message(
    const BridgeMessage& message, const std::optional<std::string_view>& sender_url,
    std::string_view page_url, std::string_view bridge_key);

// Whether a notice of the program may go to the document at `shown_url`
// (nullopt when nothing is shown): only to the page of `page_url`'s origin.
bool notice_may_reach(const std::optional<std::string_view>& shown_url, std::string_view page_url);

}  // namespace tickwell
