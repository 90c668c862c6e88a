// The neon profile library file on any bytes, read by a GET as the command runs it: the
// profiles, written as the answer's text, or the library's error text.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "neon/profile_library.hpp"
#include "platform/tests/test_folder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brennholt::fuzz;
  static const brennholt::testing::TestFolder folder;
  const std::filesystem::path file = folder.path() / brennholt::neon::kProfileLibraryFile;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  brennholt::models::LibraryRequest request;
  request.method = "GET";
  auto answer = brennholt::neon::run_neon_profile_library(file, request);
  if (!answer) {
    check(!answer.error().empty(), "a refused library says why");
    return 0;
  }
  check(answer->contains("profiles"), "the answer holds the profiles");
  const std::string text = answer->dump();
  check(!text.empty(), "the answer is written");
  return 0;
}
