#pragma once
// The application's one shared native state: what the engine control keeps between commands.
// Created empty at start-up; each table sits behind its own lock.

#include "engines/tivver_registry.hpp"

namespace brennholt::app {

struct NativeState {
  engines::TivverRegistry tivver;  // irregular-nesting processes, live watchers, batches, run counter
};

}  // namespace brennholt::app
