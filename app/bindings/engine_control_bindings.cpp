/*
 * Registers the rectangle engine, which solves its job through an engine file instead of a plain
 * function call. Preparing the call decodes the request; the returned work then solves it with the
 * engine path and stop signal of its context and writes the answer as JSON.
 */
#include <memory>

#include "app/bindings/area_bindings.hpp"
#include "records/record_reader.hpp"
#include "app/rectangle_engine_file.hpp"
#include "engines/rectangle_job_records.hpp"
#include "engines/rectangle_process.hpp"

namespace brennholt::app {

void add_engine_control_engines(EngineTable& engines) {
  engines["native_rectangle"] = [](const CommandArgs& args) -> std::expected<PreparedWork, std::string> {
    auto raw = args.raw("request");
    if (!raw) return std::unexpected(raw.error());
    auto request = models::read_argument<engines::rectangle::Request>(args.command(), "request", *raw);
    if (!request) return std::unexpected(request.error());
    // Shared and const: copies of the work reuse one request, and solving cannot alter it.
    auto held = std::make_shared<const engines::rectangle::Request>(std::move(*request));
    return [held](const WorkContext& work) -> CommandAnswer {
      auto answer =
          engines::rectangle::solve_rectangle_job(*held, work.engine_path, rectangle_engine_sha256(), work.stop);
      if (!answer) return std::unexpected(answer.error());
      return json_answer(*answer);
    };
  };
}

}  // namespace brennholt::app
