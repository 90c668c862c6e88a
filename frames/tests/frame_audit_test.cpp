#include "frames/frame_audit.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::AuditRequest;

using testing::box;

std::string audit(const AuditRequest& request) {
  testing::TestBudget t;
  return testing::outcome(audit_frame_pieces(request, t.budget));
}

// Two separate rails 0..200 at y 0..20 and 80..100; a letter over the middle.
const Rings kRails{box(0, 0, 200, 20), box(0, 80, 200, 100)};
const Rings kLetter{box(50, -20, 150, 120), box(90, 40, 110, 60)};

TEST(FrameAudit, PiecesThatAddMaterialAndHowTheyConnect) {
  EXPECT_EQ(audit({kRails, {}, kLetter}), R"({"adds":[],"hidden":[],"connected":true})");
  // Inside the rails: adds nothing.
  EXPECT_EQ(audit({kRails, {box(10, 5, 30, 15)}, kLetter}), R"({"adds":[false],"hidden":[0.0],"connected":true})");
  // A post bridging the rails behind the letter: hidden, and the two parts become one.
  EXPECT_EQ(audit({kRails, {box(60, 10, 80, 90)}, kLetter}), R"({"adds":[true],"hidden":[1.0],"connected":true})");
  // A piece apart from the frame, outside the letter.
  EXPECT_EQ(audit({kRails, {box(300, 10, 320, 90)}, kLetter}), R"({"adds":[true],"hidden":[0.0],"connected":false})");
  // One apart together with one that bridges: still no more parts than before.
  EXPECT_EQ(audit({kRails, {box(300, 10, 320, 90), box(60, 10, 80, 90)}, kLetter}),
            R"({"adds":[true,true],"hidden":[0.0,1.0],"connected":true})");
  // No shape before: one part after.
  EXPECT_EQ(audit({{}, {box(60, 10, 80, 90)}, kLetter}), R"({"adds":[true],"hidden":[1.0],"connected":false})");
}

TEST(FrameAudit, AddedAreaThreshold) {
  // 0.001 × 10 mm outside the shape is 0.01 mm²: not more than the threshold; 0.001 × 11 mm is.
  EXPECT_EQ(audit({{box(0, 0, 10, 10)}, {box(0, 0, 10.001, 10)}, {}}),
            R"({"adds":[false],"hidden":[0.0],"connected":true})");
  EXPECT_EQ(audit({{box(0, 0, 10, 11)}, {box(0, 0, 10.001, 11)}, {}}),
            R"({"adds":[true],"hidden":[0.0],"connected":true})");
}

TEST(FrameAudit, WithoutLetterContoursEverySampleIsOutside) {
  EXPECT_EQ(audit({kRails, {box(60, 10, 80, 90)}, {}}), R"({"adds":[true],"hidden":[0.0],"connected":true})");
}

TEST(FrameAudit, Checks) {
  EXPECT_EQ(audit({kRails, Rings(501, box(0, 0, 1, 1)), kLetter}), "Frame connection input limit");
  EXPECT_EQ(audit({kRails, Rings(500, box(10, 5, 30, 15)), kLetter}).substr(0, 9), R"({"adds":[)");
  EXPECT_EQ(audit({kRails, {{{0, 0}, {1, 0}, {1, 1}}}, kLetter}), "Invalid frame connection polygon");
  EXPECT_EQ(audit({kRails, {box(0, 0, 1, 1)}, {{{0, 0}, {1, 0}}}}), "Invalid frame boolean polygon");
  EXPECT_EQ(audit({{{{0, 0}, {1e10, 0}, {1, 1}}}, {}, {}}), "Invalid frame boolean coordinate");
}

TEST(FrameCovered, SharesOfTheSubjects) {
  testing::TestBudget t;
  models::frame_rails::CoveredRequest request{{box(60, 0, 70, 10), box(200, 0, 210, 10), box(95, 45, 100, 50),
                                               box(145, 0, 155, 10), {{60, 0}, {70, 0}, {80, 0}}},
                                              kLetter};
  EXPECT_EQ(testing::outcome(covered_shares(request, t.budget)), "[1.0,0.0,0.0,0.5,1.0]");
  request.subjects.assign(10'001, box(0, 0, 1, 1));
  EXPECT_EQ(covered_shares(request, t.budget).error(), "Frame coverage input limit");
  request.subjects = {{{0, 0}, {1, 1}}};
  EXPECT_EQ(covered_shares(request, t.budget).error(), "Invalid frame coverage polygon");
}

}  // namespace
}  // namespace brennholt::frames
