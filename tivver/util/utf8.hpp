#pragma once

#include <cstdint>
#include <string_view>

namespace tivver {

// Checks UTF-8 one byte at a time, so that text of any length can be checked without
// keeping it (overlong forms, surrogates and code points above U+10FFFF are invalid).
class Utf8Validator {
 public:
  // False once the bytes so far cannot start valid UTF-8; stays false.
  bool feed(std::uint8_t byte);
  // True when everything fed is valid and no sequence is left open.
  bool complete() const { return valid_ && pending_ == 0; }
  bool valid() const { return valid_; }

 private:
  bool valid_ = true;
  int pending_ = 0;            // continuation bytes still expected
  std::uint8_t lower_ = 0x80;  // allowed range of the next continuation byte
  std::uint8_t upper_ = 0xBF;
};

bool is_valid_utf8(std::string_view text);

}  // namespace tivver
