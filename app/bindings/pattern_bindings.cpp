/*
 * Registers the pattern nesting engines and adapts each search to the command form. `bind_engine`
 * decodes the request, the adapter runs the search with the stop signal, and a failure's text is
 * answered unchanged while a result is written as JSON. Learning and the staged search report a
 * phase name with a progress number; the angle, growth and pipeline searches send whole records
 * instead. Both kinds go to the application's event hub, separately from the final answer.
 */
#include "app/bindings/area_bindings.hpp"
#include "app/bindings/bind_engine.hpp"
#include "app/job_events.hpp"
#include "records/json_writer.hpp"
#include "records/pattern_records.hpp"
#include "records/record_writer.hpp"
#include "nesting/pattern/lattice_learning.hpp"
#include "nesting/pattern/pattern_angle.hpp"
#include "nesting/pattern/pattern_basis.hpp"
#include "nesting/pattern/pattern_growth.hpp"
#include "nesting/pattern/pattern_pipeline.hpp"
#include "nesting/pattern/pattern_staged.hpp"
#include "nesting/pattern/pattern_compact.hpp"
#include "nesting/pattern/pattern_family.hpp"
#include "nesting/pattern/pattern_fit.hpp"
#include "nesting/pattern/pattern_layout.hpp"
#include "nesting/pattern/pattern_policy.hpp"
#include "nesting/pattern/pattern_refit.hpp"
#include "nesting/pattern/pattern_relative.hpp"

namespace brennholt::app {
namespace {

// Takes its request as const, unlike most adapters here, because learning reads the record without
// consuming it.
CommandAnswer learn(const models::pattern_learn::Request& request, const WorkContext& work) {
  platform::EventHub& events = work.app_events;
  // Called while learning is still running, so progress reaches the pages before the answer does.
  auto result = pattern::learn_patterns(request, work.stop, [&events](std::string_view phase, double progress) {
    send_pattern_phase(events, phase, progress);
  });
  if (!result) return std::unexpected(result.error());
  return models::write_record(*result);
}

// The request is moved into the search, which avoids copying its data. This relies on the bound
// call running once, and nothing may read `request` after the move.
CommandAnswer relative(models::pattern_relative::Request& request, const WorkContext& work) {
  auto pairs = pattern::search_relative_pairs(std::move(request), work.stop);
  if (!pairs) return std::unexpected(pairs.error());
  return models::write_json(*pairs);
}

CommandAnswer basis(models::pattern_basis::Request& request, const WorkContext& work) {
  auto result = pattern::search_pattern_basis(std::move(request), work.stop);
  if (!result) return std::unexpected(result.error());
  // The basis result has its own writer; the generic record writer is not used for it.
  return pattern::write_basis_result(*result);
}

// Progress and debug records of the searches that send whole records.
pattern::PatternEventSink record_sink(const WorkContext& work) {
  // `events` is a reference to the hub itself, so the lambda's capture stays valid after this
  // function returns. Capturing `work` by reference instead would tie the sink to the lifetime of
  // the context object.
  platform::EventHub& events = work.app_events;
  return [&events](const nlohmann::json& record) { send_pattern_record(events, record); };
}

CommandAnswer angle(models::pattern_angle::Request& request, const WorkContext& work) {
  auto result = pattern::search_pattern_angles(std::move(request), work.stop, record_sink(work));
  if (!result) return std::unexpected(result.error());
  return pattern::angle_result_to_json(*result);
}

// Reports phases as `learn` does, but answers with a list of records, not with a single result.
CommandAnswer staged(models::pattern_staged::Request& request, const WorkContext& work) {
  platform::EventHub& events = work.app_events;
  auto records = pattern::run_staged_patterns(std::move(request), work.stop,
                                              [&events](std::string_view phase, double progress) {
                                                send_pattern_phase(events, phase, progress);
                                              });
  if (!records) return std::unexpected(records.error());
  models::JsonWriter writer;
  // The records are written one after another into a single array, in the order the search
  // returned them. Two records give an array of two elements, and a search that succeeds with none
  // gives an empty array, not an error.
  writer.begin_array();
  for (const nlohmann::json& record : *records) writer.json(record);
  writer.end_array();
  return writer.take();
}

// Sends whole records while it grows, through `record_sink`, and answers with the final list.
CommandAnswer growth(models::pattern_growth::Request& request, const WorkContext& work) {
  // The record form is chosen here because the growth search can write its records in more than
  // one form; a command asks for the `command` one.
  auto records = pattern::run_free_growth(std::move(request), work.stop, record_sink(work),
                                          pattern::GrowthRecordForm::command);
  if (!records) return std::unexpected(records.error());
  models::JsonWriter writer;
  writer.begin_array();
  for (const nlohmann::json& record : *records) writer.json(record);
  writer.end_array();
  return writer.take();
}

// The progress records and the final result take separate roads: the sink sends the first to the
// event hub, and `write_pipeline_result` writes the second as the answer.
CommandAnswer pipeline(models::pattern_pipeline::Request& request, const WorkContext& work) {
  auto result = pattern::run_pattern_pipeline(std::move(request), work.stop, record_sink(work));
  if (!result) return std::unexpected(result.error());
  return pattern::write_pipeline_result(*result);
}

// Answers an array of JSON values built like the lists above, but sends no progress, so a caller
// hears nothing until the evaluation ends.
CommandAnswer policy(models::pattern_policy::Request& request, const WorkContext& work) {
  auto answer = pattern::evaluate_pattern_policy(std::move(request), work.stop);
  if (!answer) return std::unexpected(answer.error());
  models::JsonWriter writer;
  writer.begin_array();
  for (const nlohmann::json& value : *answer) writer.json(value);
  writer.end_array();
  return writer.take();
}

CommandAnswer family(models::pattern_family::Request& request, const WorkContext& work) {
  auto result = pattern::build_pattern_families(std::move(request), work.stop);
  if (!result) return std::unexpected(result.error());
  return models::pattern_family::write_family_result(*result);
}

// The sheet stages answer their result record as it stands.
template <class Request, auto Engine>
CommandAnswer sheet_stage(Request& request, const WorkContext& work) {
  // `Engine` is fixed at compile time, so fit, refit and layout share this body and differ in
  // their request type and function. A new stage fits here if it takes its request by value,
  // accepts the stop signal and returns a result `write_json` can write.
  auto result = Engine(std::move(request), work.stop);
  if (!result) return std::unexpected(result.error());
  return models::write_json(*result);
}

CommandAnswer compact(models::pattern_compact::Request& request, const WorkContext& work) {
  auto result = pattern::compact_pattern_layout(std::move(request), work.stop);
  if (!result) return std::unexpected(result.error());
  return models::write_record(*result);
}

}  // namespace

void add_pattern_engines(EngineTable& engines) {
  engines["native_pattern_learn"] = bind_engine<models::pattern_learn::Request>(learn);
  engines["native_pattern_relative"] = bind_engine<models::pattern_relative::Request>(relative);
  engines["native_pattern_basis"] = bind_engine<models::pattern_basis::Request>(basis);
  engines["native_pattern_angle"] = bind_engine<models::pattern_angle::Request>(angle);
  engines["native_pattern_staged"] = bind_engine<models::pattern_staged::Request>(staged);
  engines["native_pattern_growth"] = bind_engine<models::pattern_growth::Request>(growth);
  engines["native_pattern_pipeline"] = bind_engine<models::pattern_pipeline::Request>(pipeline);
  engines["native_pattern_policy"] = bind_engine<models::pattern_policy::Request>(policy);
  engines["native_pattern_family"] = bind_engine<models::pattern_family::Request>(family);
  // The request type is named twice: `bind_engine` needs it to decode the text, and `sheet_stage`
  // needs it for its parameter. The two must agree, or the binding does not compile.
  engines["native_pattern_fit"] =
      bind_engine<pattern::FitRequest>(sheet_stage<pattern::FitRequest, pattern::fit_pattern_phases>);
  engines["native_pattern_refit"] =
      bind_engine<pattern::RefitRequest>(sheet_stage<pattern::RefitRequest, pattern::refit_pattern>);
  engines["native_pattern_layout"] =
      bind_engine<pattern::LayoutRequest>(sheet_stage<pattern::LayoutRequest, pattern::run_pattern_layout>);
  engines["native_pattern_compact"] = bind_engine<models::pattern_compact::Request>(compact);
}

}  // namespace brennholt::app
