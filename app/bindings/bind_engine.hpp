#pragma once
// Binds an engine call to its command's `request` record. The record is read (streamed, no
// JSON tree) before any job id or running flag is claimed, and shared, so that the bound
// call stays cheap to copy however large the raster is. The engine gets the record as a
// mutable reference: it may consume it, since the call runs once.

#include <memory>

#include "app/engine_binding.hpp"
#include "records/record_reader.hpp"

namespace brennholt::app {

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

}  // namespace brennholt::app
