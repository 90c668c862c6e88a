/*
 * Knows the add-in's files by name and content, and compares or deletes a folder on disk by that
 * knowledge. addon_payload builds the one list of names and bytes; addon_payload_state walks it to
 * compare contents, and remove_addon_payload walks it again to delete. The disk checks collect
 * errors in error codes, and a path that cannot be read counts as a mismatch or a refusal.
 */
#include "corel/installer/addon_payload.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "corel/installer/payload_files.hpp"
#include "platform/unicode_case.hpp"

namespace brennholt::corel {
namespace {

// These two tables must cover the names in addon_payload. A payload file missing here makes
// holds_only_payload reject the add-in's own folder, so it could no longer be removed.
constexpr std::array<std::string_view, 5> kIconNames{"add.bmp", "area.bmp", "count.bmp", "brennholt.bmp", "perimeter.bmp"};
constexpr std::array<std::string_view, 6> kFileNames{"AppUI.xslt", "UserUI.xslt", "CorelDrw.addon",
                                                     "version.txt", "BrennholtCorelToolbar.dll", "desktop-target.txt"};

// symlink_status looks at the entry itself, so a link has its own type and fails here even when it
// points to the right kind. A missing path fails too.
bool is_plain(const fs::path& path, fs::file_type type) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == type && !error;
}

bool holds_exactly(const fs::path& path, std::string_view bytes) {
  if (!is_plain(path, fs::file_type::regular)) return false;
  std::error_code error;
  if (fs::file_size(path, error) != bytes.size() || error) return false;
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened leaves content empty, which would equal empty bytes; the stream
  // test keeps that from passing as a match.
  return in.good() || in.eof() ? content == bytes : false;
}

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, const fs::path& name) {
  return std::ranges::find(names, name.string()) != names.end();
}

// Every entry of the folder is a payload file (or the icons folder of payload icons).
bool holds_only_payload(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    if (path.filename() == "icons") {
      if (!is_plain(path, fs::file_type::directory)) return false;
      std::error_code inner;
      for (fs::directory_iterator icon(path, inner), icons_end; icon != icons_end; icon.increment(inner)) {
        if (inner || !is_plain(icon->path(), fs::file_type::regular) || !one_of(kIconNames, icon->path().filename())) return false;
      }
      // A failed increment also ends the loop, so a listing that broke off is refused here instead
      // of passing as complete.
      if (inner) return false;
    } else if (!is_plain(path, fs::file_type::regular) || !one_of(kFileNames, path.filename())) {
      return false;
    }
  }
  return !error;
}

}  // namespace

// The entries are views: the text behind desktop_line must outlive the returned vector.
std::vector<PayloadEntry> addon_payload(ExeArch arch, std::string_view desktop_line) {
  using namespace payload;
  return {
      {"AppUI.xslt", app_ui()},
      {"UserUI.xslt", user_ui()},
      {"CorelDrw.addon", ""},
      {"version.txt", kAddinVersionLine},
      {"icons/add.bmp", icon_add()},
      {"icons/area.bmp", icon_area()},
      {"icons/count.bmp", icon_count()},
      {"icons/brennholt.bmp", icon_brennholt()},
      {"icons/perimeter.bmp", icon_perimeter()},
      {"BrennholtCorelToolbar.dll", arch == ExeArch::x64 ? library_x64() : library_x86()},
      {"desktop-target.txt", desktop_line},
  };
}

std::expected<std::string, std::string> desktop_target_line(const InstallerSystem& system) {
  if (system.identity.application_user_model_id)
    if (const auto aumid = system.identity.application_user_model_id()) return "aumid=" + *aumid;
  const auto exe = system.executable();
  if (!exe) return std::unexpected("Cannot read the program's path: " + exe.error());
  return "exe=" + platform::valid_utf8(exe->native());
}

bool addon_payload_state(const fs::path& folder, ExeArch arch, std::string_view desktop_line) {
  if (!is_plain(folder, fs::file_type::directory) || !is_plain(folder / "icons", fs::file_type::directory)) return false;
  return std::ranges::all_of(addon_payload(arch, desktop_line),
                             [&](const PayloadEntry& entry) { return holds_exactly(folder / entry.name, entry.bytes); });
}

bool remove_addon_payload(const fs::path& folder) {
  if (!is_plain(folder, fs::file_type::directory) || !holds_only_payload(folder)) return false;
  std::error_code ignored;
  // Only the names matter here, and they are the same for both bitnesses, so any arch and line
  // will do.
  for (const auto& entry : addon_payload(ExeArch::x64, "")) fs::remove(folder / entry.name, ignored);
  // remove deletes a directory only when it is empty, so the icons go first. Errors so far can be
  // ignored, because anything left behind makes the last remove fail.
  fs::remove(folder / "icons", ignored);
  std::error_code error;
  return fs::remove(folder, error) && !error;
}

}  // namespace brennholt::corel
