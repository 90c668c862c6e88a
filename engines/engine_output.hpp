#pragma once
// What an engine writes, as the program keeps it: at most a fixed amount in memory (the tail,
// which holds the end of a run and its failure), turned into text with every invalid UTF-8
// sequence replaced by U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

#include "records/utf8.hpp"

namespace brennholt::engines {

inline constexpr std::size_t kMaxKeptEngineOutput = std::size_t{64} << 20;

// Keeps the last `limit` bytes appended to it.
class OutputTail {
 public:
  explicit OutputTail(std::size_t limit = kMaxKeptEngineOutput) : limit_(limit) {}

  void append(std::string_view bytes);
  std::string_view bytes() const;

 private:
  std::size_t limit_;
  std::string buffer_;
  std::size_t start_ = 0;  // the kept bytes begin here; dropped bytes are erased in bulk
};

// The engines' output is checked and decoded by the shared UTF-8 rules.
using models::decode_utf8_lossy;
using models::is_valid_utf8;

}  // namespace brennholt::engines
