#pragma once
// Rail points and requests written as JSON in the tests, read by the command's own reader.

#include <atomic>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"

namespace brennholt::frames::testing {

template <class T>
T read_json(std::string_view json) {
  auto value = models::read_value<T>(json);
  if (!value) ADD_FAILURE() << value.error() << " in " << json.substr(0, 300);
  return value.value_or(T{});
}

inline models::frame_rails::FlaggedPoints points(std::string_view json) {
  return read_json<models::frame_rails::FlaggedPoints>(json);
}

template <class T>
std::string json_of(const T& value) {
  return models::write_json(value);
}

// The rectangle [x0, x1] × [y0, y1] as a ring.
inline Ring box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The ring with every edge split into `pieces` equal parts.
inline Ring densified(const Ring& ring, int pieces) {
  Ring out;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % ring.size()];
    for (int k = 0; k < pieces; ++k) out.push_back({a.x + (b.x - a.x) * k / pieces, a.y + (b.y - a.y) * k / pieces});
  }
  return out;
}

// A budget over a cancel flag that lives as long as the budget.
struct TestBudget {
  std::atomic<bool> stop{false};
  FrameWorkBudget budget{stop};
};

// The answer's JSON, or its error text.
template <class T>
std::string outcome(const FrameResult<T>& result) {
  if (!result) return result.error();
  if constexpr (std::is_same_v<T, std::string>) return *result;
  else return json_of(*result);
}

}  // namespace brennholt::frames::testing
