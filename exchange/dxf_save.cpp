#include "exchange/dxf_save.hpp"

namespace brennholt::exchange {

std::expected<SaveResult, std::string> save_dxf_file(std::string_view dxf, const std::string& suggested_name,
                                                     const platform::SaveFile& save) {
  const SaveTarget target{{std::string(kDxfDialogTitle), suggested_name, {{"DXF", "dxf"}}}, "", "Cannot save DXF: "};
  return save_export(dxf, target, save);
}

}  // namespace brennholt::exchange
