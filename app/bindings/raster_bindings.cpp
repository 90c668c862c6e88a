#include <memory>

#include "app/bindings/area_bindings.hpp"
#include "app/models/cluster_variant_records.hpp"
#include "app/models/fresh_plan_records.hpp"
#include "app/models/fresh_records.hpp"
#include "app/models/raster_mask_records.hpp"
#include "app/models/record_reader.hpp"
#include "app/models/record_writer.hpp"
#include "nesting/raster/cluster_variants.hpp"
#include "nesting/raster/container_prepare.hpp"
#include "nesting/raster/fullnest_fresh.hpp"
#include "nesting/raster/mask_components.hpp"
#include "nesting/raster/part_masks.hpp"

namespace brennholt::app {
namespace {

namespace fresh = models::fullnest_fresh;

// Reads the command's `request` record (streamed, no JSON tree) before any job is claimed,
// and binds the engine call to it. The record is shared, so that the bound call stays
// cheap to copy however large the raster is.
template <class Record, class Engine>
EngineBinding bind_engine(Engine engine) {
  return [engine](const CommandArgs& args) -> std::expected<PreparedWork, std::string> {
    auto text = args.raw("request");
    if (!text) return std::unexpected(text.error());
    auto record = models::read_argument<Record>(args.command(), "request", *text);
    if (!record) return std::unexpected(record.error());
    auto shared = std::make_shared<Record>(std::move(*record));
    return [engine, shared](const WorkContext& work) -> CommandAnswer { return engine(*shared, work); };
  };
}

nlohmann::json placements_json(std::span<const fresh::Placement> placements) {
  nlohmann::json placed = nlohmann::json::array();
  for (const fresh::Placement& p : placements)
    placed.push_back({{"itemIndex", p.item_index},
                      {"variantIndex", p.variant_index},
                      {"x", p.x},
                      {"y", p.y},
                      {"w", p.w},
                      {"h", p.h},
                      {"angle", p.angle},
                      {"area", p.area}});
  return placed;
}

CommandAnswer fullnest_fresh(fresh::Request& request, const WorkContext& work) {
  raster::PartialPlanSink partial;
  if (work.job_events)
    partial = [events = work.job_events](std::span<const fresh::Placement> placed, std::int32_t used_w,
                                         std::uint64_t tests) {
      events->send_fullnest_partial(placements_json(placed), used_w, tests);
    };
  auto plan = raster::run_fullnest_fresh(std::move(request), work.stop, partial);
  if (!plan) return std::unexpected(plan.error());
  return models::write_record(*plan);
}

CommandAnswer part_masks(const models::PartMasksRequest& request, const WorkContext& work) {
  auto masks = raster::build_part_masks(request, work.stop);
  if (!masks) return std::unexpected(masks.error());
  return models::write_record(*masks);
}

CommandAnswer mask_components(const models::MaskComponentsRequest& request, const WorkContext& work) {
  auto components = raster::find_mask_components(request, work.stop);
  if (!components) return std::unexpected(components.error());
  return models::write_mask_components(*components);
}

CommandAnswer cluster_variants(const models::cluster_variants::Request& request, const WorkContext& work) {
  auto variants = raster::build_cluster_variants(request, work.stop);
  if (!variants) return std::unexpected(variants.error());
  return models::cluster_variants::write_cluster_variants(*variants);
}

CommandAnswer container_prepare(const models::ContainerPrepareRequest& request, const WorkContext&) {
  auto raster = raster::prepare_container_raster(request);
  if (!raster) return std::unexpected(raster.error());
  return models::write_record(*raster);
}

}  // namespace

void add_raster_engines(EngineTable& engines) {
  engines["native_fullnest_fresh"] = bind_engine<fresh::Request>(fullnest_fresh);
  engines["native_part_masks"] = bind_engine<models::PartMasksRequest>(part_masks);
  engines["native_mask_components"] = bind_engine<models::MaskComponentsRequest>(mask_components);
  engines["native_cluster_variants"] = bind_engine<models::cluster_variants::Request>(cluster_variants);
  engines["native_container_prepare"] = bind_engine<models::ContainerPrepareRequest>(container_prepare);
}

}  // namespace brennholt::app
