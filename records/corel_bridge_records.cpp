/*
 * Describes the three bridge requests, each a lenient record with a single required key, and hands
 * out each layout by the record's type. A layout is a function-local static, built on first use
 * and shared by later calls.
 */
#include "records/corel_bridge_records.hpp"

#include "records/record_fields.hpp"

namespace brennholt::models {
namespace {
constexpr Strictness kLenient = Strictness::lenient;
}

const RecordLayout& record_layout(std::type_identity<CorelBridgeAckRequest>) {
  static const RecordLayout layout = describe_record<CorelBridgeAckRequest>(
      "CorelBridgeAckRequest", kLenient, required<&CorelBridgeAckRequest::session_id>("sessionId"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<CorelBridgeTransferRequest>) {
  // Required concerns the key's presence: {"transfer":null} is accepted, {} is not.
  static const RecordLayout layout = describe_record<CorelBridgeTransferRequest>(
      "CorelBridgeTransferRequest", kLenient, required<&CorelBridgeTransferRequest::transfer>("transfer"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<CorelBridgeResponseRequest>) {
  static const RecordLayout layout = describe_record<CorelBridgeResponseRequest>(
      "CorelBridgeResponseRequest", kLenient, required<&CorelBridgeResponseRequest::response>("response"));
  return layout;
}

}  // namespace brennholt::models
