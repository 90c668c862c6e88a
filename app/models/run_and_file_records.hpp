#pragma once
// Records of the irregular-nesting run, DXF import, neon library, 3-D print save and SVG
// save commands. All lenient: keys they do not declare are skipped with their values.
// Reading checks kinds and presence only; the commands check the values.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "app/models/record_layout.hpp"

namespace brennholt::models {

// `run_native_tivver`
struct NativeRunRequest {
  std::optional<std::string> batch_id;
  nlohmann::json input;  // the engine instance, held unread; null counts as given
  std::uint64_t time_limit = 0;  // seconds
  std::uint32_t workers = 0;
  std::string seed;
  std::optional<bool> live;
  std::optional<std::string> engine_override;
  std::optional<float> min_item_separation;  // millimetres
};
const RecordLayout& record_layout(std::type_identity<NativeRunRequest>);

// `dxf_import`
struct ImportRequest {
  std::string bytes_base64;
  std::string units = "auto";
};
const RecordLayout& record_layout(std::type_identity<ImportRequest>);

// `neon_print_library`
struct LibraryRequest {
  std::string method;
  std::optional<std::string> id;
  std::optional<nlohmann::json> entry;  // a profile entry, held unread; null counts as absent
};
const RecordLayout& record_layout(std::type_identity<LibraryRequest>);

// `neon_print_save`
struct SaveRequest {
  std::string suggested_name;
  std::string content_base64;
};
const RecordLayout& record_layout(std::type_identity<SaveRequest>);

// `save_svg`
struct SaveSvgRequest {
  std::string content;
  std::string suggested_name;
};
const RecordLayout& record_layout(std::type_identity<SaveSvgRequest>);

}  // namespace brennholt::models
