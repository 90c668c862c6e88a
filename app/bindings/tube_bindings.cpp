/*
 * Registers tube packing under the name that engine commands look up, and answers with the plan as
 * record text.
 */
#include "app/bindings/area_bindings.hpp"
#include "app/bindings/bind_engine.hpp"
#include "records/record_writer.hpp"
#include "records/tube_records.hpp"
#include "tubes/tube_packing.hpp"

namespace brennholt::app {
namespace {

// Ignores the context: once started, packing runs to its end or its error.
CommandAnswer pack(const models::tube_pack::Request& request, const WorkContext&) {
  auto plan = tubes::pack_tube_stock(request);
  if (!plan) return std::unexpected(plan.error());
  return models::write_record(*plan);
}

}  // namespace

void add_tube_engines(EngineTable& engines) { engines["native_tube_pack"] = bind_engine<models::tube_pack::Request>(pack); }

}  // namespace brennholt::app
