#pragma once
// Records of the RARO DODI raster runs and the Finish obstacle step: the fresh raster
// request (also the `raster` of the classic request) with its items, variants and shapes,
// the classic request, and the Finish obstacles request. All strict; none is written back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "records/record_layout.hpp"
#include "records/run_rows.hpp"

namespace brennholt::models::fullnest_fresh {

enum class Objective { compact, left, down, area };
std::span<const std::string_view> enum_names(std::type_identity<Objective>);

// One raster of a variant. The `lab` rasters are the shape's footprints.
struct Shape {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::size_t w = 0;
  std::size_t h = 0;
  std::int32_t lab_pad = 0;
  std::size_t lab_dw = 0;
  std::size_t lab_dh = 0;
  std::optional<RunRows> lab_source_runs;  // default unset; null reads unset
  bool lab_preserve_holes = false;
  RunRows lab_solid_runs;
  RunRows lab_dilated_runs;
};
const RecordLayout& record_layout(std::type_identity<Shape>);

struct Variant {
  std::uint64_t variant_index = 0;
  double angle = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::vector<Shape> parts;
};
const RecordLayout& record_layout(std::type_identity<Variant>);

struct Item {
  std::uint64_t item_index = 0;
  double area = 0;
  std::vector<Variant> variants;
};
const RecordLayout& record_layout(std::type_identity<Item>);

struct Request {
  std::vector<Item> items;
  std::int32_t gh = 0;
  std::int32_t gw = 0;
  double res_mm = 0;
  std::int32_t gap_px = 0;
  std::uint64_t worker_index = 0;
  std::uint32_t seed = 0;
  Objective objective = Objective::compact;
  bool remnant_search = false;
  RunRows blocked_runs;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::fullnest_fresh

namespace brennholt::models::fullnest_classic {

struct Request {
  fullnest_fresh::Request raster;
  double time_limit = 0;  // seconds
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::fullnest_classic

namespace brennholt::models::finish_obstacles {

// One fixed root of the layout.
struct Shape {
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  RunRows source;
};
const RecordLayout& record_layout(std::type_identity<Shape>);

struct Request {
  std::size_t gw = 0;
  std::size_t gh = 0;
  std::int32_t gap_px = 0;
  std::vector<Shape> shapes;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::finish_obstacles
