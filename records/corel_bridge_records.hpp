#pragma once
// Records of the CorelDRAW bridge commands. All lenient: keys they do not declare are
// skipped with their values. The transfer and the response are held as the page sent them,
// their keys in the page's order, for the connector to check and publish.

#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "records/record_layout.hpp"

namespace brennholt::models {

// `corel_bridge_ack`
struct CorelBridgeAckRequest {
  std::string session_id;
};
const RecordLayout& record_layout(std::type_identity<CorelBridgeAckRequest>);

// `corel_bridge_write_transfer` and `corel_bridge_write_transfer_x3`
struct CorelBridgeTransferRequest {
  nlohmann::ordered_json transfer;  // any value; null counts as given
};
const RecordLayout& record_layout(std::type_identity<CorelBridgeTransferRequest>);

// `corel_bridge_write_response`
struct CorelBridgeResponseRequest {
  nlohmann::ordered_json response;  // any value; null counts as given
};
const RecordLayout& record_layout(std::type_identity<CorelBridgeResponseRequest>);

}  // namespace brennholt::models
