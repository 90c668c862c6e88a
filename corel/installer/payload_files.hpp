#pragma once
// The files the installer writes, linked into the program byte for byte from the source
// tree (see corel/CMakeLists.txt). A file this build does not have is a marked placeholder.

#include <string_view>

namespace brennholt::corel::payload {

inline constexpr std::string_view kPlaceholderMark = "BRENNHOLT PLACEHOLDER";

std::string_view app_ui();
std::string_view user_ui();
std::string_view icon_add();
std::string_view icon_area();
std::string_view icon_count();
std::string_view icon_brennholt();
std::string_view icon_perimeter();
std::string_view library_x64();
std::string_view library_x86();
std::string_view x3_module();
std::string_view x3_workspace();
std::string_view legacy_installer_script();

inline bool is_placeholder(std::string_view bytes) { return bytes.starts_with(kPlaceholderMark); }

// Whether this build carries a marked placeholder for either Windows build of the add-in
// library instead of the library itself.
inline bool addin_library_is_placeholder() {
  return is_placeholder(library_x64()) || is_placeholder(library_x86());
}

}  // namespace brennholt::corel::payload
