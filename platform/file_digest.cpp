/*
 * Hashes memory or files with OpenSSL's SHA-256 and returns the digest as hex text. `sha256_file`
 * opens the path, passes the descriptor to `sha256_descriptor` and closes it whatever the result.
 * `sha256_descriptor` leaves its descriptor open for the caller and uses the path only in error
 * texts.
 */
#include "platform/file_digest.hpp"

#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace brennholt::platform {
namespace {

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string hex_text(const unsigned char* digest, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so byte 0xA7 becomes "a7".
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 15]);
  }
  return hex;
}

}  // namespace

std::string sha256_bytes(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hex_text(digest, length);
}

std::expected<std::string, std::string> sha256_descriptor(int fd, const std::filesystem::path& path) {
  const auto fail = [&](int error) {
    return std::unexpected("cannot read " + path.string() + " for integrity check: " + system_text(error));
  };
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
    // Freeing a null context is allowed, so one branch serves both failures; either is reported as
    // out of memory.
    EVP_MD_CTX_free(context);
    return fail(ENOMEM);
  }
  std::vector<unsigned char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    // Reading at an explicit offset ignores and preserves the descriptor's own position, so the
    // digest starts at byte 0 and the caller's later reads are undisturbed.
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before the context is freed, since that call may change `errno`.
      const int error = errno;
      EVP_MD_CTX_free(context);
      return fail(error);
    }
    // Zero means end of file; a short read merely advances the offset by what arrived.
    if (n == 0) break;
    EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(n));
    offset += n;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  return hex_text(digest, length);
}

std::expected<std::string, std::string> sha256_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot open " + path.string() + " for integrity check: " + system_text(errno));
  auto digest = sha256_descriptor(fd, path);
  ::close(fd);
  return digest;
}

}  // namespace brennholt::platform
