#pragma once
// Instances, settings and a log capture for the import, drawing and output tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "tivver/io/ext_instance.hpp"
#include "tivver/io/import_instance.hpp"
#include "tivver/layout/sp_instance.hpp"

namespace tivver::testing {

// The engine's default import settings, without an item separation.
inline ImportSettings default_import_settings() {
  ImportSettings settings;
  settings.cde = kDefaultCDEConfig;
  settings.poly_simplification_tolerance = 0.001f;
  settings.narrow_concavity_cutoff = 0.01f;
  settings.narrow_concavity_max_area = 0.01f;
  return settings;
}

inline ExtItem rectangle_item(std::uint64_t id, float width, float height,
                              std::uint64_t demand = 1,
                              std::optional<std::vector<float>> orientations = std::nullopt) {
  return ExtItem{id, std::move(orientations), ExtRectangle{0, 0, width, height}, std::nullopt,
                 demand};
}

inline ExtItem polygon_item(std::uint64_t id, std::vector<ExtPoint> points,
                            std::uint64_t demand = 1) {
  return ExtItem{id, std::nullopt, ExtSimplePolygon{std::move(points)}, std::nullopt, demand};
}

inline ExtSPInstance ext_instance(std::vector<ExtItem> items, float strip_height = 10.0f,
                                  std::string name = "demo") {
  return ExtSPInstance{std::move(name), std::move(items), strip_height};
}

// Fails the calling test's expectations loudly when the fixture does not import.
inline layout::SPInstance imported(const ExtSPInstance& instance,
                                   const ImportSettings& settings = default_import_settings()) {
  auto result = import_instance(instance, settings);
  if (!result) throw std::runtime_error("fixture does not import: " + result.error());
  return std::move(*result);
}

// Routes spdlog's default logger into a string while it lives; lines read "<level> <message>".
class LogCapture {
 public:
  explicit LogCapture(spdlog::level::level_enum level = spdlog::level::info)
      : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    sink->set_pattern("%l %v");
    auto logger = std::make_shared<spdlog::logger>("capture", sink);
    logger->set_level(level);
    spdlog::set_default_logger(logger);
  }
  ~LogCapture() { spdlog::set_default_logger(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
  std::shared_ptr<spdlog::logger> previous_;
};

}  // namespace tivver::testing
