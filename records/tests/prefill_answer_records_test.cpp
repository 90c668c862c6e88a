/*
 * Fixes the JSON text of the prefill answers, from scan results and windows to the full engine
 * reply. Records are filled by position and compared with complete strings, so swapping two
 * members or renaming a key shows up. The expected texts also settle, field by field, whether an
 * empty optional is written as null or left out.
 */
#include "records/prefill_answer_records.hpp"

#include <gtest/gtest.h>

#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {

// The values are area, min corner, max corner, width and height. The max corner is inclusive: 4 -
// 1 + 1 = 4 wide and 5 - 2 + 1 = 4 high.
const prefill::Component kComp{12, 1, 2, 4, 5, 4, 4};

TEST(PrefillAnswerRecords, KeysOrdersAndOmissions) {
  using prefill_scan::ScanBest;
  using prefill_scan::ScanResult;
  // An empty cursor, budget flag or reuse count is left out, but an empty best is written as null.
  // The score prints as -999997.0 because it is floating point, unlike x and y.
  EXPECT_EQ(
      prefill_scan::write_scan_results({ScanResult{std::nullopt, std::nullopt, 7, false, std::nullopt, std::nullopt},
                                        ScanResult{9, true, 2, true, ScanBest{-1, 3, -999997}, 4}}),
      R"([{"positionTests":7,"fit":false,"best":null},)"
      R"({"cursor":9,"budgetHit":true,"positionTests":2,"fit":true,"best":{"x":-1,"y":3,"score":-999997.0},"reusedPositionTests":4}])");

  const prefill::NearMiss miss{1, 2, 3, 90, kComp, "bbox", 0.5, 2, 12};
  prefill_windows::WindowCandidate plain{1, 2, 3, 4, kComp, 0.5, 0.25, std::nullopt};
  // Without a component the key stays, as null; the fallback flag is written only where it is set,
  // so the plain window lacks it.
  prefill_windows::WindowCandidate fallback{0, 0, 9, 9, std::nullopt, 0, 0.1, true};
  EXPECT_EQ(
      prefill_windows::write_windows_results({{{plain, fallback}, miss, true}}),
      R"([{"windows":[{"minX":1.0,"minY":2.0,"maxX":3.0,"maxY":4.0,)"
      R"("comp":{"area":12,"minX":1,"minY":2,"maxX":4,"maxY":5,"w":4,"h":4},"tight":0.5,"fill":0.25},)"
      R"({"minX":0.0,"minY":0.0,"maxX":9.0,"maxY":9.0,"comp":null,"tight":0.0,"fill":0.1,"multiHoleFallback":true}],)"
      R"("nearMiss":{"hostIndex":1,"rootIndex":2,"rootRev":3,"baseAngle":90.0,)"
      R"("comp":{"area":12,"minX":1,"minY":2,"maxX":4,"maxY":5,"w":4,"h":4},"reason":"bbox","overflow":0.5,"score":2.0,"materialPx":12.0},)"
      R"("multiHoleFallback":true}])");

  EXPECT_EQ(prefill_pairs::write_pair_rows({{3, 1, {10, 20.5}, 0.75}}),
            R"([{"candidateIndex":3,"componentIndex":1,"angles":[10.0,20.5],"score":0.75}])");
  // The empty second entry stays as [], which keeps the outer positions aligned with the input.
  EXPECT_EQ(host_occupancy::write_occupancy({{{0, 1, 1}, {2, 3, 2}}, {}}), "[[[0,1,1],[2,3,2]],[]]");
  EXPECT_EQ(write_record(prefill_plan::PrefillPlan{{2, 0}, 3, 1}),
            R"({"indices":[2,0],"candidatePairs":3,"prefilterSkipped":1})");
  EXPECT_EQ(write_record(prefill_nearmiss::NearMissShortlist{{4}, 2}), R"({"indices":[4],"uniqueCount":2})");

  prefill_engine::Reply reply;
  reply.actions.push_back({5, 1, 90, -3, 7});
  reply.states.push_back({5, 1, 0, -3, 7, 4, 6, 8, 10});
  // A state without a parent writes null and keeps the key.
  reply.states.push_back({1, std::nullopt, 1, 0, 0, 20, 20, 24, 24});
  reply.stats.angles = {0, 90};
  reply.stats.search_mode = "fast";
  reply.stats.res_mm = 0.5;
  // Keys are text and come out in string order, so "180" precedes "90" although it is added later
  // and is the larger number.
  reply.stats.accepted_by_angle["90"] = 1;
  reply.stats.accepted_by_angle["180"] = 2;
  EXPECT_EQ(
      write_record(reply),
      R"({"actions":[{"rootIndex":5,"hostIndex":1,"angle":90.0,"targetX":-3,"targetY":7}],)"
      R"("states":[{"index":5,"parent":1,"rev":0,"x":-3,"y":7,"w":4,"h":6,"dw":8,"dh":10},)"
      R"({"index":1,"parent":null,"rev":1,"x":0,"y":0,"w":20,"h":20,"dw":24,"dh":24}],)"
      R"("stats":{"angles":[0.0,90.0],"searchMode":"fast","resMm":0.5,"passes":0,"variantBuilds":0,"positionTests":0,)"
      R"("candidatePairs":0,"prefilterSkipped":0,"componentWindows":0,"multiHoleFallbacks":0,)"
      R"("acceptedByAngle":{"180":2,"90":1},"nearMisses":[],"nearMissCount":0}})");
  // These two counters were absent from the text above; once set, they follow nearMissCount at the
  // end of stats.
  reply.stats.reused_position_tests = 3;
  reply.stats.scan_cache_hits = 1;
  EXPECT_NE(write_record(reply).find(R"("nearMissCount":0,"reusedPositionTests":3,"scanCacheHits":1})"),
            std::string::npos);
}

}  // namespace
}  // namespace brennholt::models
