#include "corel/toolbar_helper_mode.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "corel/installer/install_run.hpp"

namespace brennholt::corel {

std::optional<std::uint32_t> toolbar_helper_exit_code(std::span<const std::string> args, const InstallerSystem& system) {
  if (args.empty() || args.front() != kInstallToolbarSwitch) return std::nullopt;
  const auto ids = args.subspan(1);
  if (!valid_toolbar_target_ids(ids) || !system.elevated()) return kHelperRefused;
  return install_toolbar_files(ids, system);
}

void run_toolbar_helper_mode(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const auto code = toolbar_helper_exit_code(args, system_installer());
  if (!code) return;
  // A process exit status keeps only eight bits here, so the whole packed code is also
  // written on standard output.
  std::printf("%#010x\n", *code);
  std::fflush(stdout);
  std::exit(static_cast<int>(*code & 0xFF));
}

}  // namespace brennholt::corel
