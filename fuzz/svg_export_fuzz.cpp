// The DXF export on any SVG: the first byte picks the version and the units, the rest is the
// SVG. Every input gives a DXF file or the export's error text, and every DXF file written
// reads back through our own DXF reader.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/dxf_export.hpp"
#include "exchange/dxf_reader.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  if (size == 0) return 0;
  constexpr std::string_view kVersions[] = {"R13", "R2000", "R2018"};
  const std::string_view version = kVersions[data[0] % 3];
  const std::string_view units = (data[0] / 3) % 2 == 0 ? "mm" : "in";
  auto dxf = brennholt::exchange::svg_to_dxf_export(as_text(data + 1, size - 1), version, units);
  if (!dxf) {
    check(!dxf.error().empty(), "a refused drawing says why");
    return 0;
  }
  auto drawing = brennholt::exchange::read_dxf_drawing(*dxf);
  check(drawing.has_value(), "the DXF written reads back", drawing ? "" : drawing.error());
  return 0;
}
