#pragma once
// Engine files and their integrity: an engine is opened once, its open descriptor is hashed
// and compared with the digest the program was built with, and that same descriptor is what
// starts, so the bytes that run are exactly the bytes that were checked.

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cpu_features.hpp"

namespace brennholt::engines {

// Where the engines are and what their files must hash to.
struct EngineFiles {
  std::vector<std::filesystem::path> folders;              // looked at in this order
  std::map<std::string, std::string, std::less<>> sha256;  // per engine name, 64 hex digits
};

// What the engine control takes from the installation; tests replace each part.
struct EngineSetup {
  EngineFiles files;
  platform::CpuFeatures cpu;
  std::filesystem::path temp_folder;  // run folders are made here
};

// An engine file open for reading, checked against its digest.
class VerifiedEngine {
 public:
  VerifiedEngine(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  ~VerifiedEngine();
  VerifiedEngine(VerifiedEngine&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  VerifiedEngine(const VerifiedEngine&) = delete;
  VerifiedEngine& operator=(const VerifiedEngine&) = delete;
  VerifiedEngine& operator=(VerifiedEngine&&) = delete;

  int descriptor() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_;
  std::filesystem::path path_;
};

// Opens `path` and compares the digest of what was opened with `expected_sha256`, ignoring
// ASCII case. Fails with the digest's "cannot open/read ... for integrity check: " texts or
// with `mismatch_text`.
std::expected<VerifiedEngine, std::string> open_verified_engine(const std::filesystem::path& path,
                                                                std::string_view expected_sha256,
                                                                std::string_view mismatch_text);

// The irregular-nesting engine build `name`: the first of the folders that holds a file of
// that name is taken, and only that one is checked.
std::expected<VerifiedEngine, std::string> verify_sidecar_integrity(const EngineFiles& files, std::string_view name);

// "x64 · V3=… AVX2=… FMA=… BMI1=… BMI2=… F16C=… LZCNT=… MOVBE=…"
std::string describe_cpu_profile(const platform::CpuFeatures& cpu);
// All seven features of the current processor level.
bool cpu_supports_modern_tivver(const platform::CpuFeatures& cpu);

}  // namespace brennholt::engines
