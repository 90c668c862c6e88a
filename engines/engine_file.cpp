/*
 * Finds an engine file by name, opens it and hands it out only when its SHA-256 equals the
 * expected one. The name lookup picks the digest and the first folder with a match, then passes
 * both to the opening step, which hashes through the descriptor it keeps. The returned object owns
 * that descriptor. The processor checks at the end stand apart and only read feature flags.
 */
#include "engines/engine_file.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_digest.hpp"

namespace brennholt::engines {
namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// A moved-from engine holds -1, so the descriptor is closed once, by the last owner.
VerifiedEngine::~VerifiedEngine() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<VerifiedEngine, std::string> open_verified_engine(const std::filesystem::path& path,
                                                                std::string_view expected_sha256,
                                                                std::string_view mismatch_text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot open " + path.string() + " for integrity check: " + system_text(errno));
  // Takes ownership before the checks, so each early return below closes the descriptor.
  VerifiedEngine engine(fd, path);
  struct stat info {};
  // Opening a directory for reading succeeds on POSIX systems, so the file type has to be checked
  // separately.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return std::unexpected("cannot read " + path.string() + " for integrity check: " + system_text(EISDIR));
  auto digest = platform::sha256_descriptor(fd, path);
  if (!digest) return std::unexpected(digest.error());
  // An empty or shortened expected digest is refused here and never counts as "nothing to check".
  if (expected_sha256.size() != 64 || !equal_ignoring_case(*digest, expected_sha256))
    return std::unexpected(std::string(mismatch_text));
  return engine;
}

std::expected<VerifiedEngine, std::string> verify_sidecar_integrity(const EngineFiles& files, std::string_view name) {
  const auto row = files.sha256.find(name);
  if (row == files.sha256.end())
    return std::unexpected("unknown Tivver sidecar for integrity check: " + std::string(name));
  for (const auto& folder : files.folders) {
    const auto candidate = folder / name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) != 0) continue;
    // Returns even on failure: a bad file in an earlier folder is not passed over for a good one
    // in a later folder.
    return open_verified_engine(candidate, row->second, "INTEGRITY CHECK FAILED");
  }
  return std::unexpected("Tivver integrity check: " + std::string(name) + " not found");
}

std::string describe_cpu_profile(const platform::CpuFeatures& cpu) {
  return "x64 \u00b7 V3=" + flag(cpu_supports_modern_tivver(cpu)) + " AVX2=" + flag(cpu.avx2) +
         " FMA=" + flag(cpu.fma) + " BMI1=" + flag(cpu.bmi1) + " BMI2=" + flag(cpu.bmi2) + " F16C=" + flag(cpu.f16c) +
         " LZCNT=" + flag(cpu.lzcnt) + " MOVBE=" + flag(cpu.movbe);
}

bool cpu_supports_modern_tivver(const platform::CpuFeatures& cpu) {
  return cpu.avx2 && cpu.fma && cpu.bmi1 && cpu.bmi2 && cpu.f16c && cpu.lzcnt && cpu.movbe;
}

}  // namespace brennholt::engines
