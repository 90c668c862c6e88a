// The rectangle engine's request on any bytes, read as the engine reads it: the JSON document,
// its time limit and its instance, built and checked. Every input gives an instance or a
// refusal of the kind the engine turns into its error answer; the optimiser is not run.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "rectangle/program/sidecar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  try {
    const auto request = packing::rectangle::read_rectangle_request(std::string(as_text(data, size)));
    check(request.seconds >= packing::rectangle::kMinTimeLimitSeconds, "an accepted time limit lies in bounds");
  } catch (const std::exception& refusal) {
    check(*refusal.what() != '\0', "a refusal says why");
  }
  return 0;
}
