#pragma once
// Installing the macro project into CorelDRAW X3: only CorelDRAW itself can put a module
// into its macro project, so the program writes the module, the workspace file and the
// installer script into a private work folder beside the executable and runs the script
// with the system's 32-bit script host; the script leaves a receipt when it succeeded.

#include <vector>

#include "corel/installer/install_state.hpp"
#include "corel/installer/install_target.hpp"
#include "corel/installer/installer_system.hpp"

namespace brennholt::corel {

inline constexpr const char* kLegacyScriptName = "Install_Brennholt_Legacy.vbs";
inline constexpr const char* kLegacyModuleName = "Brennholt_X3_0_9_6.bas";
inline constexpr const char* kLegacyWorkspaceName = "Brennholt_X3_Toolbar.xslt";
inline constexpr const char* kLegacyReceiptName = "installed.ini";
inline constexpr const char* kLegacyLogName = "legacy_install_v13.log";
inline constexpr int kLegacyScriptFoundRunning = 20;
// A project file this small is an empty project.
inline constexpr std::uintmax_t kEmptyProjectBytes = 16;

// The target is safe and its project file is a plain file of more than 16 bytes.
bool gms_project_present(const InstallTarget& target);

// The install lock is held and the target was found safe and not running just before.
InstallState install_legacy_gms(const InstallTarget& target, const std::vector<fs::path>& roots,
                                const InstallerSystem& system);

}  // namespace brennholt::corel
