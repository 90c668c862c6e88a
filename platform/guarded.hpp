#pragma once
// A value that is only reached under its own lock.

#include <mutex>
#include <utility>

namespace brennholt::platform {

template <class T>
class Guarded {
 public:
  class Access {
   public:
    Access(std::mutex& lock, T& value) : guard_(lock), value_(value) {}
    T& operator*() { return value_; }
    T* operator->() { return &value_; }

   private:
    std::unique_lock<std::mutex> guard_;
    T& value_;
  };

  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  Access lock() { return Access(lock_, value_); }

 private:
  std::mutex lock_;
  T value_{};
};

}  // namespace brennholt::platform
