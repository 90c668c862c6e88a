#pragma once

#include <cstddef>
#include <string>

namespace brennholt::platform {

// `bytes` random bytes from the kernel, as lower-case hexadecimal. Throws if none can be had.
std::string random_hex(std::size_t bytes);

// Compares without an early exit, so the time taken says nothing about where texts differ.
bool equal_in_constant_time(const std::string& a, const std::string& b);

}  // namespace brennholt::platform
