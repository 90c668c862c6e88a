#include "exchange/dxf_text_checks.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <span>

#include "exchange/detail/dxf_code_pairs.hpp"
#include "exchange/quoted_text.hpp"

namespace brennholt::exchange {
namespace {

constexpr std::array<std::string_view, 6> kStructuralNames{"BLOCK", "ENDBLK", "ENDSEC", "SECTION", "SEQEND", "VERTEX"};
constexpr std::array<std::string_view, 8> kSupportedTypes{"ARC",        "CIRCLE",   "ELLIPSE", "INSERT",
                                                           "LINE",       "LWPOLYLINE", "POLYLINE", "SPLINE"};

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::expected<void, std::string> check_dxf_bytes(std::string_view start, std::size_t size) {
  if (start.starts_with(kBinaryDxfSentinel)) return std::unexpected("Binary DXF is not supported; export ASCII DXF");
  if (size > kMaxDxfFileBytes) return std::unexpected("DXF file limit: 16 MB");
  return {};
}

std::expected<void, std::string> check_dxf_bytes(std::string_view bytes) { return check_dxf_bytes(bytes, bytes.size()); }

std::expected<DxfTextSummary, std::string> check_dxf_text(std::string_view text) {
  DxfTextSummary summary;
  std::set<std::string, std::less<>> unsupported;
  detail::DxfPairReader pairs(text);
  std::string_view section;
  bool naming_section = false;
  while (true) {
    auto pair = pairs.next();
    if (!pair) return std::unexpected(pair.error());
    if (!*pair) break;
    const auto& [code, value, line] = **pair;
    if (code == 9 && value == "$INSUNITS") summary.units_declared = true;
    if (code == 2 && naming_section) {
      section = value;
      naming_section = false;
    }
    if (code != 0) continue;
    if (value == "SECTION") {
      naming_section = true;
    } else if (value == "ENDSEC") {
      section = {};
    } else if (value == "EOF") {
      // Readers stop here; what follows the end marker (blank lines) is not paired.
      break;
    }
    if ((section == "BLOCKS" || section == "ENTITIES") && !is_one_of(value, kStructuralNames) &&
        !is_one_of(value, kSupportedTypes))
      unsupported.emplace(value);
  }
  if (!detail::trim_ascii(text).ends_with("EOF")) return std::unexpected("DXF is incomplete: EOF marker is missing");
  if (!unsupported.empty()) {
    std::string message = "Unsupported entity types: ";
    bool first = true;
    for (const std::string& name : unsupported) {
      if (!first) message += ", ";
      message += quoted_text(name);
      first = false;
    }
    message += ". Convert text to curves / remove annotations explicitly.";
    return std::unexpected(message);
  }
  return summary;
}

}  // namespace brennholt::exchange
