/*
 * Checks two ordering steps: plan_prefill, which sorts and filters either hosts or candidates, and
 * collect_prefill_near_misses, which keeps one entry per situation and ranks them. Both answer
 * with indices into their input, so the expected texts show the order as well as what was dropped.
 * plan_text and shortlist_text turn a reply into its record or its error message, which lets valid
 * and refused input share a table. Sizes at and just above the limits follow each table.
 */
#include "nesting/raster/prefill_plan.hpp"

#include <gtest/gtest.h>

#include "records/record_writer.hpp"
#include "nesting/raster/prefill_nearmiss.hpp"

namespace brennholt::raster {
namespace {

using models::prefill_nearmiss::Entry;
using models::prefill_plan::Candidates;
using models::prefill_plan::Hosts;

const CancelFlag kRunning{false};

// The request holds either Hosts or Candidates, and that choice selects the kind of plan. The stop
// flag can be replaced to test cancelling.
std::string plan_text(models::prefill_plan::Request request, const CancelFlag& stop = kRunning) {
  auto plan = plan_prefill(request, stop);
  return plan ? models::write_record(*plan) : plan.error();
}

TEST(PrefillPlan, HostsAndCandidates) {
  struct Case {
    const char* name;
    models::prefill_plan::Request request;
    std::string expected;
  };
  // Hosts are {hole pixels, area} and go from few hole pixels to many, the smaller area first
  // among equals: {3, 5}, {3, 20}, {5, 10} gives 2, 1, 0. Candidates are {area, width, material},
  // followed by the host's area, its hole pixels and the fast flag. Full ties keep their input
  // order, as 0 before 3 shows. Both filters are exact at the edge: an area equal to the host's is
  // dropped, while material equal to the 100 hole pixels stays. Dropped candidates still count in
  // candidatePairs.
  const Case cases[] = {
      {"no hosts", {Hosts{}}, R"({"indices":[],"candidatePairs":0,"prefilterSkipped":0})"},
      {"hole pixels 5, 3, 3 with areas 10, 20, 5",
       {Hosts{{{5, 10}, {3, 20}, {3, 5}}}},
       R"({"indices":[2,1,0],"candidatePairs":0,"prefilterSkipped":0})"},
      {"no holes: not planned, not counted",
       {Hosts{{{0, 10}, {7, 1}}}},
       R"({"indices":[1],"candidatePairs":0,"prefilterSkipped":0})"},
      {"a host area of NaN", {Hosts{{{1, NAN}}}}, "Invalid PRE-FILL host"},
      {"candidates: largest first, widest among equals",
       {Candidates{{{5, 1, 1}, {9, 2, 1}, {9, 7, 1}, {5, 1, 1}}, 10, 100, true}},
       R"({"indices":[2,1,0,3],"candidatePairs":4,"prefilterSkipped":0})"},
      {"an area equal to the host's is dropped",
       {Candidates{{{10, 1, 1}, {9.999, 1, 1}}, 10, 100, true}},
       R"({"indices":[1],"candidatePairs":2,"prefilterSkipped":1})"},
      {"fast: material above the holes is dropped",
       {Candidates{{{1, 1, 100}, {1, 1, 101}}, 10, 100, true}},
       R"({"indices":[0],"candidatePairs":2,"prefilterSkipped":1})"},
      {"full: material plays no part",
       {Candidates{{{1, 1, 100}, {1, 1, 101}}, 10, 100, false}},
       R"({"indices":[0,1],"candidatePairs":2,"prefilterSkipped":0})"},
      {"host area 0 drops everything",
       {Candidates{{{0, 1, 0}}, 0, 0, false}},
       R"({"indices":[],"candidatePairs":1,"prefilterSkipped":1})"},
      {"a width above 1e9", {Candidates{{{1, 2e9, 1}}, 10, 100, false}}, "Invalid PRE-FILL candidate"},
      {"holes above 1e12", {Candidates{{}, 10, 1'000'000'000'001, false}}, "Invalid PRE-FILL candidates"},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_text(c.request), c.expected) << c.name;
  EXPECT_EQ(plan_text({Hosts{std::vector<models::prefill_plan::Host>(100'001)}}), "PRE-FILL host limit");
  // The largest accepted number of hosts. These default hosts yield no index, so the case shows
  // only that the count passes.
  EXPECT_EQ(plan_text({Hosts{std::vector<models::prefill_plan::Host>(100'000)}}),
            R"({"indices":[],"candidatePairs":0,"prefilterSkipped":0})");
  EXPECT_EQ(plan_text({Candidates{std::vector<models::prefill_plan::Candidate>(100'001), 1, 1, true}}),
            "Invalid PRE-FILL candidates");
  // The list is also over the limit, yet the answer is the stop message: the flag is looked at
  // before the size.
  EXPECT_EQ(plan_text({Hosts{std::vector<models::prefill_plan::Host>(100'001)}}, CancelFlag{true}),
            "RARO DODI stopped");
}

std::string shortlist_text(std::vector<Entry> entries) {
  auto shortlist = collect_prefill_near_misses({std::move(entries)}, kRunning);
  return shortlist ? models::write_record(*shortlist) : shortlist.error();
}

// Entries differ in host, angle or max_x when a test needs separate situations; score and overflow
// only rank them and are not part of what makes a situation.
Entry entry(std::uint64_t host, double score, double overflow = 0, double angle = 0, std::size_t max_x = 10) {
  return {host, 1, 0, angle, 0, 0, max_x, 10, score, overflow};
}

TEST(PrefillNearMiss, OneEntryPerSituationBestFirst) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string expected;
  };
  std::vector<Entry> ninety;
  // Distinct hosts make 90 situations with equal scores, more than the shortlist returns.
  for (std::uint64_t i = 0; i < 90; ++i) ninety.push_back(entry(i, 1));
  // Within a situation the best score wins, and the first entry among equals: scores 2, 5, 5 give
  // index 1. In A, B, C, A the second A replaces the first with score 9. It then comes before B,
  // which has the same score and overflow, so a tie between situations is not settled by entry
  // index.
  const Case cases[] = {
      {"none", {}, R"({"indices":[],"uniqueCount":0})"},
      {"scores 2, 5, 5 of one situation",
       {entry(1, 2), entry(1, 5), entry(1, 5)},
       R"({"indices":[1],"uniqueCount":1})"},
      {"keys A, B, C, A",
       {entry(1, 1), entry(2, 9, 2), entry(3, 0), entry(1, 9, 2)},
       R"({"indices":[3,1,2],"uniqueCount":3})"},
      {"equal scores: the smaller overflow first",
       {entry(1, 4, 3), entry(2, 4, 1)},
       R"({"indices":[1,0],"uniqueCount":2})"},
      {"-0 and 0 are one angle", {entry(1, 1, 0, -0.0), entry(1, 2, 0, 0.0)}, R"({"indices":[1],"uniqueCount":1})"},
      {"90 situations", ninety, ""},
      {"an angle of 360", {entry(1, 1, 0, 360)}, "Invalid near-miss candidate"},
      {"359.5 passes", {entry(1, 1, 0, 359.5)}, R"({"indices":[0],"uniqueCount":1})"},
      {"maxX 32768", {entry(1, 1, 0, 0, 32768)}, "Invalid near-miss candidate"},
      {"a negative score", {entry(1, -1)}, "Invalid near-miss candidate"},
      {"an infinite overflow", {entry(1, 1, INFINITY)}, "Invalid near-miss candidate"},
  };
  for (const Case& c : cases) {
    const std::string got = shortlist_text(c.entries);
    // An empty expected text marks the case checked by its shape. uniqueCount still reports all 90
    // while the list stops at 80: 79 commas between the indices and one before uniqueCount make
    // 80.
    if (c.expected.empty()) {
      EXPECT_NE(got.find(R"("uniqueCount":90})"), std::string::npos) << c.name;
      EXPECT_EQ(std::count(got.begin(), got.end(), ','), 80) << c.name;  // 80 indices, then the count
    } else {
      EXPECT_EQ(got, c.expected) << c.name;
    }
  }
  Entry big_rev = entry(1, 1);
  // This is 2^53, from where a double can no longer tell every whole number from the next.
  big_rev.root_rev = 9'007'199'254'740'992;
  EXPECT_EQ(shortlist_text({big_rev}), "Invalid near-miss candidate");
  EXPECT_EQ(shortlist_text(std::vector<Entry>(500'001, entry(1, 1))), "Near-miss candidate limit");
  EXPECT_EQ(shortlist_text(std::vector<Entry>(500'000, entry(1, 1))), R"({"indices":[0],"uniqueCount":1})");
  // As with the plan, a raised flag wins over a list that is too long.
  EXPECT_EQ(collect_prefill_near_misses({std::vector<Entry>(500'001)}, CancelFlag{true}).error(), "RARO DODI stopped");
}

}  // namespace
}  // namespace brennholt::raster
