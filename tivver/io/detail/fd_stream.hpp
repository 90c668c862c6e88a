#pragma once
// An output stream over a file descriptor that remembers the system's error of the first
// failed write, so a writer can report why a file could not be written.

#include <array>
#include <ostream>
#include <streambuf>

namespace tivver::detail {

class FdStreamBuf : public std::streambuf {
 public:
  explicit FdStreamBuf(int fd);

  // The errno of the first failed write, 0 while all writes succeeded.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool flush_buffer();

  int fd_;
  int error_ = 0;
  std::array<char, 1 << 16> buffer_{};
};

}  // namespace tivver::detail
