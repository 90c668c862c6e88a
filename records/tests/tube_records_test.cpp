/*
 * Checks what the tube packing request accepts as JSON and the exact text of its refusals. The
 * cases start from a complete request built by `tube` and vary one part of it, or spell out the
 * whole text.
 */
#include "records/tube_records.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// Pastes `lengths` as raw JSON, so a case can pass something that is no array. `extra` lands just
// before the closing brace and has to bring its own leading comma.
std::string tube(const std::string& lengths, const std::string& extra = "") {
  return R"({"lengths": )" + lengths + R"(, "stock": 6000, "kerf": 3, "trim": 5, "remnants": [], "minRemnant": 0)" +
         extra + "}";
}

TEST(TubeRecords, RequestReadsKindsAndKeysOnly) {
  const Case cases[] = {
      {read_outcome<tube_pack::Request>(tube("[100, 250.5]")), "ok"},
      {read_outcome<tube_pack::Request>(tube("[]")), "ok"},
      {read_outcome<tube_pack::Request>(tube("[100, \"250\"]")), "invalid type: string \"250\", expected f64"},
      {read_outcome<tube_pack::Request>(tube("100")), "invalid type: integer `100`, expected a sequence"},
      {read_outcome<tube_pack::Request>(tube("[1]", R"(, "mode": "x")")),
       "unknown field `mode`, expected one of `lengths`, `stock`, `kerf`, `trim`, `remnants`, `minRemnant`"},
      {read_outcome<tube_pack::Request>(R"({"lengths": [], "stock": 1, "kerf": 1, "trim": 1, "remnants": []})"),
       "missing field `minRemnant`"},
      // Bounds belong to the engine: a negative stock reads.
      {read_outcome<tube_pack::Request>(R"([[1], -6000, 3, 5, [-1], 0])"), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  auto request = read_record<tube_pack::Request>(tube("[100, 250.5]")).value();
  EXPECT_EQ(request.lengths, (std::vector<double>{100, 250.5}));
  // The text says `5` without a fraction; a double member takes it as 5.0.
  EXPECT_EQ(request.trim, 5.0);
}

}  // namespace
}  // namespace brennholt::models
