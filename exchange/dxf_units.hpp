#pragma once
// The drawing units of an import: the user's choice when given, else the file's $INSUNITS when
// the file declares it and it is one we scale exactly; otherwise coordinates are taken as
// millimetres and the result says the units are not confirmed.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace brennholt::exchange {

struct DxfUnits {
  double mm_per_unit = 1;
  std::string label;  // "mm", "cm", "inch", "m" or "not specified"
  bool confirmed = false;
};

// `choice`: "auto" (or empty), "mm", "cm" or "inch", compared exactly.
std::expected<DxfUnits, std::string> resolve_dxf_units(std::string_view choice, bool units_declared,
                                                       std::int32_t insunits);

}  // namespace brennholt::exchange
