/*
 * Turns plans and run statistics into JSON text, field by field in a fixed order. The public
 * functions choose the shape: a bare plan, or a record with a `type` and a plan under a key of its
 * own. They all end in write_plan(), whose flag drops two fields for the partial event, and the
 * two statistics records share write_stats(). Each call uses its own JsonWriter, so nothing is
 * kept between calls.
 */
#include "records/classic_plan_records.hpp"

#include "records/json_writer.hpp"

namespace brennholt::models::fullnest_classic {
namespace {

void write_placements(JsonWriter& out, const std::vector<fullnest_fresh::Placement>& placed) {
  out.begin_array();
  for (const fullnest_fresh::Placement& p : placed) {
    out.begin_object();
    out.key("itemIndex");
    out.unsigned_integer(p.item_index);
    out.key("variantIndex");
    out.unsigned_integer(p.variant_index);
    out.key("x");
    out.integer(p.x);
    out.key("y");
    out.integer(p.y);
    out.key("w");
    out.integer(p.w);
    out.key("h");
    out.integer(p.h);
    out.key("angle");
    out.number(p.angle);
    out.end_object();
  }
  out.end_array();
}

// `partial`: the event form, without `kind` and `frontier`.
void write_plan(JsonWriter& out, const Plan& plan, bool partial) {
  out.begin_object();
  out.key("placed");
  write_placements(out, plan.placed);
  out.key("usedW");
  out.integer(plan.used_w);
  out.key("tests");
  out.unsigned_integer(plan.tests);
  out.key("run");
  out.unsigned_integer(plan.run);
  if (!partial) {
    out.key("kind");
    out.string(plan.kind);
  }
  out.key("complete");
  out.boolean(plan.complete);
  if (!partial) {
    out.key("frontier");
    out.number(plan.frontier);
  }
  // Not tied to `partial`: a signature that is set is written in both forms.
  if (plan.signature) {
    out.key("_sig");
    out.string(*plan.signature);
  }
  out.end_object();
}

// Adds its keys to an object the caller has already begun and must end; it opens none itself.
void write_counters(JsonWriter& out, const Stats& stats) {
  out.key("completed");
  out.unsigned_integer(stats.completed);
  out.key("totalTests");
  out.unsigned_integer(stats.total_tests);
  out.key("workerIndex");
  out.unsigned_integer(stats.worker_index);
  out.key("freshLayouts");
  out.unsigned_integer(stats.fresh_layouts);
  out.key("repairAttempts");
  out.unsigned_integer(stats.repair_attempts);
  out.key("repairAccepted");
  out.unsigned_integer(stats.repair_accepted);
}

// The plan's key varies because "best" is a key in the answer but the type in the event. With
// default Stats, the event starts {"type":"best","plan":null,"completed":0 and the answer starts
// {"type":"done","best":null,"completed":0.
std::string write_stats(const Stats& stats, std::string_view type, std::string_view plan_key) {
  JsonWriter out;
  out.begin_object();
  out.key("type");
  out.string(type);
  out.key(plan_key);
  // The key is already out, so a run without a plan must still write a value: null.
  if (stats.best)
    write_plan(out, *stats.best, false);
  else
    out.null();
  write_counters(out, stats);
  out.end_object();
  return out.take();
}

}  // namespace

std::string write_classic_plan(const Plan& plan) {
  JsonWriter out;
  write_plan(out, plan, false);
  return out.take();
}

std::string write_classic_stats(const Stats& stats) { return write_stats(stats, "done", "best"); }

std::string write_classic_best_event(const Stats& stats) { return write_stats(stats, "best", "plan"); }

std::string write_classic_partial_event(const Plan& plan) {
  JsonWriter out;
  out.begin_object();
  out.key("type");
  out.string("partial");
  out.key("plan");
  write_plan(out, plan, true);
  out.end_object();
  return out.take();
}

}  // namespace brennholt::models::fullnest_classic
