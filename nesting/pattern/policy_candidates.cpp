/*
 * Turns loosely typed JSON records into numbers, texts and keys, with a default for a missing or
 * mistyped entry, so that unlike records can be compared, deduplicated and ordered. The readers
 * share one lookup, and the key builders and record sorts work through the readers. The two append
 * functions keep their state with the caller: an output list and its set of seen keys must travel
 * together through a series of calls. A policy key stored as `_sig` by one append serves as the
 * portfolio key in the other.
 */
#include "nesting/pattern/policy_candidates.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "nesting/pattern/detail/stable_merge_sort.hpp"
#include "nesting/pattern/detail/text_join.hpp"

namespace brennholt::pattern {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pointer leads into `record` and lasts only as long as that entry; null covers a missing key
// as well as a record that is no object.
const Json* member(const Json& record, std::string_view key) {
  if (!record.is_object()) return nullptr;
  const auto found = record.find(key);
  return found == record.end() ? nullptr : &*found;
}

using detail::join_text;

// The quantised text of one key coordinate: 2 × R(c / 2).
std::string even_text(double c) { return policy_number_text(2 * policy_round(c / 2)); }

// Stable sort of the records by keys computed once per record.
template <class KeyOf, class Before>
void sort_records(std::vector<Json>& records, KeyOf key_of, Before before) {
  using Key = decltype(key_of(records.front()));
  struct Entry {
    Key key;
    std::size_t index;
  };
  if (records.size() < 2) return;
  std::vector<Entry> entries;
  entries.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) entries.push_back({key_of(records[i]), i});
  detail::stable_merge_sort(entries, [&](const Entry& a, const Entry& b) { return before(a.key, b.key); });
  std::vector<Json> sorted;
  sorted.reserve(records.size());
  for (Entry& e : entries) sorted.push_back(std::move(records[e.index]));
  records.swap(sorted);
}

}  // namespace

double policy_raw_number(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  return value && value->is_number() ? value->get<double>() : kNaN;
}

double policy_number(const Json& record, std::string_view key) {
  const double value = policy_raw_number(record, key);
  return std::isnan(value) || value == 0 ? 0.0 : value;
}

std::string_view policy_string(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>()) : std::string_view();
}

PolicyPoint policy_vector(const Json& record, std::string_view key) {
  const Json* value = member(record, key);
  if (!value || !value->is_object()) return {};
  return {policy_number(*value, "dx"), policy_number(*value, "dy")};
}

PolicyPoint second_basis_centre(const Json& record) {
  const Json* basis = member(record, "basis");
  if (!basis || !basis->is_array() || basis->size() < 2) return {};
  return {policy_number((*basis)[1], "cx"), policy_number((*basis)[1], "cy")};
}

std::uint64_t policy_basis_count(const Json& record) {
  double given = policy_raw_number(record, "basisCount");
  if (std::isnan(given)) given = 0;
  if (given != 0) {
    if (given < 0) return 0;
    // The literal becomes 2^64 as a double, and from there up the cast below would be undefined. A
    // value such as 0.5 passes as non-zero and is cut to 0.
    if (given >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(given);
  }
  const Json* basis = member(record, "basis");
  if (!basis || !basis->is_array()) return 1;
  return std::max<std::uint64_t>(basis->size(), 1);
}

double policy_probe_score(const Json& record) {
  const double probe = policy_number(record, "angleProbeScore");
  return probe != 0 ? probe : policy_number(record, "score");
}

bool is_growth_pattern(const Json& record) {
  return policy_string(record, "source").find("FREE GROWTH") != std::string_view::npos || policy_basis_count(record) > 2;
}

// Halves go up on both sides of zero: 2.5 gives 3, -2.5 gives -2.
double policy_round(double value) { return std::floor(value + 0.5) + 0.0; }

std::string policy_number_text(double value) {
  // Catches negative zero too, which to_chars would write as "-0", splitting equal keys.
  if (value == 0) return "0";
  std::array<char, 1100> text{};  // room for the longest fixed form of a double
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return std::string(text.data(), written.ptr);
}

std::string pattern_policy_key(const Json& record) {
  const auto rounded_upper = [&](std::string_view key) {
    const PolicyPoint v = policy_vector(record, key);
    PolicyPoint r{policy_round(v.x), policy_round(v.y)};
    // A vector and its opposite span the same lattice, so (3, -4) becomes (-3, 4) and (-7, 0)
    // becomes (7, 0). Adding 0.0 clears the negative zeros that negation leaves.
    if (r.y < 0 || (r.y == 0 && r.x < 0)) r = {-r.x + 0.0, -r.y + 0.0};
    return r;
  };
  PolicyPoint first = rounded_upper("v1"), second = rounded_upper("v2");
  // Makes the key independent of which vector was given first; vectors at equal angles keep their
  // order.
  if (std::atan2(first.y, first.x) > std::atan2(second.y, second.x)) std::swap(first, second);
  const double turn = policy_raw_number(record, "relativeAngle");
  // A turn of 12.3 doubles to 24.6, rounds to 25 and halves to 12.5.
  const std::string angle = std::isfinite(turn) ? policy_number_text(policy_round(2 * turn) / 2) : "0";
  // Odd coordinates go up to the next even number. With v1 (0, 10), v2 (-7, -0.4) and no other
  // keys, the vectors become (0, 10) and (7, 0), swap, and give "8,0,0,10|b1|r0|g".
  return join_text({even_text(first.x), ",", even_text(first.y), ",", even_text(second.x), ",", even_text(second.y),
                    "|b", std::to_string(policy_basis_count(record)), "|r", angle, "|g",
                    policy_string(record, "growthSig")});
}

std::string portfolio_key(const Json& record) {
  // Records that share a `_sig` match even when their sources or raw vectors differ.
  if (const std::string_view sig = policy_string(record, "_sig"); !sig.empty()) return std::string(sig);
  const PolicyPoint v1 = policy_vector(record, "v1"), v2 = policy_vector(record, "v2");
  // Unlike in the policy key, swapped or opposite vectors give different texts here.
  return join_text({policy_string(record, "source"), "|", policy_number_text(v1.x), ",", policy_number_text(v1.y), "|",
                    policy_number_text(v2.x), ",", policy_number_text(v2.y), "|b",
                    std::to_string(policy_basis_count(record)), "|r",
                    policy_number_text(policy_number(record, "relativeAngle")), "|g", policy_string(record, "growthSig")});
}

void pattern_policy_dedup_key(std::vector<Json>& output, SeenKeys& seen, Json record, std::uint64_t cap, bool tag) {
  // The cap is tested first, so a record refused for lack of room leaves no key in `seen`.
  if (output.size() >= cap) return;
  std::string key = pattern_policy_key(record);
  if (seen.contains(key)) return;
  if (tag) record["_sig"] = key;
  seen.insert(std::move(key));
  output.push_back(std::move(record));
}

void push_portfolio_record(std::vector<Json>& output, SeenKeys& seen, const Json& record, std::uint64_t cap) {
  if (output.size() >= cap) return;
  if (!seen.insert(portfolio_key(record)).second) return;
  output.push_back(record);
}

void sort_policy_by_keys(std::vector<Json>& records, std::span<const std::string_view> keys) {
  sort_records(
      records,
      [&](const Json& record) {
        std::vector<double> values;
        for (std::string_view key : keys) values.push_back(policy_raw_number(record, key));
        return values;
      },
      [](const std::vector<double>& a, const std::vector<double>& b) {
        // Records (missing, 3) and (9, 1) skip the first key and are ordered by the second. Such
        // ties do not carry over: 5 ties with missing and missing with 3, yet 5 goes before 3, so
        // this is not the strict weak ordering std::sort demands.
        for (std::size_t k = 0; k < a.size(); ++k)
          if (!std::isnan(a[k]) && !std::isnan(b[k]) && a[k] != b[k]) return a[k] > b[k];
        return false;
      });
}

void sort_policy_by_probe(std::vector<Json>& records) {
  // A missing score counts as 0 and so goes ahead of negative ones, where the sort by keys would
  // see a tie.
  sort_records(records, [](const Json& record) { return policy_number(record, "angleProbeScore"); },
               [](double a, double b) { return a > b; });
}

void sort_policy_by_probe_or_score(std::vector<Json>& records) {
  sort_records(records, [](const Json& record) { return policy_probe_score(record); },
               [](double a, double b) { return a > b; });
}

void sort_preferred_angles(std::vector<PreferredAngle>& angles) {
  detail::stable_merge_sort(angles, [](const PreferredAngle& a, const PreferredAngle& b) {
    return a.best_score > b.best_score;
  });
}

}  // namespace brennholt::pattern
