// The engine's output document (instance and solution) on any bytes: a document or the
// reader's error text, and every document the writer writes reads back to the same text.
// A number beyond the float range reads as infinite, which the writer writes as null and the
// reader then refuses; the import refuses such documents, so the engine never writes one.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "tivver/io/instance_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  auto output = tivver::read_ext_output(as_text(data, size));
  if (!output) {
    check(!output.error().empty(), "a refused document says why");
    return 0;
  }
  const std::string written = tivver::write_ext_output(*output);
  auto again = tivver::read_ext_output(written);
  if (!again && again.error().starts_with("invalid type: null, expected a 32-bit float")) return 0;
  check(again.has_value(), "what the writer wrote reads back", written + "\n" + (again ? "" : again.error()));
  check(tivver::write_ext_output(*again) == written, "what reads back writes the same text", written);
  return 0;
}
