/*
 * Checks which positions find_prefill_host_windows offers each variant inside a host's hole
 * components, and what it reports when a component is only nearly suitable. windows_of supplies a
 * fixed host, so the cases vary just components, variants, material and cluster length, and
 * text_of gives the JSON or the error message. The last part checks whole_host_windows, which uses
 * the entire frame and no components.
 */
#include "nesting/raster/prefill_windows.hpp"

#include <gtest/gtest.h>

namespace brennholt::raster {
namespace {

using models::prefill::Component;
using models::prefill_windows::Request;
using models::prefill_windows::Variant;

const CancelFlag kRunning{false};

// Takes a corner and a size and derives the inclusive far corner: box(10, 5, 8, 6, 40) ends at
// (17, 10).
Component box(std::size_t min_x, std::size_t min_y, std::size_t w, std::size_t h, std::size_t area) {
  return {area, min_x, min_y, min_x + w - 1, min_y + h - 1, w, h};
}

Request windows_of(std::vector<Component> components, std::vector<Variant> variants, double material = 20,
                   std::size_t cluster = 1) {
  // The host sits at (100, 200) with a frame of 60 × 50; 3, 4 and 5 come back as hostIndex,
  // rootIndex and rootRev.
  return {100, 200, 60, 50, 900, 3, 4, 5, 0.5, material, cluster, std::move(components), std::move(variants)};
}

std::string text_of(const Request& request) {
  auto answer = find_prefill_host_windows(request, kRunning);
  return answer ? models::prefill_windows::write_windows_results(*answer) : answer.error();
}

TEST(PrefillWindows, ComponentWindowsNearMissesAndTheFallback) {
  struct Case {
    const char* name;
    Request request;
    std::string expected;
  };
  // A window runs from the component's corner to the last place where the variant's box still
  // fits. An 8 × 6 box in an 8 × 6 component leaves one point, 100 + 10 = 110 and 200 + 5 = 205,
  // with fill 20 / 40 = 0.5. The fallback for a cluster spans the frame instead: 100 + 60 - 6 =
  // 154 and 200 + 50 - 4 = 246, with fill 9 / 900 = 0.01. Where two components overflow by 1, the
  // near miss takes the one with the higher material to area ratio, 30 / 40 over 30 / 81.
  const Case cases[] = {
      {"a component the size of the box: one position and a shape near miss",
       windows_of({box(10, 5, 8, 6, 40)}, {{8, 6, 90}}),
       R"([{"windows":[{"minX":110.0,"minY":205.0,"maxX":110.0,"maxY":205.0,"comp":{"area":40,"minX":10,"minY":5,"maxX":17,"maxY":10,"w":8,"h":6},"tight":1.0,"fill":0.5}],)"
       R"("nearMiss":{"hostIndex":3,"rootIndex":4,"rootRev":5,"baseAngle":90.0,"comp":{"area":40,"minX":10,"minY":5,"maxX":17,"maxY":10,"w":8,"h":6},"reason":"shape","overflow":0.0,"score":30.0,"materialPx":20.0},"multiHoleFallback":false}])"},
      {"material of 7 pixels never makes a near miss", windows_of({box(0, 0, 4, 4, 10)}, {{6, 4, 0}}, 7),
       R"([{"windows":[],"nearMiss":null,"multiHoleFallback":false}])"},
      {"a box 2 pixels too wide: a bbox near miss", windows_of({box(0, 0, 4, 4, 16)}, {{6, 4, 0}}, 9),
       R"([{"windows":[],"nearMiss":{"hostIndex":3,"rootIndex":4,"rootRev":5,"baseAngle":0.0,"comp":{"area":16,"minX":0,"minY":0,"maxX":3,"maxY":3,"w":4,"h":4},"reason":"bbox","overflow":2.0,"score":4.5,"materialPx":9.0},"multiHoleFallback":false}])"},
      {"components smaller than the material are ignored", windows_of({box(0, 0, 10, 10, 19)}, {{2, 2, 0}}, 20),
       R"([{"windows":[],"nearMiss":null,"multiHoleFallback":false}])"},
      {"a cluster of two parts falls back to the whole host", windows_of({box(0, 0, 4, 4, 16)}, {{6, 4, 0}}, 9, 2),
       R"([{"windows":[{"minX":100.0,"minY":200.0,"maxX":154.0,"maxY":246.0,"comp":null,"tight":0.0,"fill":0.01,"multiHoleFallback":true}],)"
       R"("nearMiss":{"hostIndex":3,"rootIndex":4,"rootRev":5,"baseAngle":0.0,"comp":{"area":16,"minX":0,"minY":0,"maxX":3,"maxY":3,"w":4,"h":4},"reason":"bbox","overflow":2.0,"score":4.5,"materialPx":9.0},"multiHoleFallback":true}])"},
      {"a variant wider than the frame: no fallback", windows_of({}, {{61, 4, 0}}, 9, 2),
       R"([{"windows":[],"nearMiss":null,"multiHoleFallback":false}])"},
      {"equal overflows: the larger ratio", windows_of({box(0, 0, 9, 9, 81), box(20, 20, 9, 9, 40)}, {{10, 2, 0}}, 30),
       R"([{"windows":[],"nearMiss":{"hostIndex":3,"rootIndex":4,"rootRev":5,"baseAngle":0.0,"comp":{"area":40,"minX":20,"minY":20,"maxX":28,"maxY":28,"w":9,"h":9},"reason":"bbox","overflow":1.0,"score":18.75,"materialPx":30.0},"multiHoleFallback":false}])"},
      {"dw of 0",
       [] {
         // No helper argument sets dw, so this case changes a finished request in place.
         Request r = windows_of({}, {});
         r.dw = 0;
         return r;
       }(),
       "Invalid PRE-FILL window request"},
      {"cluster length 0", windows_of({}, {}, 20, 0), "Invalid PRE-FILL window request"},
      {"a component off the frame", windows_of({box(55, 0, 6, 4, 10)}, {}), "Invalid PRE-FILL component"},
      {"a component larger than its box", windows_of({box(0, 0, 2, 2, 5)}, {}), "Invalid PRE-FILL component"},
      {"a variant of NaN", windows_of({}, {{NAN, 1, 0}}), "Invalid PRE-FILL variant"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.request), c.expected) << c.name;
  EXPECT_EQ(find_prefill_host_windows(windows_of({}, {}), CancelFlag{true}).error(), "RARO DODI stopped");

  // From (-3, 4) the first variant may reach -3 + 60 - 10 = 47 and 4 + 50 - 20 = 34. The second is
  // wider than the frame but keeps an empty entry, so results stay in step with the variants.
  const Variant fits{10, 20, 0}, wide{70, 1, 90};
  const auto whole = whole_host_windows(std::vector<Variant>{fits, wide}, 60, 50, -3, 4);
  EXPECT_EQ(
      models::prefill_windows::write_windows_results(whole),
      R"([{"windows":[{"minX":-3.0,"minY":4.0,"maxX":47.0,"maxY":34.0,"comp":null,"tight":0.0,"fill":0.0}],"nearMiss":null,"multiHoleFallback":false},)"
      R"({"windows":[],"nearMiss":null,"multiHoleFallback":false}])");
}

}  // namespace
}  // namespace brennholt::raster
