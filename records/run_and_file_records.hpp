#pragma once
// Records of the irregular-nesting run, DXF import and its answer, neon library, 3-D print save, DXF
// export and SVG save commands. All lenient: keys they do not declare are skipped with their values.
// Reading checks kinds and presence only; the commands check the values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/record_layout.hpp"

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

// The answer of `dxf_import`: the preview SVG and the drawing's audit.
struct DxfImportResult {
  std::string svg;
  bool units_confirmed = false;
  std::string units_label;
  std::array<double, 4> bounds{};  // min x, min y, max x, max y in millimetres, y up
  std::string version;
  std::uint64_t contours = 0;
  std::uint64_t parts = 0;
  std::uint64_t open_contours = 0;
  std::vector<std::string> warnings;
};
const RecordLayout& record_layout(std::type_identity<DxfImportResult>);
std::string serialize_dxf_import_result(DxfImportResult result);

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

// `save_dxf`
struct ExportRequest {
  std::string content;  // the production SVG
  std::string suggested_name;
  std::string version;        // "R13", "R2000" or "R2018", checked by the export
  std::string units = "mm";   // "mm" or "in", checked by the export
};
const RecordLayout& record_layout(std::type_identity<ExportRequest>);

// `save_svg`
struct SaveSvgRequest {
  std::string content;
  std::string suggested_name;
};
const RecordLayout& record_layout(std::type_identity<SaveSvgRequest>);

}  // namespace brennholt::models
