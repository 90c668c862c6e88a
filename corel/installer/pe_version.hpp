#pragma once
// Our own reader of the two facts the installer needs from a Windows executable: its
// machine (x86 or x64, from the PE header) and the major part of its file version (from
// the fixed block of its version resource).

#include <cstdint>
#include <filesystem>
#include <optional>

namespace brennholt::corel {

enum class ExeArch : std::uint8_t { x86 = 0, x64 = 1 };

struct ExeVersionFacts {
  ExeArch arch = ExeArch::x86;
  std::uint32_t major = 0;
};

// A version resource larger than this is refused.
inline constexpr std::uint32_t kMaxVersionResourceBytes = 1'000'000;

// The facts, or nothing when the file is no executable of either machine or carries no
// readable version resource.
std::optional<ExeVersionFacts> read_exe_version(const std::filesystem::path& exe);

}  // namespace brennholt::corel
