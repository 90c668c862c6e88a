#include "exchange/dxf_units.hpp"

namespace brennholt::exchange {

std::expected<DxfUnits, std::string> resolve_dxf_units(std::string_view choice, bool units_declared,
                                                       std::int32_t insunits) {
  if (choice == "mm") return DxfUnits{1, "mm", true};
  if (choice == "cm") return DxfUnits{10, "cm", true};
  if (choice == "inch") return DxfUnits{25.4, "inch", true};
  if (choice != "auto" && !choice.empty()) return std::unexpected("Unsupported unit choice");
  if (units_declared) {
    switch (insunits) {
      case 1:
        return DxfUnits{25.4, "inch", true};
      case 4:
        return DxfUnits{1, "mm", true};
      case 5:
        return DxfUnits{10, "cm", true};
      case 6:
        return DxfUnits{1000, "m", true};
      default:
        break;
    }
  }
  return DxfUnits{1, "not specified", false};
}

}  // namespace brennholt::exchange
