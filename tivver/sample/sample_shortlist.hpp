#pragma once
// The few best distinct samples of a placement search, best first. Samples whose translations
// lie within the uniqueness distance in x and in y and whose rotations differ by less than a
// degree count as the same placement: only the better of them is kept, so the refinement
// works on different spots rather than on one spot several times.

#include <cstddef>
#include <vector>

#include "tivver/eval/sample_eval.hpp"

namespace tivver::sample {

// Rotations closer than this (one degree) are the same orientation.
inline constexpr float kUniqueAngle = 0.017453292f;

class SampleShortlist {
 public:
  // A capacity of 0 keeps one sample: the search always has something to refine.
  SampleShortlist(std::size_t capacity, float uniqueness_distance);

  // Drops a refused sample, one not strictly better than the bound, and one similar to an
  // entry that is at least as good; otherwise removes the similar entries (or, with none and
  // a full list, the worst) and inserts the sample after every entry equal to it.
  void offer(const eval::EvaluatedSample& sample);

  // The worst entry of a full list; refused (no bound) while the list has room.
  eval::SampleEval bound() const;

  const std::vector<eval::EvaluatedSample>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t capacity() const { return capacity_; }

 private:
  bool similar(const eval::EvaluatedSample& a, const eval::EvaluatedSample& b) const;

  std::vector<eval::EvaluatedSample> entries_;
  std::size_t capacity_;
  float uniqueness_distance_;
};

}  // namespace tivver::sample
