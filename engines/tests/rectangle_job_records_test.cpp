/*
 * Reads requests from JSON text and checks that the action picks the right alternative of the
 * request variant, and that reading is strict about keys, number forms and array lengths. One
 * valid part is kept as text, job_with() wraps it in a job and replaced() changes one spot of it,
 * so a refusal in the table comes from a single difference. Only reading is tested, not whether
 * the geometry makes sense.
 */
#include "engines/rectangle_job_records.hpp"

#include <gtest/gtest.h>

#include "records/record_reader.hpp"

namespace brennholt::engines::rectangle {
namespace {

// The contour has a single point, which is enough here because reading checks form and not shape.
// Edits below search this text literally, so key order and spacing matter.
const std::string kPart =
    R"({"index":0,"sourceId":"s","copyIndex":"","groupId":"","sourceIndices":[0],)"
    R"("outer":[{"x":0,"y":0},{"x":10,"y":0},{"x":10,"y":5},{"x":0,"y":5}],"matrix":[1,0,0,1,0,0],)"
    R"("contours":[{"points":[{"x":0,"y":0}],"matrix":[1,0,0,1,0,0],"hole":false}]})";

std::string job_with(const std::string& part) {
  return R"({"parts":[)" + part +
         R"(],"upm":1,"sheetW":100,"sheetH":50,"margin":0,"gap":0,"allowedAngles":[0],"continuous":false})";
}

// Changes the first match only. If `from` does not occur, find() gives npos and replace() throws
// std::out_of_range, so an outdated pattern fails loudly instead of testing unchanged text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(RectangleRecords, ActionNamesTheVariantWhereverItStands) {
  auto prepare = models::read_record<Request>(R"({"job":)" + job_with(kPart) + R"(,"action":"prepare"})");
  ASSERT_TRUE(prepare) << prepare.error();
  ASSERT_TRUE(std::holds_alternative<Prepare>(prepare->variant));
  const Job& job = std::get<Prepare>(prepare->variant).job;
  EXPECT_EQ(job.upm, 1);
  EXPECT_FALSE(job.parts[0].bounds);
  EXPECT_EQ(job.parts[0].outer[2], (Point{10, 5}));

  // Here the action comes first, while above it follows the job: the reader must find it at either
  // end.
  auto solve = models::read_record<Request>(R"({"action":"solve","job":)" + job_with(kPart) +
                                            R"(,"seconds":2.5,"objective":"bin-packing"})");
  ASSERT_TRUE(solve) << solve.error();
  EXPECT_EQ(std::get<Solve>(solve->variant).seconds, 2.5);
}

TEST(RectangleRecords, StrictReadingRefusesWhatTheRecordsDoNotDeclare) {
  const std::string prepare_head = R"({"action":"prepare","job":)";
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  // Patterns carry the text that follows to hit the right spot: the matrix before "contours" is
  // the part's, not the contour's, and the point before "]" is the contour's, since the outer's
  // (0,0) is followed by a comma.
  const Case cases[] = {
      {"bounds null", prepare_head + job_with(replaced(kPart, "\"contours\"", "\"bounds\":null,\"contours\"")) + "}",
       true},
      {"bounds of four",
       prepare_head + job_with(replaced(kPart, "\"contours\"", "\"bounds\":[0,0,1,1],\"contours\"")) + "}", true},
      {"bounds of three",
       prepare_head + job_with(replaced(kPart, "\"contours\"", "\"bounds\":[0,0,1],\"contours\"")) + "}", false},
      {"prepare with seconds", R"({"action":"prepare","seconds":3,"job":)" + job_with(kPart) + "}", false},
      {"index 1.0", prepare_head + job_with(replaced(kPart, "\"index\":0", "\"index\":0.0")) + "}", false},
      {"negative source",
       prepare_head + job_with(replaced(kPart, "\"sourceIndices\":[0]", "\"sourceIndices\":[-1]")) + "}", false},
      {"matrix of five",
       prepare_head + job_with(replaced(kPart, "[1,0,0,1,0,0],\"contours\"", "[1,0,0,1,0],\"contours\"")) + "}", false},
      {"matrix of seven",
       prepare_head + job_with(replaced(kPart, "[1,0,0,1,0,0],\"contours\"", "[1,0,0,1,0,0,0],\"contours\"")) + "}",
       false},
      {"key in a point",
       prepare_head + job_with(replaced(kPart, "{\"x\":0,\"y\":0}]", "{\"x\":0,\"y\":0,\"z\":1}]")) + "}", false},
      {"key in a contour", prepare_head + job_with(replaced(kPart, "\"hole\":false", "\"hole\":false,\"id\":1")) + "}",
       false},
      {"missing continuous", prepare_head + replaced(job_with(kPart), ",\"continuous\":false", "") + "}", false},
      {"unknown action", R"({"action":"pack","job":)" + job_with(kPart) + "}", false},
      {"no action", R"({"job":)" + job_with(kPart) + "}", false},
  };
  for (const Case& c : cases) {
    auto request = models::read_record<Request>(c.text);
    EXPECT_EQ(request.has_value(), c.accepted) << c.name << ": " << (request ? "" : request.error());
  }
  // Repeats one refused case to check that the error names the offending key.
  auto undeclared = models::read_record<Request>(
      prepare_head + job_with(replaced(kPart, "{\"x\":0,\"y\":0}]", "{\"x\":0,\"y\":0,\"z\":1}]")) + "}");
  ASSERT_FALSE(undeclared);
  EXPECT_NE(undeclared.error().find("`z`"), std::string::npos) << undeclared.error();
}

}  // namespace
}  // namespace brennholt::engines::rectangle
