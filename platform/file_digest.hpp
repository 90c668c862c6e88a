#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace brennholt::platform {

// The SHA-256 digest of bytes in memory as 64 lower-case hexadecimal digits.
std::string sha256_bytes(std::string_view bytes);

// The same digest of a file's whole contents.
// Fails with "cannot open <path> for integrity check: <error>" or the same with "cannot read".
std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path);

// The same digest of a file already open (read from its start), so that what is checked is
// exactly what is used afterwards.
std::expected<std::string, std::string> sha256_descriptor(int fd, const std::filesystem::path& path);

}  // namespace brennholt::platform
