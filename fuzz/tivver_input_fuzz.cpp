// The engine's input document on any bytes, as the engine reads it: an output document (its
// solution a warm start) or else a plain instance, then the import of the instance with the
// engine's default settings, then the import of the warm start. Each step gives a value or
// its error text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "tivver/io/import_instance.hpp"
#include "tivver/io/instance_json.hpp"
#include "tivver/io/tests/io_fixtures.hpp"
#include "tivver/io/warm_start.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  const std::string_view text = as_text(data, size);
  std::optional<tivver::ExtSPSolution> warm_start;
  std::expected<tivver::ExtSPInstance, std::string> document;
  if (auto output = tivver::read_ext_output(text)) {
    document = std::move(output->instance);
    warm_start = std::move(output->solution);
  } else {
    document = tivver::read_ext_instance(text);
  }
  if (!document) {
    check(!document.error().empty(), "a refused document says why");
    return 0;
  }
  static const tivver::ImportSettings settings = tivver::testing::default_import_settings();
  auto instance = tivver::import_instance(*document, settings);
  if (!instance) {
    check(!instance.error().empty(), "a refused instance says why");
    return 0;
  }
  if (warm_start) {
    auto imported = tivver::import_warm_start(*instance, *warm_start);
    check(imported || !imported.error().empty(), "a refused warm start says why");
  }
  return 0;
}
