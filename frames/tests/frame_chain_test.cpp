/*
 * Checks how one member is fitted to an axis and how a chain of members is built over a row of
 * nodes. Fit requests start as JSON and pass through the real reader, so its errors and the
 * fitting errors both come back as text. The chain is a dialogue: each unfinished reply names a
 * span and carries a state, and the caller must send back that state with an answer for that same
 * span. The tests play the caller and compare the spans asked, the final chain and the refusals.
 * Nothing is shared between tests; each builds its own request and stop flag.
 */
#include "frames/frame_chain.hpp"

#include <gtest/gtest.h>

#include "frames/frame_fit.hpp"
#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using nlohmann::json;
using testing::box;

// Dumping and rereading the JSON puts the reader under test too. Its errors get a "reader: "
// prefix, so a request refused while being read cannot pass for one refused by run_frame_fit.
std::string fit(json request) {
  auto read = models::read_value<models::frame_fit::Request>(request.dump());
  if (!read) return "reader: " + read.error();
  std::atomic<bool> stop{false};
  return testing::outcome(run_frame_fit(*read, stop));
}

// A horizontal axis through a letter [−10, 110] × [−20, 20].
json fit_request(double width) {
  // Axis along y = 0, so a proposal's offset can be read straight from its y. Tests overwrite
  // single keys; drilling and exactPolys are absent until a test adds them.
  return {{"a", {0, 0}}, {"b", {100, 0}}, {"width", width}, {"vertical", false}, {"x", 0},
          {"polys", {{{-10, -20}, {110, -20}, {110, 20}, {-10, 20}}}}};
}

TEST(FrameFit, OffsetsWithinTheProfile) {
  struct Case {
    double width;
    std::vector<double> offsets;
  };
  // Offsets go in 2 mm steps up to the width inclusive: 3 admits ±2 but not ±4, 1.5 leaves only 0,
  // and 4 just reaches ±4. The widest case still ends at y = 6, well inside the letter's 20, so
  // the letter limits none of them.
  for (const Case& c : {Case{3, {0, 2, -2}}, Case{1.5, {0}}, Case{4, {0, 2, -2, 4, -4}}}) {
    const json groups = json::parse(fit(fit_request(c.width)));
    // An assertion, because groups[0] is indexed below. A request that is not vertical gives a
    // single group.
    ASSERT_EQ(groups.size(), 1u);
    std::vector<double> offsets;
    for (const json& proposal : groups[0]) offsets.push_back(proposal["a"]["y"].get<double>());
    // Comparing vectors fixes the order as well: the centre first, then each distance with its
    // positive side before its negative one.
    EXPECT_EQ(offsets, c.offsets) << c.width;
    // Inside the letter: fraction 1, cost the offset in widths; no drilling or coverage keys.
    const double h = c.width / 2;
    // The whole object is compared, so an additional key in the answer fails the test. For width 3
    // the corners lie at y = -1.5 and 1.5.
    const json expected = {{"a", {{"x", 0.0}, {"y", 0.0}}},
                           {"b", {{"x", 100.0}, {"y", 0.0}}},
                           {"poly", {{{"x", 0.0}, {"y", -h}}, {{"x", 100.0}, {"y", -h}}, {{"x", 100.0}, {"y", h}},
                                     {{"x", 0.0}, {"y", h}}}},
                           {"lengthMm", 100.0},
                           {"verticalized", false},
                           {"fraction", 1.0},
                           {"cost", 0.0}};
    EXPECT_EQ(groups[0][0], expected);
    // Width 1.5 has no second proposal to look at. For width 3 the offset of 2 costs 2 / 3, for
    // width 4 it costs 0.5.
    if (groups[0].size() > 1) {
      EXPECT_DOUBLE_EQ(groups[0][1]["cost"].get<double>(), 2 / c.width);
    }
  }
}

TEST(FrameFit, VerticalGroupsDrillingAndCoverage) {
  json request = fit_request(10);
  request["vertical"] = true;
  // A vertical request whose axis rises only 0.05 mm is an error, whereas the same length without
  // the vertical flag gives an empty list further down.
  request["b"] = {5, 0.05};
  EXPECT_EQ(fit(request), "Invalid vertical frame axis");
  // The axis now leans 5 mm over 40. The first group stands upright at the requested x = 2 and
  // keeps the y range 0 to 40; the second is not verticalized.
  request["b"] = {5, 40};
  request["x"] = 2;
  // The default letter ends at y = 20, so it is made taller to hold an axis that reaches 40.
  request["polys"] = {{{-10, -20}, {20, -20}, {20, 60}, {-10, 60}}};
  request["drilling"] = {{"diameterMm", 4}, {"edgeMm", 2}, {"frameEdgeMm", 3}};
  // The exact outline equals the fitting outline, which is why the covered fraction can be
  // compared with exactly 1.
  request["exactPolys"] = request["polys"];
  const json groups = json::parse(fit(request));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0][0]["a"], json::parse(R"({"x":2.0,"y":0.0})"));
  EXPECT_EQ(groups[0][0]["b"], json::parse(R"({"x":2.0,"y":40.0})"));
  EXPECT_EQ(groups[0][0]["verticalized"], true);
  EXPECT_EQ(groups[1][0]["verticalized"], false);
  EXPECT_EQ(groups[0][0]["drillable"], true);
  EXPECT_EQ(groups[0][0]["coveredFraction"], 1.0);
  // Checks.
  json shorter = fit_request(10);
  shorter["b"] = {0.05, 0};
  EXPECT_EQ(fit(shorter), "[]");
  json wide = fit_request(1000.5);
  EXPECT_EQ(fit(wide), "Invalid frame fitting input");
  json drilling = fit_request(10);
  drilling["drilling"] = {{"diameterMm", 0}, {"edgeMm", 2}, {"frameEdgeMm", 3}};
  EXPECT_EQ(fit(drilling), "Invalid frame fitting drilling settings");
  json exact = fit_request(10);
  exact["exactPolys"] = {{{0, 0}, {1, 1}}};
  EXPECT_EQ(fit(exact), "Invalid frame boolean polygon");
}

// A vertical stroke behind a letter [−20, 20] × [−10, 210] with nodes every 50 mm.
chain::Request chain_request(std::size_t nodes) {
  chain::Request request;
  // Spacing is 200 / (nodes - 1): two nodes lie at 0 and 200, three at 0, 100 and 200. At least
  // two are needed, since one would divide zero by zero; the one-node case shrinks a finished
  // request instead.
  for (std::size_t k = 0; k < nodes; ++k) request.nodes.push_back({0, 200.0 * static_cast<double>(k) / static_cast<double>(nodes - 1)});
  request.width = 10;
  request.polys = {box(-20, -10, 20, 210)};
  request.drilling = {4, 2, 3};
  return request;
}

std::string chain_outcome(const chain::Request& request) {
  std::atomic<bool> stop{false};
  return testing::outcome(run_frame_chain(request, stop));
}

// Drives the dialogue: `verdict` judges each asked span; answers the spans asked and the chain.
std::pair<std::vector<chain::Reply>, std::string> drive(chain::Request request,
                                                        const std::function<std::optional<double>(std::size_t, std::size_t)>& verdict) {
  std::vector<chain::Reply> replies;
  std::atomic<bool> stop{false};
  // The cap turns a dialogue that never finishes into the text "no end" instead of a hanging test.
  for (int round = 0; round < 100; ++round) {
    auto reply = run_frame_chain(request, stop);
    // On an error the replies gathered so far are returned with it, so callers check the error
    // text before they index the replies.
    if (!reply) return {replies, reply.error()};
    replies.push_back(*reply);
    if (reply->done) return {replies, ""};
    // State and answer travel together. An unfinished reply must carry a span, as it is
    // dereferenced here without a check.
    request.state = reply->state;
    request.answer = chain::Answer{*reply->span, verdict((*reply->span)[0], (*reply->span)[1])};
  }
  return {replies, "no end"};
}

// The reply's `chain` or `state` as written.
std::string written(const chain::Reply& reply, const char* key) { return json::parse(testing::json_of(reply))[key].dump(); }

// The closing reply asks nothing and adds nothing, so three nodes with (0,2) accepted read as
// "(0,1)(0,2)".
std::string spans(const std::vector<chain::Reply>& replies) {
  std::string asked;
  for (const chain::Reply& reply : replies)
    if (reply.span) asked += "(" + std::to_string((*reply.span)[0]) + "," + std::to_string((*reply.span)[1]) + ")";
  return asked;
}

TEST(FrameChain, TwoNodes) {
  auto [accepted, error] = drive(chain_request(2), [](std::size_t, std::size_t) { return 0.5; });
  ASSERT_EQ(error, "");
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(spans(accepted), "(0,1)");
  EXPECT_EQ(accepted[0].groups.size(), 2u) << "a vertical span: the vertical group first";
  EXPECT_EQ(written(accepted[1], "chain"), "[[0,1]]");
  // In the final state dp[1] holds cost 0.5 with one member from node 0, nothing is pending, and j
  // = 2 has moved past the last node.
  EXPECT_EQ(written(accepted[1], "state"), R"({"dp":[{"cost":0.0,"count":0,"parent":0},{"cost":0.5,"count":1,"parent":0}],"i":0,"j":2,"pending":null})");
  auto [refused, refused_error] = drive(chain_request(2), [](std::size_t, std::size_t) { return std::nullopt; });
  ASSERT_EQ(refused_error, "");
  EXPECT_EQ(written(refused.back(), "chain"), "null");
}

// For each end node the starts are tried from 0 upwards. Once (0,2) is accepted, node 2 is reached
// with one member; going through node 1 would take two, so asking about (1,2) could not improve
// it.
TEST(FrameChain, OneMemberIsNeverReplacedByTwo) {
  // (0, 2) accepted after (0, 1): the span (1, 2) is not asked about.
  auto [replies, error] = drive(chain_request(3), [](std::size_t, std::size_t) { return 1.0; });
  ASSERT_EQ(error, "");
  EXPECT_EQ(spans(replies), "(0,1)(0,2)");
  EXPECT_EQ(written(replies.back(), "chain"), "[[0,2]]");
  // (0, 2) refused: two members through node 1.
  auto [split, split_error] = drive(chain_request(3), [](std::size_t i, std::size_t j) {
    // The explicit optional type is needed because nullopt and a plain double have no common type
    // in a conditional expression.
    return i == 0 && j == 2 ? std::nullopt : std::optional<double>(1.0);
  });
  ASSERT_EQ(split_error, "");
  EXPECT_EQ(spans(split), "(0,1)(0,2)(1,2)");
  EXPECT_EQ(written(split.back(), "chain"), "[[0,1],[1,2]]");
}

TEST(FrameChain, StateAndAnswerChecks) {
  std::atomic<bool> stop{false};
  // The first reply leaves (0,1) pending, and every case below starts from its state.
  const chain::Reply first = run_frame_chain(chain_request(3), stop).value();
  struct Case {
    const char* what;
    std::function<void(chain::Request&)> change;
    std::string expected;
  };
  // Each change breaks one thing in an otherwise acceptable continuation, so the expected text
  // belongs to that change. With the scan at j = 1, a filled dp[2] is already beyond it.
  const std::vector<Case> cases = {
      {"an answer without a state", [](chain::Request& r) { r.state.reset(); }, "Unexpected frame chain answer"},
      {"a dp entry beyond j", [](chain::Request& r) { r.state->dp[2] = chain::Cell{1, 0, 0}; }, "Invalid frame chain state"},
      {"dp[0] not the origin", [](chain::Request& r) { r.state->dp[0]->cost = 1; }, "Invalid frame chain state"},
      {"a parent not below its node", [](chain::Request& r) { r.state->dp[1] = chain::Cell{1, 0, 1}; },
       "Invalid frame chain state"},
      {"no answer", [](chain::Request& r) { r.answer.reset(); }, "Missing frame chain answer"},
      {"an answer to another span", [](chain::Request& r) { r.answer->span = {0, 2}; }, "Invalid pending frame span"},
      {"pending not where the scan stands", [](chain::Request& r) { r.state->i = 1; }, "Invalid pending frame span"},
      {"cost 3.6", [](chain::Request& r) { r.answer->cost = 3.6; }, "Invalid frame chain answer"},
      {"an answer with nothing pending", [](chain::Request& r) { r.state->pending.reset(); }, "Unexpected frame chain answer"},
      {"one node", [](chain::Request& r) { r.nodes.resize(1); }, "Invalid frame chain input"},
      {"width 0", [](chain::Request& r) { r.width = 0; }, "Invalid frame chain input"},
  };
  for (const Case& c : cases) {
    // A fresh request per case keeps one case's change from reaching the next.
    chain::Request request = chain_request(3);
    request.state = first.state;
    request.answer = chain::Answer{{0, 1}, 0.5};
    c.change(request);
    EXPECT_EQ(chain_outcome(request), c.expected) << c.what;
  }
  // A short span is never asked about.
  chain::Request close = chain_request(2);
  // The nodes are 0.05 mm apart. The very first reply already carries the null chain, without any
  // answer having been given.
  close.nodes[1] = {0, 0.05};
  EXPECT_EQ(written(run_frame_chain(close, stop).value(), "chain"), "null");
}

}  // namespace
}  // namespace brennholt::frames
