/*
 * Checks how parts are recognised as the same shape and grouped into families. Source path data
 * and polygon loops are reduced to signatures that ignore position, rotation, starting point and
 * drawing direction; a part without usable loops is identified by its raster instead. The grouping
 * tests then feed whole parts through the same signatures and check the order of the families.
 * Hashes written out in full pin the signature text itself, so any change to its rounding or
 * format shows up here even when equal shapes still match each other.
 */
#include "nesting/pattern/pattern_family.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nesting/pattern/loop_signature.hpp"
#include "nesting/pattern/path_signature.hpp"

namespace brennholt::pattern {
namespace {

using namespace models::pattern_family;
using models::StrictPoint;

// The outer result is taken as a success; an empty optional means the data has no signature, which
// is not an error. Each call gets its own budget, so work does not add up between checks.
std::optional<std::string> path_text(std::string_view d, double upm = 1) {
  const StopFlag running{false};
  FamilyBudget budget(running);
  return *path_data_signature(d, upm, budget);
}

std::optional<std::string> part_text(std::vector<Node> nodes, double upm = 1) {
  const StopFlag running{false};
  FamilyBudget budget(running);
  return *node_group_signature(nodes, upm, budget);
}

TEST(PathSignatures, SquareAndItsRewritings) {
  EXPECT_EQ(path_text("M0 0 L10 0 L10 10 L0 10 Z"), "P:267cd34a:1");
  EXPECT_EQ(part_text({{"path", "M0 0 L10 0 L10 10 L0 10 Z"}}), "SRC:32120e7a:1");
  // Covers a shift, another starting corner, relative commands, H and V, the opposite direction
  // with minus signs as separators, and line pairs that follow M without an L. The tag is upper
  // case here to show that its case does not matter.
  for (std::string_view same : {"M5 7 L15 7 L15 17 L5 17 Z", "M10 0 L10 10 L0 10 L0 0 Z", "m0 0 l10 0 l0 10 l-10 0 z",
                                "M0,0 H10 V10 H0 Z", "M0-0L0 10L-10 10L-10-0Z", "M0 0 10 0 10 10 0 10 Z"})
    EXPECT_EQ(part_text({{"PATH", std::string(same)}}), "SRC:32120e7a:1") << same;
  // 20 units at 2 units per mm are again 10 mm.
  EXPECT_EQ(part_text({{"path", "M0 0 L20 0 L20 20 L0 20 Z"}}, 2), "SRC:32120e7a:1");  // the same in mm
}

TEST(PathSignatures, OpenClosedAndUnusable) {
  // Lengths are written in steps of 0.2, so 10 becomes 50.
  EXPECT_EQ(path_text("M10 10 l10 0"), "P:e047a5f6:1");  // the hash of "L:50"
  EXPECT_EQ(path_text("M0 0 Z"), "P:40da88ff:1");        // of "Z:0"
  EXPECT_EQ(path_text("M0 0 C0 0 10 0 10 0"), "P:301fc95e:1");  // "C:50,0,0,50,0,0": zero handles, angles 0
  // Nothing to draw, numbers before the first command, a missing coordinate, a coordinate that is
  // too large and unknown letters all end the same way: no signature.
  for (std::string_view none : {"", "M0 0", "M0 0 M5 5", "10 20 L 5 5", "M0 0 L10", "M0 0 L 10 1e13", "x y"})
    EXPECT_FALSE(path_text(none).has_value()) << none;
  // Numbers after Z belong to no command and are dropped.
  EXPECT_EQ(path_text("M0 0 L10 0 Z 5 5"), path_text("M0 0 L10 0 Z"));
  // Subpaths may come in any order, and so may the nodes of a part below.
  EXPECT_EQ(path_text("M0 0 L10 0 Z M20 0 l5 5"), path_text("M20 0 l5 5 M0 0 L10 0 Z"));
  // The line to (3, 4) has length 5, so it matches the upright line l0 5 in the other part.
  EXPECT_EQ(part_text({{"path", "M0 0 L10 0"}, {"path", "M0 0 L3 4"}}),
            part_text({{"path", "M9 9 l0 5"}, {"path", "M1 1 l10 0"}}));
  // One node without a usable path leaves the whole part unsigned; signing only the rest would
  // make different parts look equal.
  EXPECT_FALSE(part_text({{"path", "M0 0 L10 0"}, {"rect", std::nullopt}}).has_value());
  EXPECT_FALSE(part_text({{"path", std::nullopt}}).has_value());
  EXPECT_FALSE(part_text({}).has_value());
  // Arcs and smooth curves read their numbers and reflect their control points.
  EXPECT_EQ(path_text("M0 0 A5 5 0 1 0 10 0"), path_text("m3 3 a5 5 30 1 0 -10 0"));
  // S mirrors the last handle (10, 5) about the end point (10, 0), which gives (10, −5), the
  // handle spelled out on the right.
  EXPECT_EQ(path_text("M0 0 C0 5 10 5 10 0 S20 -5 20 0"), path_text("M0 0 C0 5 10 5 10 0 C10 -5 20 -5 20 0"));
  // T does the same for (5, 5) about (10, 0), giving (15, −5).
  EXPECT_EQ(path_text("M0 0 Q5 5 10 0 T20 0"), path_text("M0 0 Q5 5 10 0 Q15 -5 20 0"));
}

TEST(PathSignatures, Tokenizer) {
  const auto numbers = [](std::string_view d) {
    std::vector<double> out;
    // −999 stands for a command so that commands and numbers can be compared in one list.
    for (const PathToken& t : tokenize_path_data(d)) out.push_back(t.command ? -999 : t.number);
    return out;
  };
  // A minus sign starts a new number even without a separator.
  EXPECT_EQ(numbers("10,20 10 20 10-20"), (std::vector<double>{10, 20, 10, 20, 10, -20}));
  // A second decimal point also starts a new number, and an e without digits after it is not an
  // exponent, so "4e" reads as 4.
  EXPECT_EQ(numbers("1.5.5 -.5 5. +3 2e2 4e x"), (std::vector<double>{1.5, 0.5, -0.5, 5, 3, 200, 4}));
  EXPECT_EQ(numbers("M-1e-1L"), (std::vector<double>{-999, -0.1, -999}));
  // Bytes outside the grammar and signs or points without digits are skipped, and reading goes on
  // after them.
  EXPECT_EQ(numbers("\u00e9 - . 7"), (std::vector<double>{7}));
}

// All these parts share one raster and one area, so a difference between their signatures can only
// come from the loops.
Part loop_part(std::vector<std::vector<StrictPoint>> loops, std::string tag = "polygon") {
  Part part{std::nullopt, {}, 2, 1, 1, {1, 0}, 10};
  for (auto& points : loops) part.loops.push_back({tag, std::move(points)});
  return part;
}

// Folds mode, signature and error into one string, so a single comparison also shows which way the
// part was recognised.
std::string signature_of(const Part& part, double upm = 1) {
  const StopFlag running{false};
  FamilyBudget budget(running);
  auto signature = part_family_signature(part, upm, budget);
  return signature ? std::string(signature->mode) + " " + signature->text : signature.error();
}

TEST(LoopSignatures, SquareAndItsCopies) {
  const std::vector<StrictPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(signature_of(loop_part({square})), "VECTOR V:692617e1:1");
  // The reversed direction, a half turn, a shift, a quarter turn, a repeated closing point and a
  // near-duplicate point must all vanish from the signature.
  const std::vector<std::vector<StrictPoint>> same = {{{0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                                      {{10, 10}, {0, 10}, {0, 0}, {10, 0}},
                                                      {{100, 50}, {110, 50}, {110, 60}, {100, 60}},
                                                      {{0, 0}, {0, 10}, {-10, 10}, {-10, 0}},
                                                      {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
                                                      {{0, 0}, {0.000000001, 0}, {10, 0}, {10, 10}, {0, 10}}};
  for (const auto& loop : same) EXPECT_EQ(signature_of(loop_part({loop})), "VECTOR V:692617e1:1");
  // A shape without mirror symmetry differs from its mirror image.
  const std::vector<StrictPoint> ell = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
  // Negating x mirrors the shape. Parts can be turned into each other but not flipped, so the two
  // must stay in separate families.
  std::vector<StrictPoint> mirrored;
  for (const StrictPoint& p : ell) mirrored.push_back({-p.x, p.y});
  EXPECT_NE(signature_of(loop_part({ell})), signature_of(loop_part({mirrored})));
  // Collapsed loops add nothing: the part is known by its raster.
  EXPECT_EQ(signature_of(loop_part({{{1, 1}, {1, 1.000000001}}})), "RASTER R:2x1:1:8477fc56");
  EXPECT_EQ(signature_of(loop_part({})), "RASTER R:2x1:1:8477fc56");
  EXPECT_EQ(raster_identity(loop_part({})), "2x1:1:8477fc56");
  // Two distinct points: two opposite edges, both turns 180 degrees.
  const StopFlag running{false};
  FamilyBudget budget(running);
  // The edge of 2 is written as 10 steps of 0.2, once on the way out and once on the way back.
  EXPECT_EQ(*polygon_loop_signature(std::vector<PlanarVector>{{0, 0}, {2, 0}}, 1, budget), "10,180;10,180;");
}

TEST(LoopSignatures, BadLoopsUnlessSigned) {
  Part many = loop_part({std::vector<StrictPoint>(kMaxLoopPoints + 1, StrictPoint{0, 0})});
  EXPECT_EQ(signature_of(many), kInvalidFamilyLoop);
  Part far = loop_part({{{0, 0}, {2e12, 0}, {0, 1}}});
  EXPECT_EQ(signature_of(far), kInvalidFamilyLoop);
  // A signature given with the part is used as it is, and the loop that was refused above no
  // longer matters.
  far.signature = "given";
  EXPECT_EQ(signature_of(far), "VECTOR given");
  far.signature = "";
  EXPECT_EQ(signature_of(far), kInvalidFamilyLoop);
}

Request families(std::vector<Part> parts, double upm = 1) { return {Families{upm, std::move(parts)}}; }

std::expected<FamiliesAnswer, std::string> group(Request request) {
  const StopFlag running{false};
  auto result = build_pattern_families(std::move(request), running);
  if (!result) return std::unexpected(result.error());
  return std::get<FamiliesAnswer>(*result);
}

// The first cell picks one of two rasters and with it the family; the area only matters for the
// order.
Part raster_part(std::uint8_t first, double area) { return {std::nullopt, {}, 2, 1, 1, {first, 1}, area}; }

TEST(PatternFamilies, GroupsBySignatureLargestFirst) {
  Part signed_part = raster_part(0, 1);
  signed_part.signature = "V:given";
  // The families have 3, 2 and 2 members. The equal sizes are settled by the first member's area,
  // 9 against 1.
  const auto answer = group(families({raster_part(1, 5), raster_part(0, 9), raster_part(1, 5), raster_part(0, 3),
                                      raster_part(1, 1), signed_part, signed_part}))
                          .value();
  ASSERT_EQ(answer.families.size(), 3u);
  EXPECT_EQ(answer.families[0].indices, (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(answer.families[0].signature_mode, "RASTER");
  EXPECT_TRUE(answer.families[0].signature.starts_with("R:2x1:1:"));
  EXPECT_EQ(answer.families[1].indices, (std::vector<std::size_t>{1, 3}));  // first member's area 9
  // Their raster equals that of parts 1 and 3, yet they stay apart: a given signature takes
  // precedence over the raster.
  EXPECT_EQ(answer.families[2].indices, (std::vector<std::size_t>{5, 6}));
  EXPECT_EQ(answer.families[2].signature_mode, "VECTOR");
  // One hash per part, also for the two that were grouped by a given signature.
  EXPECT_EQ(answer.raster_hashes.size(), 7u);
  // Equal sizes and areas keep the order of first appearance.
  const auto tie = group(families({raster_part(0, 4), raster_part(1, 4), raster_part(1, 4), raster_part(0, 4)})).value();
  EXPECT_EQ(tie.families[0].indices, (std::vector<std::size_t>{0, 3}));

  const StopFlag running{false};
  // The second group has no nodes. It keeps its place with an empty entry, so answers can be
  // matched to groups by position.
  auto paths = build_pattern_families({Paths{1, {{{"path", "M0 0 L10 0 L10 10 L0 10 Z"}}, {}}}}, running);
  EXPECT_EQ(std::get<PathsAnswer>(*paths).signatures,
            (std::vector<std::optional<std::string>>{"SRC:32120e7a:1", std::nullopt}));
  EXPECT_TRUE(std::get<PathsAnswer>(*build_pattern_families({Paths{1, {}}}, running)).signatures.empty());
  EXPECT_TRUE(group(families({})).value().families.empty());
}

TEST(PatternFamilies, Limits) {
  StopFlag stop{true};
  // The scale of 0 is invalid as well, and with the flag down it gives the limits error below. The
  // stop is therefore looked at first.
  EXPECT_EQ(build_pattern_families(families({}, 0), stop).error(), kPatternStopped);

  const auto error_of = [](Request r) {
    const StopFlag running{false};
    auto result = build_pattern_families(std::move(r), running);
    return result ? std::string("ok") : result.error();
  };
  EXPECT_EQ(error_of(families({}, 0)), kInvalidFamilyLimits);
  EXPECT_EQ(error_of(families({}, NAN)), kInvalidFamilyLimits);
  EXPECT_EQ(error_of(families(std::vector<Part>(kMaxFamilyParts + 1, raster_part(1, 1)))), kInvalidFamilyLimits);
  // Together with the line above this shows that the maximum itself is allowed; the node limit is
  // checked in the same way.
  EXPECT_EQ(error_of(families(std::vector<Part>(kMaxFamilyParts, raster_part(1, 1)))), "ok");
  EXPECT_EQ(error_of({Paths{1, {std::vector<Node>(kMaxGroupNodes + 1, Node{"path", "M0 0 L1 0"})}}}), kNodeLimit);
  EXPECT_EQ(error_of({Paths{1, {std::vector<Node>(kMaxGroupNodes, Node{"path", "M0 0 L1 0"})}}}), "ok");
  // The length limit applies to the data of any node, even one that is not a path.
  EXPECT_EQ(error_of({Paths{1, {{Node{"rect", std::string(kMaxPathData + 1, ' ')}}}}}), kPathLimit);

  // Starts from a valid 2 × 1 part, so each change below is the only thing wrong with the part.
  const auto with = [](auto change) {
    Part part = raster_part(1, 1);
    change(part);
    return families({part});
  };
  EXPECT_EQ(error_of(with([](Part& p) { p.mask[0] = 2; })), kInvalidFamilyPart);
  EXPECT_EQ(error_of(with([](Part& p) { p.mask.pop_back(); })), kInvalidFamilyPart);
  EXPECT_EQ(error_of(with([](Part& p) { p.w = 4097; })), kInvalidFamilyPart);
  EXPECT_EQ(error_of(with([](Part& p) { p.area_mm2 = INFINITY; })), kInvalidFamilyPart);
  EXPECT_EQ(error_of(with([](Part& p) { p.loops.resize(kMaxFamilyLoops + 1); })), kInvalidFamilyPart);
  EXPECT_EQ(error_of(with([](Part& p) { p.w = p.h = 4096, p.mask.assign(16'000'000, 0); })), kInvalidFamilyPart);
  // 4000 · 4000 is exactly 16,000,000 cells, so size and mask agree and the part passes, whereas
  // 4096 · 4096 would be 16,777,216.
  EXPECT_EQ(error_of(with([](Part& p) { p.w = p.h = 4000, p.mask.assign(16'000'000, 0); })), "ok");
}

}  // namespace
}  // namespace brennholt::pattern
