#include "corel/toolbar_helper_mode.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/elevation.hpp"

namespace brennholt::corel {
namespace {

constexpr std::uint32_t kStateNotFound = 1;

bool is_target_id(std::string_view id) {
  return id.size() == kToolbarTargetIdLength &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

bool valid_toolbar_target_ids(std::span<const std::string> ids) {
  if (ids.empty() || ids.size() > kMaxToolbarTargets) return false;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!is_target_id(ids[i])) return false;
    if (std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i), ids[i]) != ids.begin() + static_cast<std::ptrdiff_t>(i))
      return false;
  }
  return true;
}

std::uint32_t install_toolbar_files(std::span<const std::string> ids) {
  // No CorelDRAW installation can be discovered on this system, so every target is
  // reported as not found and nothing is written.
  std::uint32_t code = kPackedCodeMarker;
  for (std::size_t i = 0; i < ids.size(); ++i) code += kStateNotFound << (4 * i);
  return code;
}

std::optional<std::uint32_t> toolbar_helper_exit_code(std::span<const std::string> args, bool elevated) {
  if (args.empty() || args.front() != kInstallToolbarSwitch) return std::nullopt;
  const auto ids = args.subspan(1);
  if (!valid_toolbar_target_ids(ids) || !elevated) return kHelperRefused;
  return install_toolbar_files(ids);
}

void run_toolbar_helper_mode(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const auto code = toolbar_helper_exit_code(args, platform::is_process_elevated());
  if (!code) return;
  // A process exit status keeps only eight bits here, so the whole packed code is also
  // written on standard output for the program that started this one.
  std::printf("%#010x\n", *code);
  std::fflush(stdout);
  std::exit(static_cast<int>(*code & 0xFF));
}

}  // namespace brennholt::corel
