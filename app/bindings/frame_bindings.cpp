/*
 * Registers the frame engines under their command names. Each request is decoded by `bind_engine`,
 * then its body runs with the record and the stop signal. Most bodies return a record and share
 * one template that writes it; rails and braces have their own adapters because one consumes its
 * request and the other returns a finished answer.
 */
#include "app/bindings/area_bindings.hpp"
#include "frames/drilling_acceptance.hpp"
#include "frames/frame_analysis.hpp"
#include "frames/frame_braces.hpp"
#include "frames/frame_butt.hpp"
#include "frames/frame_chain.hpp"
#include "frames/frame_direction.hpp"
#include "frames/frame_drilling.hpp"
#include "frames/frame_fit.hpp"
#include "frames/frame_members.hpp"
#include "frames/frame_merge.hpp"
#include "frames/frame_pieces.hpp"
#include "frames/frame_rails.hpp"
#include "frames/frame_traces.hpp"
#include "frames/frame_trim.hpp"
#include "frames/written_answer.hpp"
#include "records/frame_records.hpp"

namespace brennholt::app {
namespace {

namespace m = models;

// The rail command's body consumes its request.
CommandAnswer frame_rails(models::frame_rails::Request& request, const WorkContext& work) {
  // Moving is allowed because `bind_engine` passes its stored record as a mutable reference and
  // the call runs once. A second run would find a moved-from request.
  return frames::run_frame_rails(std::move(request), work.stop);
}

// The brace command writes its answer itself: its modes answer different values.
CommandAnswer frame_braces(const models::frame_braces::Request& request, const WorkContext& work) {
  return frames::run_frame_braces(request, work.stop);
}

// A command whose body answers a record: written as JSON, or its error text unchanged.
template <class Record, auto Body>
EngineBinding bind_frame_body() {
  // `Body` is a template argument, so the lambda captures nothing and the function is fixed at
  // compile time. For `native_frame_trim`, the text is read as `m::frame_trim::Request`,
  // `trim_frame` gets it with the stop signal, and `written_answer` turns the outcome into the
  // command's answer. A body that needs a mutable request does not fit here, since the record
  // arrives as const.
  return bind_engine<Record>([](const Record& request, const WorkContext& work) -> CommandAnswer {
    return frames::written_answer(Body(request, work.stop));
  });
}

}  // namespace

void add_frame_engines(EngineTable& engines) {
  engines["native_frame_rails"] = bind_engine<m::frame_rails::Request>(frame_rails);
  engines["native_frame_members"] = bind_frame_body<m::frame_members::Request, frames::run_frame_members>();
  engines["native_frame_analysis"] = bind_frame_body<m::frame_analysis::Request, frames::run_frame_analysis>();
  engines["native_frame_direction"] = bind_frame_body<m::frame_direction::Request, frames::run_frame_direction>();
  engines["native_frame_traces"] = bind_frame_body<m::frame_traces::Request, frames::run_frame_traces>();
  engines["native_frame_trim"] = bind_frame_body<m::frame_trim::Request, frames::trim_frame>();
  engines["native_frame_pieces"] = bind_frame_body<m::frame_pieces::Request, frames::split_frame_pieces>();
  engines["native_frame_merge"] = bind_frame_body<m::frame_merge::Request, frames::run_frame_merge>();
  engines["native_frame_butt"] = bind_frame_body<m::frame_butt::Request, frames::run_frame_butt>();
  engines["native_frame_drilling"] = bind_frame_body<m::frame_drilling::Request, frames::run_frame_drilling>();
  engines["native_frame_fit"] = bind_frame_body<m::frame_fit::Request, frames::run_frame_fit>();
  engines["native_frame_accept"] = bind_frame_body<m::frame_accept::Request, frames::run_frame_accept>();
  // Bound directly: `bind_frame_body` would pass this finished answer through `written_answer` as
  // if it were a record.
  engines["native_frame_braces"] = bind_engine<m::frame_braces::Request>(frame_braces);
  engines["native_frame_chain"] = bind_frame_body<m::frame_chain::Request, frames::run_frame_chain>();
}

}  // namespace brennholt::app
