/*
 * Validates a request, then answers it in one of two modes chosen by the variant it holds: a
 * signature for each node group, or parts gathered into families by signature text.
 * build_pattern_families checks the limits and makes one budget, which both modes charge before
 * the costly work on a group or part. The first error ends the call, so a caller gets a whole
 * answer or none.
 */
#include "nesting/pattern/pattern_family.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "nesting/pattern/loop_signature.hpp"
#include "nesting/pattern/path_signature.hpp"

namespace brennholt::pattern {
namespace {

using namespace models::pattern_family;

constexpr std::uint64_t kMaxSide = 4096;
constexpr std::uint64_t kMaxMask = 16'000'000;

bool part_is_valid(const Part& part) {
  if (part.w > kMaxSide || part.h > kMaxSide) return false;
  // Both sides are bounded before they are multiplied, so the product is at most 4096 × 4096 =
  // 16,777,216; a mask of that full size is still refused by the limit of 16,000,000.
  if (part.mask.size() > kMaxMask || part.mask.size() != part.w * part.h) return false;
  if (std::any_of(part.mask.begin(), part.mask.end(), [](std::uint8_t b) { return b > 1; })) return false;
  return std::isfinite(part.area_mm2) && part.loops.size() <= kMaxFamilyLoops;
}

std::expected<FamilyResult, std::string> path_signatures(const Paths& paths, FamilyBudget& budget) {
  PathsAnswer answer;
  for (const std::vector<Node>& group : paths.groups) {
    // An empty group still costs one unit, so a long list of empty groups counts against the
    // budget too.
    if (auto status = charge_family_budget(budget, std::max<std::size_t>(group.size(), 1)); !status)
      return std::unexpected(status.error());
    if (group.size() > kMaxGroupNodes) return fail(kNodeLimit);
    auto signature = node_group_signature(group, paths.upm, budget);
    if (!signature) return std::unexpected(signature.error());
    answer.signatures.push_back(std::move(*signature));
  }
  if (auto status = check_family_budget(budget); !status) return std::unexpected(status.error());
  return answer;
}

std::expected<FamilyResult, std::string> group_families(const Families& request, FamilyBudget& budget) {
  FamiliesAnswer answer;
  std::unordered_map<std::string, std::size_t> family_of;
  for (std::size_t i = 0; i < request.parts.size(); ++i) {
    const Part& part = request.parts[i];
    // Charged before the check below, because part_is_valid can read every mask byte.
    if (auto status = charge_family_budget(budget, part.mask.size()); !status) return std::unexpected(status.error());
    if (!part_is_valid(part)) return fail(kInvalidFamilyPart);
    answer.raster_hashes.push_back(raster_identity(part));
    auto signature = part_family_signature(part, request.upm, budget);
    if (!signature) return std::unexpected(signature.error());
    // Offers the next free family index; if the text is known, the stored index stays. Signatures
    // A, B, A give A the parts 0 and 2 and B the part 1.
    const auto [found, added] = family_of.try_emplace(signature->text, answer.families.size());
    if (added) answer.families.push_back({signature->text, std::string(signature->mode), {}});
    answer.families[found->second].indices.push_back(i);
  }
  // Largest first; among equals, the larger area of the first member; then first appearance.
  std::stable_sort(answer.families.begin(), answer.families.end(), [&](const PatternFamily& a, const PatternFamily& b) {
    if (a.indices.size() != b.indices.size()) return a.indices.size() > b.indices.size();
    // A family is never empty, and its indices rise in request order, so front() is its earliest
    // part.
    return request.parts[a.indices.front()].area_mm2 > request.parts[b.indices.front()].area_mm2;
  });
  if (auto status = check_family_budget(budget); !status) return std::unexpected(status.error());
  return answer;
}

}  // namespace

std::expected<FamilyResult, std::string> build_pattern_families(Request request, const StopFlag& stop) {
  if (stop_requested(stop)) return fail(kPatternStopped);
  FamilyBudget budget(stop);
  return std::visit(
      [&](const auto& variant) -> std::expected<FamilyResult, std::string> {
        using Variant = std::decay_t<decltype(variant)>;
        const bool valid_upm = std::isfinite(variant.upm) && variant.upm > 0;
        if constexpr (std::is_same_v<Variant, Paths>) {
          if (!valid_upm || variant.groups.size() > kMaxFamilyParts) return fail(kInvalidFamilyLimits);
          return path_signatures(variant, budget);
        } else {
          if (!valid_upm || variant.parts.size() > kMaxFamilyParts) return fail(kInvalidFamilyLimits);
          return group_families(variant, budget);
        }
      },
      request.variant);
}

}  // namespace brennholt::pattern
