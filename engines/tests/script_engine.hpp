#pragma once
// Small shell-script engines for tests: written into a test folder, executable, with the
// digest a build would carry for them.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_digest.hpp"

namespace brennholt::engines::testing {

// Writes "#!/bin/sh\n" + body to `path`, mode 0755, and answers its SHA-256 digest.
inline std::string write_script_engine(const std::filesystem::path& path, const std::string& body) {
  std::filesystem::remove(path);
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  return *platform::sha256_file(path);
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace brennholt::engines::testing
