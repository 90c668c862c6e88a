#pragma once
// Records of `native_cluster_variants`: a cluster of part rasters and the rotations wanted,
// and one rotated copy of the whole cluster per rotation. The request is strict; the answer
// is written back as a JSON array of variants.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "records/prefill_records.hpp"
#include "records/record_layout.hpp"
#include "records/run_rows.hpp"

namespace brennholt::models::cluster_variants {

struct Part {
  double x = 0;  // top-left of the part's raster in the cluster, pixels; may be fractional
  double y = 0;
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  double area = 0;  // any unit; only summed
  RunRows runs;
};
const RecordLayout& record_layout(std::type_identity<Part>);

struct Request {
  std::vector<Part> parts;
  std::vector<prefill::Angle> angles;
};
const RecordLayout& record_layout(std::type_identity<Request>);

struct VariantPart {
  double x = 0;  // top-left of the turned raster inside the turned cluster, pixels
  double y = 0;
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  RunRows runs;
};
const RecordLayout& record_layout(std::type_identity<VariantPart>);

struct Variant {
  double angle = 0;
  double w = 0;
  double h = 0;
  double area = 0;
  std::vector<VariantPart> parts;
};
const RecordLayout& record_layout(std::type_identity<Variant>);

std::string write_cluster_variants(const std::vector<Variant>& variants);

}  // namespace brennholt::models::cluster_variants
