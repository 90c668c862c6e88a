#pragma once
// Taking a CorelDRAW selection out of the bridge folder: peek shows the waiting selection
// without touching it; acknowledging moves it aside, which frees the receiver to publish
// the next one. Both answer the JSON text of their result or an error text.

#include <expected>
#include <string>
#include <string_view>

#include "platform/package_identity.hpp"

namespace brennholt::corel {

// `corel_bridge_peek`: the record of pending.json with "pending" set to true (a value that
// is not an object as it is), or {"pending":false} when no selection waits.
std::expected<std::string, std::string> corel_bridge_peek(const platform::PackageIdentity& identity);

// `corel_bridge_ack`: moves pending.json to accepted_<id>.json when its session_id is the
// cleaned `session_id`; {"ok":true,"sessionId":id}, or {"ok":true,"alreadyGone":true}
// when no selection waits.
std::expected<std::string, std::string> corel_bridge_ack(std::string_view session_id,
                                                         const platform::PackageIdentity& identity);

}  // namespace brennholt::corel
