/*
 * Pins the JSON form of run rows: an array of rows, each an array of two-integer runs. One test
 * reads a value, inspects it row by row and writes it back; the other compares exact error texts,
 * so a change of wording fails it too.
 */
#include "records/run_rows.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

TEST(RunRows, ReadRowByRowIntoOneArray) {
  auto rows = read_value<RunRows>("[[[0, 3], [5, 9]], [], [[-2, 2147483647]]]");
  // Stops the test on a failed read and prints its error, since the lines below dereference
  // `rows`.
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->row_count(), 3u);
  EXPECT_EQ(rows->row(0).size(), 2u);
  EXPECT_EQ(rows->row(0)[1], (models::Run{5, 9}));
  EXPECT_TRUE(rows->row(1).empty());
  EXPECT_EQ(rows->row(2)[0], (models::Run{-2, 2147483647}));
  // Counts the runs of all rows together: 2 + 0 + 1 = 3, the empty row adding none.
  EXPECT_EQ(rows->runs().size(), 3u);
  EXPECT_EQ(*rows, (RunRows{{{0, 3}, {5, 9}}, {}, {{-2, 2147483647}}}));
  EXPECT_EQ(write_json(*rows), "[[[0,3],[5,9]],[],[[-2,2147483647]]]");
  EXPECT_TRUE(read_value<RunRows>("[]").value().empty());
}

TEST(RunRows, RefuseWhatIsNotRowsOfRuns) {
  // The expected text shows the depth that refused the value: `[5]` fails as a row, `[[5]]` as a
  // run. In `[1, 2, [3]]` the third element is only counted, so the length is reported and not its
  // type.
  const Case cases[] = {
      {read_outcome<RunRows>("null"), "invalid type: null, expected a sequence"},
      {read_outcome<RunRows>("{}"), "invalid type: map, expected a sequence"},
      {read_outcome<RunRows>("[5]"), "invalid type: integer `5`, expected a sequence"},
      {read_outcome<RunRows>("[{}]"), "invalid type: map, expected a sequence"},
      {read_outcome<RunRows>("[[5]]"), "invalid type: integer `5`, expected an array of length 2"},
      {read_outcome<RunRows>("[[{\"start\": 1}]]"), "invalid type: map, expected an array of length 2"},
      {read_outcome<RunRows>("[[[1]]]"), "invalid length 1, expected an array of length 2"},
      {read_outcome<RunRows>("[[[1, 2, 3]]]"), "invalid length 3, expected an array of length 2"},
      {read_outcome<RunRows>("[[[1, 2, [3]]]]"), "invalid length 3, expected an array of length 2"},
      {read_outcome<RunRows>("[[[1, -2147483649]]]"), "invalid value: integer `-2147483649`, expected i32"},
      {read_outcome<RunRows>("[[[1, 2.0]]]"), "invalid type: floating point `2.0`, expected i32"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace brennholt::models
