// The checks on the page's bridge messages (bridge_messages.h).
#include "host/bridge_messages.h"

#include "host/origin.h"

namespace tickwell {

std::variant<BridgeCall, BridgeRefusal> check_bridge_message(
    const BridgeMessage& message, const std::optional<std::string_view>& sender_url,
    std::string_view page_url, std::string_view bridge_key) {
  // The order of the checks decides which refusal is sent: origin, then key, then shape. An
  // unknown sender is refused like a foreign one.
  if (!sender_url || !same_origin(*sender_url, page_url)) {
    return BridgeRefusal{"this page may not call Tickwell"};
  }
  // A missing key compares unequal to any string, so it is refused here along with a wrong one.
  if (message.key != bridge_key) {
    return BridgeRefusal{"only the page's own bridge may call Tickwell"};
  }
  // Only absence is refused: empty text passes, and whether the arguments parse as JSON is not
  // checked here.
  if (!message.op || !message.args) {
    return BridgeRefusal{"malformed call: expected {op, args} with the arguments as JSON text"};
  }
  return BridgeCall{*message.op, *message.args};
}

bool notice_may_reach(const std::optional<std::string_view>& shown_url, std::string_view page_url) {
  return shown_url && same_origin(*shown_url, page_url);
}

}  // namespace tickwell
