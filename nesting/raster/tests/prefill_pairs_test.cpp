/*
 * Runs find_prefill_fine_pairs on small hand-made hosts and candidates and compares the whole
 * answer as text. text_of turns a reply into the JSON of its pairs or into its error message, so
 * accepted and refused requests can share one table. The first test covers pairs whose score the
 * function works out; the second covers near-miss mode, where candidates bring their own score and
 * angles, then the input limits and a raised stop flag.
 */
#include "nesting/raster/prefill_pairs.hpp"

#include <gtest/gtest.h>

namespace brennholt::raster {
namespace {

using models::prefill::Angle;
using models::prefill::Component;
using models::prefill_pairs::Candidate;
using models::prefill_pairs::Host;
using models::prefill_pairs::Request;

const CancelFlag kRunning{false};
const Angle kZero{0, 1, 0};

// Corners are inclusive and start at 0, so w and h must be at least 1 or the unsigned w - 1 wraps.
// The area is independent of the box: box(20, 5, 90) fills 90 of its 100 pixels.
Component box(std::size_t w, std::size_t h, std::size_t area) { return {area, 0, 0, w - 1, h - 1, w, h}; }

Candidate candidate(std::size_t host, std::string key, double w, double h, double area, double material = 10,
                    double score = 0, std::vector<Angle> angles = {}) {
  return {host, std::move(key), w, h, area, material, score, std::move(angles)};
}

std::string text_of(const Request& request) {
  auto rows = find_prefill_fine_pairs(request, kRunning);
  return rows ? models::prefill_pairs::write_pair_rows(*rows) : rows.error();
}

TEST(PrefillPairs, PlanMode) {
  // A host is given as hole pixels, area and components. Host 1 has the larger holes, 900 pixels,
  // but an area of just 50, so a candidate of area 50 is refused there.
  const std::vector<Host> hosts = {{100, 500, {box(10, 10, 80), box(20, 5, 90)}}, {900, 50, {box(30, 30, 700)}}};
  struct Case {
    const char* name;
    Request request;
    std::string expected;
  };
  // With maxPairs 1 the single place goes to candidate 0, although its host has 100 hole pixels
  // against 900: the limit cuts the list after ranking by score, not while pairs are being found.
  const Case cases[] = {
      {"0.2 px over the component is accepted",
       {false, 10, {}, {kZero}, hosts, {candidate(0, "a", 20.2, 5, 20)}},
       R"([{"candidateIndex":0,"componentIndex":1,"angles":[0.0],"score":19.5}])"},
      {"0.3 px over is not", {false, 10, {}, {kZero}, hosts, {candidate(0, "a", 20.3, 5, 20)}}, "[]"},
      {"a tried key is skipped", {false, 10, {"a"}, {kZero}, hosts, {candidate(0, "a", 5, 5, 20)}}, "[]"},
      {"not smaller than its host", {false, 10, {}, {kZero}, hosts, {candidate(1, "b", 5, 5, 50)}}, "[]"},
      {"area 0", {false, 10, {}, {kZero}, hosts, {candidate(0, "b", 5, 5, 0)}}, "[]"},
      {"the host with more hole pixels is tried first; the best score first",
       {false, 1, {}, {kZero}, hosts, {candidate(0, "a", 5, 5, 20), candidate(1, "b", 5, 5, 40)}},
       R"([{"candidateIndex":0,"componentIndex":0,"angles":[0.0],"score":9.0}])"},
      {"maxPairs 0", {false, 0, {}, {kZero}, hosts, {candidate(0, "a", 5, 5, 20)}}, "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.request), c.expected) << c.name;
}

TEST(PrefillPairs, NearMissModeAndRefusals) {
  const std::vector<Host> one = {{100, 500, {box(10, 10, 80)}}};
  const Angle tilted{10, 0.984807753012208, 0.17364817766693033};
  // The angles 90, 180 and 89.99999999 drop out as quarter turns, the last one within a tolerance,
  // and the repeated tilt is answered once. Turned by 10 degrees, a 6 × 6 box needs about 6 ×
  // 0.985 + 6 × 0.174 = 6.95 pixels, which fits the 10 × 10 component.
  const std::vector<Angle> with_quarters = {{90, 0, 1}, {180, 1, 0}, {89.99999999, 0, 1}, tilted, tilted};
  EXPECT_EQ(text_of({true, 5, {}, {}, one, {candidate(0, "n", 6, 6, 20, 10, 7, with_quarters)}}),
            R"([{"candidateIndex":0,"componentIndex":0,"angles":[10.0],"score":7.0}])");
  // Equal scores: the larger area first; equal areas keep the order found.
  EXPECT_EQ(text_of({true,
                     5,
                     {},
                     {},
                     one,
                     {candidate(0, "p", 6, 6, 10, 10, 3, {tilted}), candidate(0, "q", 6, 6, 30, 10, 3, {tilted}),
                      candidate(0, "r", 6, 6, 10, 10, 3, {tilted})}}),
            R"([{"candidateIndex":1,"componentIndex":0,"angles":[10.0],"score":3.0},)"
            R"({"candidateIndex":0,"componentIndex":0,"angles":[10.0],"score":3.0},)"
            R"({"candidateIndex":2,"componentIndex":0,"angles":[10.0],"score":3.0}])");

  struct Case {
    const char* name;
    Request request;
    std::string expected;
  };
  const std::vector<Host> two = {{100, 500, {box(10, 10, 80), box(4, 4, 10)}}};
  // Each request breaks one rule. In the component case the corners 0 to 2 span three pixels,
  // while the stated size is 2.
  const Case cases[] = {
      {"two components in near-miss mode", {true, 5, {}, {}, two, {}}, "Invalid near-miss component count"},
      {"maxPairs 1025", {false, 1025, {}, {}, one, {}}, "Invalid fine pair request"},
      {"an angle of 360", {false, 1, {}, {{360, 1, 0}}, one, {}}, "Invalid fine pair request"},
      {"a tried key of 129 bytes", {false, 1, {std::string(129, 'k')}, {}, one, {}}, "Invalid fine pair request"},
      {"a host area of NaN", {false, 1, {}, {}, {{1, NAN, {}}}, {}}, "Invalid fine pair host"},
      {"a component box unlike its size",
       {false, 1, {}, {}, {{1, 1, {{4, 0, 0, 2, 2, 2, 2}}}}, {}},
       "Invalid fine pair component"},
      {"a candidate of an unknown host",
       {false, 1, {}, {}, one, {candidate(1, "x", 1, 1, 1)}},
       "Invalid fine pair candidate"},
      {"a negative score", {false, 1, {}, {}, one, {candidate(0, "x", 1, 1, 1, 1, -1)}}, "Invalid fine pair candidate"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.request), c.expected) << c.name;
  // Two hosts of 50,001 components bring the request to 100,002.
  std::vector<Host> crowded(2, Host{1, 1, std::vector<Component>(50'001, box(1, 1, 1))});
  EXPECT_EQ(text_of({false, 1, {}, {}, crowded, {}}), "Fine pair component limit");
  EXPECT_EQ(find_prefill_fine_pairs({false, 1, {}, {}, one, {}}, CancelFlag{true}).error(), "RARO DODI stopped");
}

}  // namespace
}  // namespace brennholt::raster
