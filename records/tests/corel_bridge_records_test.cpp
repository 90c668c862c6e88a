/*
 * Reads small JSON texts into three request records and compares the outcome, "ok" or the whole
 * error text, with the expected string. A second test reads a transfer and dumps it again to check
 * that its keys keep their order. Error wording is matched to the letter, so rewording a reader
 * message fails here.
 */
#include "records/corel_bridge_records.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

TEST(CorelBridgeRecords, ReadKindsPresenceAndTheArrayForm) {
  // An unknown key such as `other` is passed over. An array fills the fields by position, and one
  // element too few and one too many give different length errors. A null `transfer` counts as
  // present; leaving the key out gives the missing field error.
  const Case cases[] = {
      {read_outcome<CorelBridgeAckRequest>(R"({"sessionId": "abc", "other": {"x": [1]}})"), "ok"},
      {read_outcome<CorelBridgeAckRequest>(R"(["abc"])"), "ok"},
      {read_outcome<CorelBridgeAckRequest>(R"({"sessionId": 1})"), "invalid type: integer `1`, expected a string"},
      {read_outcome<CorelBridgeAckRequest>(R"({"sessionId": {}})"), "invalid type: map, expected a string"},
      {read_outcome<CorelBridgeAckRequest>(R"([])"),
       "invalid length 0, expected struct CorelBridgeAckRequest with 1 element"},
      {read_outcome<CorelBridgeAckRequest>(R"(["a", "b"])"), "invalid length 2, expected fewer elements in array"},
      {read_outcome<CorelBridgeTransferRequest>(R"({})"), "missing field `transfer`"},
      {read_outcome<CorelBridgeTransferRequest>(R"({"transfer": null})"), "ok"},
      {read_outcome<CorelBridgeTransferRequest>(R"({"transfer": "text"})"), "ok"},
      {read_outcome<CorelBridgeResponseRequest>(R"({"response": 5, "transfer": 1})"), "ok"},
      {read_outcome<CorelBridgeResponseRequest>(R"({"responses": 5})"), "missing field `response`"},
      {read_outcome<CorelBridgeResponseRequest>("7"),
       "invalid type: integer `7`, expected struct CorelBridgeResponseRequest"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  EXPECT_EQ(read_record<CorelBridgeAckRequest>(R"(["abc"])").value().session_id, "abc");
}

TEST(CorelBridgeRecords, HoldTheTransferInThePagesKeyOrder) {
  // The keys are out of alphabetical order at both levels, so a store that sorts keys would put
  // `a` first and fail the dump.
  const std::string page = R"({"transfer_id":"BH_1","protocol":"brennholt-transfer/0.7","a":{"z":1,"b":[2,{"y":3,"c":4}]}})";
  auto read = read_record<CorelBridgeTransferRequest>(R"({"transfer":)" + page + "}");
  // Stops the test before a failed read is dereferenced.
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->transfer.dump(), page);
  // A repeated key keeps its first place and its last value.
  auto repeated = read_record<CorelBridgeTransferRequest>(R"({"transfer":{"a":1,"b":2,"a":3}})").value();
  EXPECT_EQ(repeated.transfer.dump(), R"({"a":3,"b":2})");
}

}  // namespace
}  // namespace brennholt::models
