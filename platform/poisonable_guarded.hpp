#pragma once
// A value reached only under its own poisonable lock: once a holder has left by an
// exception, every later lock() answers nothing and the caller reports the poisoning.

#include <optional>
#include <utility>

#include "platform/poisonable_mutex.hpp"

namespace brennholt::platform {

template <class T>
class PoisonableGuarded {
 public:
  class Access {
   public:
    Access(PoisonableMutex::Guard guard, T& value) : guard_(std::move(guard)), value_(value) {}
    T& operator*() { return value_; }
    T* operator->() { return &value_; }

   private:
    PoisonableMutex::Guard guard_;
    T& value_;
  };

  // The value under its lock, or nothing when the lock is poisoned.
  std::optional<Access> lock() {
    auto guard = mutex_.lock();
    if (!guard) return std::nullopt;
    return std::optional<Access>(std::in_place, std::move(*guard), value_);
  }

  PoisonableMutex& mutex() { return mutex_; }

 private:
  PoisonableMutex mutex_;
  T value_{};
};

}  // namespace brennholt::platform
