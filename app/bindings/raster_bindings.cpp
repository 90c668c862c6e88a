/*
 * Registers the raster nesting engines: mask building, proxies, prefill searches, full nesting and
 * layout checks. `bind_engine` decodes each request, and a small adapter runs the engine and
 * writes its result, or passes the error text on. Three longer searches, the fresh and classic
 * full nesting and the prefill engine, consume their request and can report interim results
 * through the job's event channel. The others read a const request and report nothing before their
 * answer.
 */
#include "app/bindings/area_bindings.hpp"
#include "app/bindings/bind_engine.hpp"
#include "records/classic_plan_records.hpp"
#include "records/cluster_variant_records.hpp"
#include "records/finish_records.hpp"
#include "records/fresh_plan_records.hpp"
#include "records/fresh_records.hpp"
#include "records/prefill_answer_records.hpp"
#include "records/prefill_records.hpp"
#include "records/proxy_records.hpp"
#include "records/raster_mask_records.hpp"
#include "records/raster_service_records.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "nesting/raster/cluster_variants.hpp"
#include "nesting/raster/common_axis.hpp"
#include "nesting/raster/container_prepare.hpp"
#include "nesting/raster/copy_identity.hpp"
#include "nesting/raster/finish_commands.hpp"
#include "nesting/raster/fullnest_classic.hpp"
#include "nesting/raster/fullnest_fresh.hpp"
#include "nesting/raster/gap_audit.hpp"
#include "nesting/raster/host_occupancy.hpp"
#include "nesting/raster/mask_components.hpp"
#include "nesting/raster/part_masks.hpp"
#include "nesting/raster/polygon_preflight.hpp"
#include "nesting/raster/prefill_engine.hpp"
#include "nesting/raster/prefill_nearmiss.hpp"
#include "nesting/raster/prefill_pairs.hpp"
#include "nesting/raster/prefill_plan.hpp"
#include "nesting/raster/prefill_scan.hpp"
#include "nesting/raster/prefill_windows.hpp"
#include "nesting/raster/proxy_normalize.hpp"
#include "nesting/raster/proxy_polygon.hpp"
#include "nesting/raster/vector_proxy.hpp"

namespace brennholt::app {
namespace {

namespace fresh = models::fullnest_fresh;
namespace classic = models::fullnest_classic;

// Builds the JSON for interim layouts of the fresh search. Starting from an explicit array
// matters: a default JSON value is null, so an empty layout would otherwise be sent as null, not
// as an empty list. The order of the placements is kept.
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

// The finished plan is the command's answer, written by `write_record`; interim layouts travel
// separately as job events.
CommandAnswer fullnest_fresh(fresh::Request& request, const WorkContext& work) {
  raster::PartialPlanSink partial;
  // Without a job event channel the sink stays an empty function, and the search is still started
  // with it. The engine therefore has to check the sink before calling it.
  if (work.job_events)
    partial = [events = work.job_events](std::span<const fresh::Placement> placed, std::int32_t used_w,
                                         std::uint64_t tests) {
      // The span is turned into JSON during the call, so the event does not depend on the search's
      // own list, which may change as the search goes on.
      events->send_fullnest_partial(placements_json(placed), used_w, tests);
    };
  // The request is consumed here; `partial` is ready beforehand because the search may report from
  // its first layout on.
  auto plan = raster::run_fullnest_fresh(std::move(request), work.stop, partial);
  if (!plan) return std::unexpected(plan.error());
  return models::write_record(*plan);
}

// The usual shape of the adapters below: run with the request and the stop signal, return the
// error text if there is one, otherwise write the record.
CommandAnswer part_masks(const models::PartMasksRequest& request, const WorkContext& work) {
  auto masks = raster::build_part_masks(request, work.stop);
  if (!masks) return std::unexpected(masks.error());
  return models::write_record(*masks);
}

// Its result goes through a dedicated writer, so a change to the answer's form belongs there and
// not in this adapter.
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

// Reports two kinds of event: a partial one with a plan and a best one with statistics. The answer
// holds the final statistics, not a plan, so layouts reach the caller through the partial events.
CommandAnswer fullnest_classic(classic::Request& request, const WorkContext& work) {
  raster::ClassicEvents events;
  // Both hooks are set together or not at all. Each lambda keeps its own copy of the channel
  // handle, so it does not refer back to `work`.
  if (work.job_events) {
    events.partial = [sink = work.job_events](const classic::Plan& plan) {
      // The writer yields JSON text while the channel takes a JSON value, so the text is parsed
      // again. Parsing throws on malformed text, so the writer must produce one complete JSON
      // value.
      sink->send_classic_event(nlohmann::json::parse(classic::write_classic_partial_event(plan)));
    };
    events.best = [sink = work.job_events](const classic::Stats& stats) {
      sink->send_classic_event(nlohmann::json::parse(classic::write_classic_best_event(stats)));
    };
  }
  auto stats = raster::run_fullnest_classic(std::move(request), work.stop, events);
  if (!stats) return std::unexpected(stats.error());
  return classic::write_classic_stats(*stats);
}

CommandAnswer finish_obstacles(const models::finish_obstacles::Request& request, const WorkContext& work) {
  auto obstacles = raster::build_finish_obstacles(request, work.stop);
  if (!obstacles) return std::unexpected(obstacles.error());
  return models::write_record(*obstacles);
}

// Answers with the choice made among the candidates, written as a plain record.
CommandAnswer finish_policy(const models::finish_policy::Request& request, const WorkContext& work) {
  auto choice = raster::choose_finish_candidate(request, work.stop);
  if (!choice) return std::unexpected(choice.error());
  return models::write_record(*choice);
}

CommandAnswer gap_audit(const models::gap_audit::Request& request, const WorkContext& work) {
  auto audit = raster::audit_layout_gaps(request, work.stop);
  if (!audit) return std::unexpected(audit.error());
  return models::write_record(*audit);
}

// The request is const, so the outline is built without changing the stored record.
CommandAnswer proxy_polygon(const models::proxy_polygon::Request& request, const WorkContext& work) {
  auto polygon = raster::build_proxy_polygon(request, work.stop);
  if (!polygon) return std::unexpected(polygon.error());
  return models::write_proxy_polygon(*polygon);
}

CommandAnswer vector_proxy(const models::vector_proxy::Request& request, const WorkContext& work) {
  auto proxy = raster::build_vector_proxy(request, work.stop);
  if (!proxy) return std::unexpected(proxy.error());
  return models::vector_proxy::write_vector_proxy(*proxy);
}

// Normalizing yields a new proxy; the one in the request stays as it was.
CommandAnswer proxy_normalize(const models::proxy_normalize::Request& request, const WorkContext& work) {
  auto proxy = raster::normalize_proxy(request, work.stop);
  if (!proxy) return std::unexpected(proxy.error());
  return models::proxy_normalize::write_normalized_proxy(*proxy);
}

CommandAnswer polygon_preflight(const models::polygon_preflight::Request& request, const WorkContext& work) {
  // Just the points are passed on, not the whole request. `!hit` means that the check itself
  // failed; what it found lies inside the value and is left to the writer, so a finding is
  // answered as a success.
  auto hit = raster::preflight_polygon(request.points, work.stop);
  if (!hit) return std::unexpected(hit.error());
  return models::polygon_preflight::write_preflight_hit(*hit);
}

// Answers the transforms that the matching returns, through the writer of this command's own
// record family.
CommandAnswer copy_identity(const models::copy_identity::Request& request, const WorkContext& work) {
  auto transforms = raster::match_copy_identity(request, work.stop);
  if (!transforms) return std::unexpected(transforms.error());
  return models::copy_identity::write_copy_transforms(*transforms);
}

CommandAnswer common_axis(const models::common_axis::Request& request, const WorkContext& work) {
  auto plan = raster::choose_common_axis(request, work.stop);
  if (!plan) return std::unexpected(plan.error());
  return models::write_record(*plan);
}

// The measured rows are written by the occupancy writer, which decides their form in the answer.
CommandAnswer host_occupancy(const models::host_occupancy::Request& request, const WorkContext& work) {
  auto rows = raster::measure_host_occupancy(request, work.stop);
  if (!rows) return std::unexpected(rows.error());
  return models::host_occupancy::write_occupancy(*rows);
}

// This and the following prefill adapters are separate commands and keep no state between them. A
// caller that chains them must put what a later step needs into its request.
CommandAnswer prefill_scan(const models::prefill_scan::Request& request, const WorkContext& work) {
  auto results = raster::scan_prefill_windows(request, work.stop);
  if (!results) return std::unexpected(results.error());
  return models::prefill_scan::write_scan_results(*results);
}

CommandAnswer prefill_windows(const models::prefill_windows::Request& request, const WorkContext& work) {
  auto results = raster::find_prefill_host_windows(request, work.stop);
  if (!results) return std::unexpected(results.error());
  return models::prefill_windows::write_windows_results(*results);
}

CommandAnswer prefill_pairs(const models::prefill_pairs::Request& request, const WorkContext& work) {
  auto rows = raster::find_prefill_fine_pairs(request, work.stop);
  if (!rows) return std::unexpected(rows.error());
  return models::prefill_pairs::write_pair_rows(*rows);
}

// Answers a single plan record, whereas the window and pair searches above answer lists through
// their own writers.
CommandAnswer prefill_plan(const models::prefill_plan::Request& request, const WorkContext& work) {
  auto plan = raster::plan_prefill(request, work.stop);
  if (!plan) return std::unexpected(plan.error());
  return models::write_record(*plan);
}

CommandAnswer prefill_nearmiss(const models::prefill_nearmiss::Request& request, const WorkContext& work) {
  auto shortlist = raster::collect_prefill_near_misses(request, work.stop);
  if (!shortlist) return std::unexpected(shortlist.error());
  return models::write_record(*shortlist);
}

// The one prefill command that consumes its request and can report progress while it runs.
CommandAnswer prefill_engine(models::prefill_engine::Request& request, const WorkContext& work) {
  raster::PrefillProgressSink progress;
  // As in the fresh search, a missing channel leaves the sink empty, and the engine is called the
  // same way.
  if (work.job_events)
    progress = [sink = work.job_events](const raster::PrefillProgress& p) {
      // Sends three separate values, the pass, the number formed and the position tests, not the
      // whole progress record.
      sink->send_prefill_progress(p.pass, p.formed, p.position_tests);
    };
  auto reply = raster::run_prefill_engine(std::move(request), work.stop, progress);
  if (!reply) return std::unexpected(reply.error());
  return models::write_record(*reply);
}

// Leaves the work context unnamed because the preparation takes no stop signal: once started, it
// runs to its end even if the job is asked to stop.
CommandAnswer container_prepare(const models::ContainerPrepareRequest& request, const WorkContext&) {
  // The variable has the same name as the namespace. This compiles because a name before `::` is
  // looked up among namespaces and types, not variables.
  auto raster = raster::prepare_container_raster(request);
  if (!raster) return std::unexpected(raster.error());
  return models::write_record(*raster);
}

}  // namespace

// The request type named in each line decides how the text is decoded and must match the adapter's
// parameter. An adapter that is not entered here cannot be reached through the table.
void add_raster_engines(EngineTable& engines) {
  engines["native_fullnest_fresh"] = bind_engine<fresh::Request>(fullnest_fresh);
  engines["native_part_masks"] = bind_engine<models::PartMasksRequest>(part_masks);
  engines["native_mask_components"] = bind_engine<models::MaskComponentsRequest>(mask_components);
  engines["native_cluster_variants"] = bind_engine<models::cluster_variants::Request>(cluster_variants);
  engines["native_container_prepare"] = bind_engine<models::ContainerPrepareRequest>(container_prepare);
  engines["native_fullnest_classic"] = bind_engine<classic::Request>(fullnest_classic);
  engines["native_gap_audit"] = bind_engine<models::gap_audit::Request>(gap_audit);
  engines["native_finish_obstacles"] = bind_engine<models::finish_obstacles::Request>(finish_obstacles);
  engines["native_finish_policy"] = bind_engine<models::finish_policy::Request>(finish_policy);
  engines["native_proxy_polygon"] = bind_engine<models::proxy_polygon::Request>(proxy_polygon);
  engines["native_vector_proxy"] = bind_engine<models::vector_proxy::Request>(vector_proxy);
  engines["native_proxy_normalize"] = bind_engine<models::proxy_normalize::Request>(proxy_normalize);
  engines["native_polygon_preflight"] = bind_engine<models::polygon_preflight::Request>(polygon_preflight);
  engines["native_copy_identity"] = bind_engine<models::copy_identity::Request>(copy_identity);
  engines["native_common_axis"] = bind_engine<models::common_axis::Request>(common_axis);
  engines["native_host_occupancy"] = bind_engine<models::host_occupancy::Request>(host_occupancy);
  engines["native_prefill_scan"] = bind_engine<models::prefill_scan::Request>(prefill_scan);
  engines["native_prefill_windows"] = bind_engine<models::prefill_windows::Request>(prefill_windows);
  engines["native_prefill_pairs"] = bind_engine<models::prefill_pairs::Request>(prefill_pairs);
  engines["native_prefill_plan"] = bind_engine<models::prefill_plan::Request>(prefill_plan);
  engines["native_prefill_nearmiss"] = bind_engine<models::prefill_nearmiss::Request>(prefill_nearmiss);
  // The table holds the decoding wrapper, not the adapter itself, so a malformed request is
  // refused before the engine starts.
  engines["native_prefill_engine"] = bind_engine<models::prefill_engine::Request>(prefill_engine);
}

}  // namespace brennholt::app
