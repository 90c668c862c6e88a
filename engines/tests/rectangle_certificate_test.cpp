/*
 * Feeds handwritten CSV certificates to read_rectangle_certificate and checks the sheets it builds
 * from them or the exact reason for refusing. SmallSheet validates a job of equal boxes, and its
 * read method wraps a certificate through answer_with and passes it on with that job. Certificate
 * sizes are hundredths of a millimetre and include the gap, for parts and sheet alike. The
 * certificate counts y from the bottom of the sheet and the resulting plan from the top. The last
 * test leaves certificates aside and checks the placement matrix by carrying corners through it.
 */
#include "engines/rectangle_certificate.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engines/tests/rectangle_fixtures.hpp"

namespace brennholt::engines::rectangle {
namespace {

using namespace testing;

// Passed wherever a cancel flag is required; the test of cancelling uses a flag of its own, so
// this one stays false for all tests.
std::atomic<bool> not_stopped{false};
constexpr const char* kHeader = "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n";

// An empty Solution states no counts, so a certificate can be judged without matching statistics
// beside it.
nlohmann::json answer_with(const std::string& certificate, nlohmann::json solution = nlohmann::json::object()) {
  return {{"output", {{"Solution", std::move(solution)}}}, {"certificate", certificate}};
}

// A job on a 100 × 50 mm working sheet (10,000 × 5,000) with a 1 mm gap (100).
struct SmallSheet {
  Job job;
  Prepared prepared;
  // The sheet and the gap are set before validation, because prepared is computed from them;
  // changing job afterwards would leave the two out of step.
  explicit SmallSheet(std::size_t parts, double w = 20, double h = 10, double gap = 1) {
    job = boxes(parts, w, h);
    job.sheet_w = 100;
    job.sheet_h = 50;
    job.gap = gap;
    prepared = *validate_rectangle_job(job, not_stopped);
  }
  std::expected<nlohmann::json, std::string> read(const std::string& certificate,
                                                  nlohmann::json solution = nlohmann::json::object()) {
    return read_rectangle_certificate(job, prepared, "bin-packing", answer_with(certificate, std::move(solution)),
                                      not_stopped);
  }
  // Returns "accepted" for a good certificate, so one table can hold refusals and the limits that
  // still pass.
  std::string error_of(const std::string& certificate) {
    auto answer = read(certificate);
    return answer ? "accepted" : answer.error();
  }
};

// Parts that no row mentions are listed as unplaced, here both. Counts that are given must agree
// with the rows: one item, or minus one bin, does not match a certificate that places nothing.
TEST(RectangleCertificate, ACertificateOfOnlyTheHeaderPlacesNothing) {
  SmallSheet sheet(2);
  auto answer = sheet.read(kHeader, {{"NumberOfItems", 0}, {"NumberOfBins", 0}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["sheets"], nlohmann::json::array());
  EXPECT_EQ((*answer)["unplaced"], nlohmann::json::parse("[0,1]"));
  EXPECT_EQ(sheet.read(kHeader, {{"NumberOfItems", 1}}),
            std::unexpected(std::string("Native statistics do not match certificate")));
  EXPECT_EQ(sheet.read(kHeader, {{"NumberOfBins", -1}}),
            std::unexpected(std::string("Native statistics do not match certificate")));
}

// A box of 20 × 10 mm with the 1 mm gap is 2100 × 1100 in the certificate, and the sheet of 100 ×
// 50 mm is 10100 × 5100. The gap comes off again in the plan, where the part is 2000 × 1000.
TEST(RectangleCertificate, AnswerOfOneSheet) {
  SmallSheet sheet(3);
  // Part 0 at the engine's lower-left corner lands at the sheet's bottom; part 1 beside it.
  auto answer = sheet.read(std::string(kHeader) +
                               "BIN,0,1,0,0,0,10100,5100,\n"
                               "ITEM,0,1,0,0,0,2100,1100,0\n"
                               "ITEM,0,1,0,2100,0,2100,1100,0\n",
                           {{"NumberOfItems", 2}, {"NumberOfBins", 1}});
  ASSERT_TRUE(answer) << answer.error();
  const nlohmann::json& result = *answer;
  ASSERT_EQ(result["sheets"].size(), 1u);
  const nlohmann::json& first = result["sheets"][0];
  EXPECT_EQ(first["itemIndexMap"], nlohmann::json::parse("[0,1]"));
  const nlohmann::json& plan = first["plan"];
  // The used width ends at the second part's own right edge: 2100 + 2000, without the gap behind
  // it.
  EXPECT_EQ(plan["usedW"], 4100);
  EXPECT_EQ(plan["run"], 1);
  EXPECT_EQ(plan["placedCount"], 2);
  // Two parts of 20 × 10 mm, in square millimetres and without gaps.
  EXPECT_EQ(plan["placedArea"], 400.0);
  EXPECT_EQ(plan["kind"], "packing-rectangle");
  EXPECT_EQ(plan["complete"], true);
  const nlohmann::json& placed = plan["placed"][1];
  EXPECT_EQ(placed["itemIndex"], 1);
  EXPECT_EQ(placed["x"], 2100);
  // The engine's y of 0 means the bottom edge. Counted from the top, the part begins its own
  // height above it: 5000 − 0 − 1000 = 4000.
  EXPECT_EQ(placed["y"], 5000 - 1000);
  EXPECT_EQ(placed["w"], 2000);
  EXPECT_EQ(placed["h"], 1000);
  EXPECT_EQ(placed["angle"], 0);
  EXPECT_EQ(placed["instanceId"], "[null,null,null,1]");
  // The matrix shifts in drawing units: x 2100 and y 4000 are 21 and 40 mm.
  EXPECT_EQ(placed["matrix"], nlohmann::json::parse("[1.0,0.0,0.0,1.0,21.0,40.0]"));
  EXPECT_EQ(first["request"]["items"][1]["itemIndex"], 1);
  EXPECT_EQ(first["request"]["GW"], 10000);
  EXPECT_EQ(result["unplaced"], nlohmann::json::parse("[2]"));
  EXPECT_EQ(result["solver"]["engine"], "PackingEngine Native C++");
  EXPECT_EQ(result["solver"]["objective"], "bin-packing");
  // The sheet offered to the engine is wider by one gap, 10000 + 100, so a part that carries its
  // gap can still lie flush with the sheet's edge.
  EXPECT_EQ(result["solver"]["instance"]["bin_types"][0]["x"], 10100);
  EXPECT_EQ(result["solver"]["output"]["Solution"]["NumberOfBins"], 1);
  EXPECT_EQ(result["solver"]["stopped"], false);
}

// The header is in reverse order with a column of its own and no GROUP_ID, so nothing may rely on
// positions. "+0" counts as an integer, and bin 7 shows that bin numbers only tie items to their
// sheet and need not start at 0.
TEST(RectangleCertificate, ColumnsAreFoundByName) {
  SmallSheet sheet(1);
  auto answer = sheet.read(
      "EXTRA,LY,LX,Y,X,BIN,COPIES,ID,TYPE\n"
      "e,5100,10100,0,0,7,1,0,BIN\n"
      "e,1100,2100,+0,0,7,1,0,ITEM\n");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["sheets"][0]["plan"]["placed"][0]["y"], 4000);
}

TEST(RectangleCertificate, RefusalsOfRowsAndPlacements) {
  // Both boxes are alike and share item type 0, so an item of type 1 has no parts to draw on, and
  // a third item of type 0 is one too many.
  SmallSheet sheet(2);
  const std::string bin = std::string(kHeader) + "BIN,0,1,0,0,0,10100,5100,\n";
  struct Case {
    const char* name;
    std::string certificate;
    std::string expected;
  };
  // The edge cases work on sizes without the gap: x 8000 + 2000 just reaches 10000 and is
  // accepted, while 8001 goes one hundredth beyond. The "far away" y is the largest 64-bit
  // integer, to which no height can be added without overflow, and it has to end in the ordinary
  // bounds error.
  const Case cases[] = {
      {"empty", "", "Missing CSV header"},
      {"no LY", "TYPE,ID,COPIES,BIN,X,Y,LX\n", "Invalid CSV header"},
      {"no TYPE", "ID,COPIES,BIN,X,Y,LX,LY\n", "Invalid CSV TYPE"},
      {"short row", bin + "ITEM,0,1,0,0,0\n", "Invalid CSV row"},
      {"fraction", bin + "ITEM,0,1,0,0.5,0,2100,1100,0\n", "Noninteger CSV value"},
      {"sign alone", bin + "ITEM,0,1,0,-,0,2100,1100,0\n", "Noninteger CSV value"},
      {"carriage return", bin + "ITEM,0,1,0,0,0,2100,1100\r\n", "Invalid CSV row"},
      {"bin width", std::string(kHeader) + "BIN,0,1,0,0,0,10000,5100,\n", "Invalid certificate bin"},
      {"bin type", std::string(kHeader) + "BIN,1,1,0,0,0,10100,5100,\n", "Invalid certificate bin"},
      {"bin copies", std::string(kHeader) + "BIN,0,3,0,0,0,10100,5100,\n", "Invalid certificate bin"},
      {"bin twice", bin + "BIN,0,1,0,0,0,10100,5100,\n", "Invalid certificate bin"},
      {"defect", bin + "DEFECT,0,1,0,0,0,10,10,\n", "Unknown CSV record"},
      {"unknown bin", bin + "ITEM,0,1,5,0,0,2100,1100,0\n", "Unknown certificate bin"},
      {"negative item", bin + "ITEM,-1,1,0,0,0,2100,1100,0\n", "Invalid certificate item"},
      {"unknown item type", bin + "ITEM,1,1,0,0,0,2100,1100,0\n", "Excess certificate copies"},
      {"excess", bin + "ITEM,0,1,0,0,0,2100,1100,0\nITEM,0,1,0,3000,0,2100,1100,0\nITEM,0,1,0,6000,0,2100,1100,0\n",
       "Excess certificate copies"},
      {"changed size", bin + "ITEM,0,1,0,0,0,2000,1100,0\n", "Native solver changed rectangle geometry"},
      {"turned fixed part", bin + "ITEM,0,1,0,0,0,1100,2100,0\n", "Native solver changed rectangle geometry"},
      {"left of the sheet", bin + "ITEM,0,1,0,-1,0,2100,1100,0\n", "Invalid native rectangle bounds or identity"},
      {"above the sheet", bin + "ITEM,0,1,0,0,-1,2100,1100,0\n", "Invalid native rectangle bounds or identity"},
      {"right of the sheet", bin + "ITEM,0,1,0,8001,0,2100,1100,0\n", "Invalid native rectangle bounds or identity"},
      {"far away", bin + "ITEM,0,1,0,0,9223372036854775807,2100,1100,0\n",
       "Invalid native rectangle bounds or identity"},
      {"at the right edge", bin + "ITEM,0,1,0,8000,0,2100,1100,0\n", "accepted"},
      {"overlap", bin + "ITEM,0,1,0,0,0,2100,1100,0\nITEM,0,1,0,1000,0,2100,1100,0\n",
       "Native rectangle gap violation"},
  };
  for (const Case& c : cases) EXPECT_EQ(sheet.error_of(c.certificate), c.expected) << c.name;
}

// A 10 mm part with its 2 mm gap is 1200 wide. A neighbour at 1199 leaves 1199 − 1000 = 199
// hundredths, one too few, and at 1200 it leaves exactly 200. No tolerance softens the limit.
TEST(RectangleCertificate, TheGapIsKeptToTheHundredth) {
  SmallSheet sheet(2, 10, 10, 2);  // gap 200
  const std::string bin = std::string(kHeader) + "BIN,0,1,0,0,0,10200,5200,\n";
  // 1.99 mm apart along x, then exactly 2 mm; the same along y.
  EXPECT_EQ(sheet.error_of(bin + "ITEM,0,1,0,0,0,1200,1200,0\nITEM,0,1,0,1199,0,1200,1200,0\n"),
            "Native rectangle gap violation");
  EXPECT_EQ(sheet.error_of(bin + "ITEM,0,1,0,0,0,1200,1200,0\nITEM,0,1,0,1200,0,1200,1200,0\n"), "accepted");
  EXPECT_EQ(sheet.error_of(bin + "ITEM,0,1,0,0,0,1200,1200,0\nITEM,0,1,0,0,1199,1200,1200,0\n"),
            "Native rectangle gap violation");
  EXPECT_EQ(sheet.error_of(bin + "ITEM,0,1,0,0,0,1200,1200,0\nITEM,0,1,0,0,1200,1200,1200,0\n"), "accepted");
}

// COPIES 2 on a bin and its items stands for two equal sheets. The parts are dealt out in index
// order, 0 and 1 to the first sheet, 2 and 3 to the second, and part 4 is left over. The
// statistics count the copies too: four items, two bins.
TEST(RectangleCertificate, ARepeatedSheetPatternIsWalkedOncePerCopy) {
  SmallSheet sheet(5);
  const std::string pattern = std::string(kHeader) +
                              "BIN,0,2,0,0,0,10100,5100,\n"
                              "ITEM,0,2,0,0,0,2100,1100,0\n"
                              "ITEM,0,2,0,2100,0,2100,1100,0\n";
  auto answer = sheet.read(pattern, {{"NumberOfItems", 4}, {"NumberOfBins", 2}});
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ((*answer)["sheets"].size(), 2u);
  EXPECT_EQ((*answer)["sheets"][0]["itemIndexMap"], nlohmann::json::parse("[0,1]"));
  EXPECT_EQ((*answer)["sheets"][1]["itemIndexMap"], nlohmann::json::parse("[2,3]"));
  EXPECT_EQ((*answer)["sheets"][1]["plan"]["run"], 2);
  EXPECT_EQ((*answer)["unplaced"], nlohmann::json::parse("[4]"));
  // An item must have as many copies as its bin; one copy in a bin of two would leave it open
  // which sheet holds the part.
  EXPECT_EQ(sheet.error_of(std::string(kHeader) + "BIN,0,2,0,0,0,10100,5100,\nITEM,0,1,0,0,0,2100,1100,0\n"),
            "Invalid certificate item");
  // Three copies of a pattern of two need six parts.
  EXPECT_EQ(sheet.error_of(std::string(kHeader) +
                           "BIN,0,3,0,0,0,10100,5100,\nITEM,0,3,0,0,0,2100,1100,0\nITEM,0,3,0,2100,0,2100,1100,0\n"),
            "Excess certificate copies");
}

TEST(RectangleCertificate, MissingCertificateAndCancel) {
  SmallSheet sheet(1);
  EXPECT_EQ(read_rectangle_certificate(sheet.job, sheet.prepared, "bin-packing", {{"output", {}}}, not_stopped),
            std::unexpected(std::string("Missing native rectangle certificate")));
  // The certificate used here has a valid header and bin row, so only the raised flag can lead to
  // the refusal.
  std::atomic<bool> stopped{true};
  EXPECT_EQ(read_rectangle_certificate(sheet.job, sheet.prepared, "bin-packing",
                                       answer_with(std::string(kHeader) + "BIN,0,1,0,0,0,10100,5100,\n"), stopped),
            std::unexpected(std::string("stopped")));
}

// Applies a matrix to a point.
std::pair<double, double> apply(const std::array<double, 6>& m, double x, double y) {
  // The first two numbers are the image of the x axis, the next two that of the y axis and the
  // last two the shift: [1, 0, 0, 1, 21, 40] takes (0, 0) to (21, 40).
  return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

// Each corner goes through the part's own matrix and then the placement matrix, and the bounds of
// the four results are compared with the reserved place. A rectangle left at a slant would have
// larger bounds than its sides, so matching extents also show that it lies parallel to the sheet.
TEST(RectangleCertificate, ThePlacementMatrixPutsTheSourceRectangleExactlyOnItsPlace) {
  // Parts turned by various angles, drawn at 2 units per millimetre, placed in both
  // orientations: the matrix must carry their four source corners onto the placed rectangle.
  for (double degrees : {0.0, 30.0, 90.0, 135.0, -70.0}) {
    for (int variant : {0, 1}) {
      const double t = degrees * M_PI / 180, c = std::cos(t), s = std::sin(t);
      Part part = part_of(0, box(3, 4, 60, 24));  // 30 × 12 mm at upm 2
      // By the layout that apply uses, this turns the box by t and then moves it by (40, 70)
      // drawing units.
      part.matrix = {c, s, -s, c, 40, 70};
      part.contours[0].matrix = part.matrix;
      Job job = job_of({part}, 200, 100);
      job.upm = 2;
      job.margin = 5;
      // The part must be free to turn, as a fixed part has a single variant and the second pass of
      // the inner loop asks for variant 1.
      job.continuous = true;
      auto prepared = validate_rectangle_job(job, not_stopped);
      ASSERT_TRUE(prepared) << prepared.error();
      const Variant& v = prepared->request.items[0].variants.at(static_cast<std::size_t>(variant));
      // Hundredths of a millimetre; two unlike, uneven values, so that swapped axes or a lost
      // fraction would show.
      const std::int64_t x = 1234, y = 567;
      const auto matrix = certificate_item_placement(
          prepared->registry[0].shape, prepared->registry[0].turns[static_cast<std::size_t>(variant)].turn, job.upm,
          job.margin, x, y);
      // Starting from infinities lets the first corner set all four bounds.
      double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
      for (const Point& corner : box(3, 4, 60, 24)) {
        const auto [dx, dy] = apply(part.matrix, corner.x, corner.y);  // drawing units
        const auto [sx, sy] = apply(matrix, dx, dy);
        min_x = std::min(min_x, sx), max_x = std::max(max_x, sx);
        min_y = std::min(min_y, sy), max_y = std::max(max_y, sy);
      }
      const std::string label = std::to_string(degrees) + "° variant " + std::to_string(variant);
      // The margin is added in millimetres before scaling to drawing units: 2 × (5 + 12.34) =
      // 34.68 along x, and 2 × (5 + 5.67) = 21.34 along y.
      EXPECT_NEAR(min_x, 2 * (5 + 12.34), 1e-9) << label;
      EXPECT_NEAR(min_y, 2 * (5 + 5.67), 1e-9) << label;
      // The variant's size is in hundredths without the gap; a 30 mm side is 3000 and comes out as
      // 2 × 30 = 60 drawing units.
      EXPECT_NEAR(max_x - min_x, 2 * v.w / 100.0, 1e-9) << label;
      EXPECT_NEAR(max_y - min_y, 2 * v.h / 100.0, 1e-9) << label;
      EXPECT_NEAR(matrix[0] * matrix[3] - matrix[1] * matrix[2], 1, 1e-12) << label;  // a turn, never a mirror
    }
  }
  // A quarter turn of an unturned part: [0, 1, −1, 0] within floating-point error.
  const auto quarter = certificate_item_placement(Shape{1, 0, 0, 0, 100, 50, 0}, 90, 1, 0, 0, 0);
  // The cosine of a quarter turn comes out near 6e-17 in double precision, not as 0, so exact
  // equality would fail. Only the turning part is compared here; the shift is covered by the loop
  // above.
  EXPECT_NEAR(quarter[0], 0, 1e-15);
  EXPECT_NEAR(quarter[1], 1, 1e-15);
  EXPECT_NEAR(quarter[2], -1, 1e-15);
  EXPECT_NEAR(quarter[3], 0, 1e-15);
}

}  // namespace
}  // namespace brennholt::engines::rectangle
