// The DXF import on any bytes, as the page sends them (base64, units "auto"): the preview with
// its audit, which is well-formed XML, or the import's error text.

#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "exchange/base64.hpp"
#include "exchange/dxf_import.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  brennholt::models::ImportRequest request;
  request.bytes_base64 = brennholt::exchange::encode_base64(as_text(data, size));
  auto preview = brennholt::exchange::dxf_to_svg_preview(request);
  if (!preview) {
    check(!preview.error().empty(), "a refused drawing says why");
    return 0;
  }
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(preview->svg.data(), preview->svg.size());
  check(static_cast<bool>(parsed), "the preview is well-formed XML", preview->svg);
  return 0;
}
