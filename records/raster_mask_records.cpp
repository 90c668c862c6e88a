/*
 * Maps the keys of the part mask, mask component and container raster records to their members and
 * writes the component list as JSON. Sizes in requests are read as std::size_t, whereas counts and
 * sizes in results use the 64-bit codec. The component answer has no layout here, because it
 * reuses prefill::Component.
 */
#include "records/raster_mask_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {
constexpr Strictness kStrict = Strictness::strict;
}

const RecordLayout& record_layout(std::type_identity<PartMasksRequest>) {
  using R = PartMasksRequest;
  static const RecordLayout layout =
      describe_record<R>("PartMasksRequest", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
                         required<&R::radius>("radius"), required<&R::source>("source"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<PartMasks>) {
  using R = PartMasks;
  // The runs cover two rasters: solidRuns uses the w × h of the request, dilatedRuns and holeRuns
  // the dw × dh given here. A reader therefore needs dw and dh before it can place the latter two.
  static const RecordLayout layout =
      describe_record<R>("PartMasks", kStrict, required<&R::solid_runs>("solidRuns"), required<&R::dw, U64>("dw"),
                         required<&R::dh, U64>("dh"), required<&R::dilated_runs>("dilatedRuns"),
                         required<&R::hole_runs>("holeRuns"), required<&R::hole_pixels, U64>("holePixels"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<MaskComponentsRequest>) {
  using R = MaskComponentsRequest;
  static const RecordLayout layout =
      describe_record<R>("MaskComponentsRequest", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
                         required<&R::min_area, Usize>("minArea"), required<&R::source>("source"));
  return layout;
}

// The elements are written under the keys of the prefill::Component layout, so they can be put
// into a PRE-FILL request without renaming.
std::string write_mask_components(const std::vector<prefill::Component>& components) { return write_json(components); }

const RecordLayout& record_layout(std::type_identity<ContainerPrepareRequest>) {
  using R = ContainerPrepareRequest;
  static const RecordLayout layout =
      describe_record<R>("ContainerPrepareRequest", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
                         required<&R::radius>("radius"), required<&R::allowed_runs>("allowedRuns"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<ContainerRaster>) {
  using R = ContainerRaster;
  // `allowedRuns` is also a key of the request, so the answer can be read without keeping the
  // request at hand.
  static const RecordLayout layout =
      describe_record<R>("ContainerRaster", kStrict, required<&R::allowed_runs>("allowedRuns"),
                         required<&R::blocked_runs>("blockedRuns"), required<&R::allowed_count, U64>("allowedCount"));
  return layout;
}

}  // namespace brennholt::models
