/*
 * Draws bytes from the kernel and spells them as hexadecimal, and compares two strings by
 * gathering all their differences before answering.
 */
#include "platform/secure_random.hpp"

#include <cerrno>
#include <stdexcept>
#include <vector>

#include <sys/random.h>

namespace brennholt::platform {

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  for (std::size_t done = 0; done < bytes;) {
    // The kernel may hand over fewer bytes than asked, so the loop goes on from `done`.
    const ssize_t n = getrandom(raw.data() + done, bytes - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes available");
    }
    done += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes * 2);
  for (unsigned char b : raw) {
    // High half first: 0xAF becomes "af".
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

bool equal_in_constant_time(const std::string& a, const std::string& b) {
  // Different lengths answer at once; the full pass is for equal lengths.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace brennholt::platform
