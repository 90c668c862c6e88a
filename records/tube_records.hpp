#pragma once
// Records of tube cutting (`native_tube_pack`): the request and the cutting plan.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "records/record_layout.hpp"

namespace brennholt::models::tube_pack {

// Millimetres. A piece is named by its position in `lengths`.
struct Request {
  std::vector<double> lengths;
  double stock = 0;
  double kerf = 0;
  double trim = 0;
  std::vector<double> remnants;  // used before stock bars
  double min_remnant = 0;
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct TubeBar {
  double stock_length = 0;
  bool is_remnant = false;
  std::vector<std::size_t> indices;  // positions in `lengths`, in cutting order
};
const RecordLayout& record_layout(std::type_identity<TubeBar>);

struct TubePlan {
  std::vector<TubeBar> bars;
  std::vector<std::size_t> unplaced;
};
const RecordLayout& record_layout(std::type_identity<TubePlan>);

}  // namespace brennholt::models::tube_pack
