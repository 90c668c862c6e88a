/*
 * Checks the single entry point that serves several rail calculations, chosen by the request's
 * mode. Each request goes from JSON text through the reader to run_frame_rails, and the bare
 * result or the error text is compared. The calculations themselves are touched only lightly.
 */
#include "frames/frame_rails.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using models::frame_rails::Request;

// The prefix separates a request the reader refuses from one that a mode's own check refuses.
std::string rails(const std::string& json, bool stopped = false) {
  std::atomic<bool> stop{stopped};
  auto request = models::read_record<Request>(json);
  if (!request) return "reader: " + request.error();
  return testing::outcome(run_frame_rails(std::move(*request), stop));
}

TEST(FrameRails, EveryModeAnswersItsValueWithoutAMarker) {
  EXPECT_EQ(rails(R"({"mode": "heights", "lines": [], "profile": 1, "boundsY": 0, "boundsHeight": 2.1})"), "[0.5]");
  // The same request as an array, with the mode first and the fields by position.
  EXPECT_EQ(rails(R"(["heights", [], 1, 0, 2.1])"), "[0.5]");
  EXPECT_EQ(rails(R"({"mode": "distribute", "items": []})"), "[]");
  // The mode comes last here, so the reader must not depend on seeing it first.
  EXPECT_EQ(rails(R"({"items": [], "spacing": {"minimum": 1, "recommended": 2}, "mode": "choose"})"), "[]");
  // A rail selection without a result is null, not an error; an empty group list is refused below.
  EXPECT_EQ(rails(R"({"mode": "rails", "groups": [[2, 1]], "candidates": [], "spacing": [1, 1], "profile": 10,
                      "boundsY": 0, "boundsHeight": 100, "auto": true})"),
            "null");
}

TEST(FrameRails, AStoppedJobAnswersStoppedBeforeAnyCheck) {
  EXPECT_EQ(rails(R"({"mode": "heights", "lines": [], "profile": 0, "boundsY": 0, "boundsHeight": 0})", true),
            "stopped");
  EXPECT_EQ(rails(R"({"mode": "heights", "lines": [], "profile": 0, "boundsY": 0, "boundsHeight": 0})"),
            "Invalid rail height input");
  EXPECT_EQ(rails(R"({"mode": "choose", "items": [], "spacing": [0.19, 1]})"), "Invalid frame choices");
  EXPECT_EQ(rails(R"({"mode": "rails", "groups": [], "candidates": [], "spacing": [1, 1], "profile": 10,
                      "boundsY": 0, "boundsHeight": 100, "auto": true})"),
            "Invalid rail selection input");
}

TEST(FrameRails, TheMembersModeReadsItsRequestInFull) {
  // Ten elements get past the reader and fail on the empty polygons; nine are refused by the
  // reader itself.
  EXPECT_EQ(rails(R"({"mode": "members", "request": [[], [], [], [0, 1], 40, 4, 2, 3, 100, 10]})"),
            "Invalid member polygons");
  EXPECT_EQ(rails(R"({"mode": "members", "request": [[], [], [], [0, 1], 40, 4, 2, 3, 100]})"),
            "reader: invalid length 9, expected struct Request with 11 elements");
}

}  // namespace
}  // namespace brennholt::frames
