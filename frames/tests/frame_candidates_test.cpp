/*
 * Runs the candidate search on requests written as JSON text and compares the answer, or the
 * error, as text. group() and request() put a request together from fragments, so a test replaces
 * just the part it is about, and run() reads it and executes it under a budget whose starting
 * count and stop flag can be set. The tests cover the request checks, the limits on input points
 * and output, the order of the rows, and stopping.
 */
#include "frames/frame_candidates.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::CandidateRequest;

// The bounds are an origin followed by width and height, not two corners.
const std::string kLetter = R"({"bounds": [0, 0, 30, 200], "polys": [[[0, 0], [30, 0], [30, 200], [0, 200]]]})";
// A line with named fields, running down the middle of the letter. Other tests write the same five
// fields as a plain array in this order; the reader takes both forms.
const std::string kStem = R"({"points": [[15, 0], [15, 200]], "segments": [{"kind": "L", "p": [[15, 0], [15, 200]]}],
                             "startEnd": false, "endEnd": false, "looped": false})";

// Both arguments go between list brackets: an empty string makes an empty list, and several
// entries are joined with commas.
std::string group(const std::string& lines = kStem, const std::string& parts = kLetter) {
  return R"({"reference": )" + kLetter + R"(, "parts": [)" + parts + R"(], "lines": [)" + lines + "]}";
}

// A query is the row's y followed by the lowest and highest x. The settings are six bare numbers,
// so their order matters.
std::string request(const std::string& groups, const std::string& queries = R"([[100, -1000, 1000]])",
                    const std::string& settings = "4, 2, 100, 40, 3, 10") {
  return "[[" + groups + "], " + queries + ", " + settings + "]";
}

// A starting counter near the limit, or a stop flag that is already set, reaches those endings
// without a large input.
std::string run(const std::string& json, std::uint64_t counter = 0, bool stopped = false) {
  std::atomic<bool> stop{stopped};
  FrameWorkBudget budget(stop, counter);
  return testing::outcome(run_frame_candidates(testing::read_json<CandidateRequest>(json), budget));
}

TEST(FrameCandidates, RequestChecks) {
  const std::string g = group();
  std::string queries201 = "[";
  for (int i = 0; i < 201; ++i) queries201 += (i ? "," : "") + std::string("[100, 0, 10]");
  struct Case {
    std::string request;
    std::string expected;
  };
  // Refused settings stand just outside values that pass: 4.99 against 5 for the third and 200.01
  // against 200 for the fourth. A segment's kind must be a single capital such as L or C, but its
  // number of points is not checked against the kind. A line of one point is valid and simply
  // yields an empty row.
  const Case cases[] = {
      {request(g, "[]"), "Invalid frame candidate request"},
      {request(g, queries201 + "]"), "Invalid frame candidate request"},
      {request(g, R"([[100, 20, 10]])"), R"({"rows":[[{"points":[],"extra":[]}]]})"},  // lo above hi passes
      {request(g, R"([[100, 0, 1e10]])"), "Invalid frame candidate request"},
      {request(g, "[[100, -1000, 1000]]", "0.49, 2, 100, 40, 3, 10"), "Invalid frame candidate request"},
      {request(g, "[[100, -1000, 1000]]", "100, 2, 5, 200, 3, 10"), R"({"rows":[[{"points":[],"extra":[]}]]})"},
      {request(g, "[[100, -1000, 1000]]", "4, 2, 4.99, 40, 3, 10"), "Invalid frame candidate request"},
      {request(g, "[[100, -1000, 1000]]", "4, 2, 100, 200.01, 3, 10"), "Invalid frame candidate request"},
      {request(group(kStem, "")), "Invalid candidate group"},
      {request(group(kStem, R"({"bounds": [0, 0, 0, 200], "polys": [[[0, 0], [1, 0], [1, 1]]]})")),
       "Invalid candidate material"},
      {request(group(kStem, R"({"bounds": [0, 0, 30, 200], "polys": []})")), "Invalid candidate material"},
      {request(group(kStem, R"({"bounds": [0, 0, 30, 200], "polys": [[[0, 0], [1, 0]]]})")),
       "Invalid candidate polygons"},
      {request(group(R"([[], [], false, false, false])")), "Invalid candidate line"},
      {request(group(R"([[[15, 0]], [], false, false, false])")), R"({"rows":[[{"points":[],"extra":[]}]]})"},
      {request(group(R"([[[15, 0]], [{"kind": "LL", "p": [[0, 0], [1, 1]]}], false, false, false])")),
       "Invalid candidate segment"},
      {request(group(R"([[[15, 0]], [{"kind": "l", "p": [[0, 0], [1, 1]]}], false, false, false])")),
       "Invalid candidate segment"},
      {request(group(R"([[[15, 0]], [{"kind": "C", "p": [[0, 0], [1, 1]]}], false, false, false])")),
       R"({"rows":[[{"points":[],"extra":[]}]]})"},
      {request(group(R"([[[15, 0]], [{"kind": "L", "p": [[0, 0], [1, 1], [2, 2]]}], false, false, false])")),
       R"({"rows":[[{"points":[],"extra":[]}]]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.request), c.expected) << c.request.substr(0, 160);
}

TEST(FrameCandidates, InputPointsCountOverTheWholeRequest) {
  // The reference and its copy with 250,000 ring points each: exactly 500,000 pass.
  std::string ring = "[";
  // The points go round the same three corners, so the count grows while the shape stays within
  // the bounds.
  for (int i = 0; i < 250'000; ++i) ring += (i ? "," : "") + std::string(i % 3 == 0 ? "[0,0]" : i % 3 == 1 ? "[30,0]" : "[30,200]");
  const std::string big = R"({"bounds": [0, 0, 30, 200], "polys": [)" + ring + "]]}";
  const std::string g = R"({"reference": )" + big + R"(, "parts": [)" + big + R"(], "lines": [])";
  EXPECT_EQ(run(request(g + "}")), R"({"rows":[[{"points":[],"extra":[]}]]})");
  // The last two characters of g are the empty list of lines. They give way to a list with a line
  // of one point, number 500,001, and the error names the line because that is where the count
  // goes over.
  EXPECT_EQ(run(request(g.substr(0, g.size() - 2) + R"([[[[1, 1]], [], false, false, false]]})")), "Invalid candidate line");
}

TEST(FrameCandidates, RowsPerQueryThenGroupAndTheOutputLimit) {
  const std::string second = R"({"reference": {"bounds": [100, 0, 30, 200], "polys": [[[100, 0], [130, 0], [130, 200], [100, 200]]]},
      "parts": [{"bounds": [100, 0, 30, 200], "polys": [[[100, 0], [130, 0], [130, 200], [100, 200]]]}],
      "lines": [[[[115, 0], [115, 200]], [], false, false, false]]})";
  // The outer list follows the queries and the inner one the groups. Queries keep the order given,
  // here y 100 before y 50.
  EXPECT_EQ(run(request(group() + "," + second, "[[100, -1000, 1000], [50, -1000, 1000]]")),
            R"({"rows":[[{"points":[{"x":15.0,"y":100.0,"terminal":true}],"extra":[]},)"
            R"({"points":[{"x":115.0,"y":100.0,"terminal":true}],"extra":[]}],)"
            R"([{"points":[{"x":15.0,"y":50.0,"terminal":true}],"extra":[]},)"
            R"({"points":[{"x":115.0,"y":50.0,"terminal":true}],"extra":[]}]]})");

  // A long bar on the axis fills each row with some 200 points; ten groups a query, and the
  // rows of all queries together may hold 200,000.
  const std::string bar = R"({"bounds": [0, 80, 1000, 40], "polys": [[[0, 80], [1000, 80], [1000, 120], [0, 120]]]})";
  const std::string along = R"({"reference": )" + bar + R"(, "parts": [)" + bar +
                            R"(], "lines": [[[[0, 100], [1000, 100]], [{"kind": "L", "p": [[0, 100], [1000, 100]]}], false, false, false]]})";
  std::string ten = along;
  for (int i = 1; i < 10; ++i) ten += "," + along;
  const std::string settings = "4, 0, 5, 40, 0, 1000";
  const auto one = nlohmann::json::parse(run(request(along, "[[100, 0, 1000]]", settings)));
  const std::size_t per_row = one["rows"][0][0]["points"].size() + one["rows"][0][0]["extra"].size();
  // Above 150 points a row, at most 200,000 / 151 / 10 = 132 queries fit, so even one more stays
  // below the 201 queries that are refused for their number.
  ASSERT_GT(per_row, 150u);
  // Both divisions round down, so this many queries stay within 200,000 and one more must exceed
  // it. With 200 points a row, 100 queries give exactly 200,000 and 101 give 202,000.
  const std::size_t fitting_queries = 200'000 / per_row / 10;
  auto queries = [](std::size_t n) {
    std::string q = "[";
    for (std::size_t i = 0; i < n; ++i) q += (i ? "," : "") + std::string("[100, 0, 1000]");
    return q + "]";
  };
  EXPECT_EQ(run(request(ten, queries(fitting_queries), settings)).substr(0, 8), R"({"rows":)");
  EXPECT_EQ(run(request(ten, queries(fitting_queries + 1), settings)), "Frame candidate output limit");
}

TEST(FrameCandidates, StopAndWorkLimit) {
  EXPECT_EQ(run(request(group()), 0, true), "stopped");
  // Both conditions hold here, and the work limit is reported ahead of the stop.
  EXPECT_EQ(run(request(group()), kFrameWorkLimit, true), "Frame drilling work limit");
}

}  // namespace
}  // namespace brennholt::frames
