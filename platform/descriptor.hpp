#pragma once
// An open file descriptor, closed when its owner goes, and the listing of an open folder.

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace brennholt::platform {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The entry names of an open folder, without "." and "..". The descriptor stays open.
std::optional<std::vector<std::string>> entry_names(int folder);

}  // namespace brennholt::platform
