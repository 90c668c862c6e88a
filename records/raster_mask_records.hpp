#pragma once
// Records of the raster services around the nesting runs: part masks, mask components and
// the container raster. Requests are strict; results are written back. A mask component is
// written as the `prefill::Component` that the PRE-FILL commands read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "records/prefill_records.hpp"
#include "records/record_layout.hpp"
#include "records/run_rows.hpp"

namespace brennholt::models {

// `native_part_masks`: the material pixels of one part and the gap radius.
struct PartMasksRequest {
  std::size_t w = 0;
  std::size_t h = 0;
  std::int32_t radius = 0;
  RunRows source;
};
const RecordLayout& record_layout(std::type_identity<PartMasksRequest>);

struct PartMasks {
  RunRows solid_runs;  // w × h, enclosed empty areas filled
  std::uint64_t dw = 0;
  std::uint64_t dh = 0;
  RunRows dilated_runs;  // dw × dh, grown by the disk and shifted by the radius
  RunRows hole_runs;     // dw × dh, empty pixels enclosed by the grown footprint
  std::uint64_t hole_pixels = 0;
};
const RecordLayout& record_layout(std::type_identity<PartMasks>);

// `native_mask_components`: a raster whose connected areas are wanted.
struct MaskComponentsRequest {
  std::size_t w = 0;
  std::size_t h = 0;
  std::size_t min_area = 0;
  RunRows source;
};
const RecordLayout& record_layout(std::type_identity<MaskComponentsRequest>);

// The command's answer: a JSON array of components.
std::string write_mask_components(const std::vector<prefill::Component>& components);

// `native_container_prepare`: the cells where material may lie and the edge margin.
struct ContainerPrepareRequest {
  std::size_t w = 0;
  std::size_t h = 0;
  std::int32_t radius = 0;
  RunRows allowed_runs;
};
const RecordLayout& record_layout(std::type_identity<ContainerPrepareRequest>);

struct ContainerRaster {
  RunRows allowed_runs;
  RunRows blocked_runs;
  std::uint64_t allowed_count = 0;
};
const RecordLayout& record_layout(std::type_identity<ContainerRaster>);

}  // namespace brennholt::models
