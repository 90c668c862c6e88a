#include "tivver/sample/sample_shortlist.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tivver::sample {

namespace {

// The remainder with the quotient truncated towards zero: angles are compared as they are,
// not around the circle.
float rem_two_pi(float angle) {
  return std::fmod(angle, 2.0f * std::numbers::pi_v<float>);
}

}  // namespace

SampleShortlist::SampleShortlist(std::size_t capacity, float uniqueness_distance)
    : capacity_(std::max<std::size_t>(capacity, 1)), uniqueness_distance_(uniqueness_distance) {
  entries_.reserve(capacity_ + 1);
}

eval::SampleEval SampleShortlist::bound() const {
  return entries_.size() >= capacity_ ? entries_[capacity_ - 1].eval : eval::SampleEval::refused();
}

bool SampleShortlist::similar(const eval::EvaluatedSample& a,
                              const eval::EvaluatedSample& b) const {
  return std::fabs(a.dt.translation.x - b.dt.translation.x) < uniqueness_distance_ &&
         std::fabs(a.dt.translation.y - b.dt.translation.y) < uniqueness_distance_ &&
         std::fabs(rem_two_pi(a.dt.rotation) - rem_two_pi(b.dt.rotation)) < kUniqueAngle;
}

void SampleShortlist::offer(const eval::EvaluatedSample& sample) {
  if (sample.eval.kind == eval::SampleEvalKind::refused) return;
  if (!eval::is_better(sample.eval, bound())) return;

  bool any_similar = false;
  for (const eval::EvaluatedSample& entry : entries_) {
    if (!similar(entry, sample)) continue;
    any_similar = true;
    if (!eval::is_better(sample.eval, entry.eval)) return;  // a similar entry is as good
  }
  if (any_similar) {
    std::erase_if(entries_, [&](const eval::EvaluatedSample& e) { return similar(e, sample); });
  } else if (entries_.size() >= capacity_) {
    entries_.pop_back();
  }

  // The entries are sorted: walking the new one forward past every entry worse than it is a
  // stable sort that leaves it after the entries equal to it.
  entries_.push_back(sample);
  for (std::size_t k = entries_.size() - 1;
       k > 0 && eval::is_better(entries_[k].eval, entries_[k - 1].eval); --k) {
    std::swap(entries_[k], entries_[k - 1]);
  }
}

}  // namespace tivver::sample
