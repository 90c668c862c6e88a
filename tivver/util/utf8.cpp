/*
 * Checks each byte against a count of open continuation bytes and the range allowed for the next
 * one, without decoding the code point.
 */
#include "tivver/util/utf8.hpp"

namespace tivver {

bool Utf8Validator::feed(std::uint8_t byte) {
  if (!valid_) return false;
  if (pending_ > 0) {
    if (byte < lower_ || byte > upper_) return valid_ = false;
    --pending_;
    // A lead byte narrows at most one bound and only for the byte right after it, so both go back
    // to the full range here; the next lead byte relies on that.
    lower_ = 0x80;
    upper_ = 0xBF;
    return true;
  }
  if (byte < 0x80) return true;
  // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
  if (byte >= 0xC2 && byte <= 0xDF) {
    pending_ = 1;
  } else if (byte == 0xE0) {
    pending_ = 2;
    lower_ = 0xA0;
  } else if (byte == 0xED) {
    pending_ = 2;
    upper_ = 0x9F;
  } else if (byte >= 0xE1 && byte <= 0xEF) {
    pending_ = 2;
  } else if (byte == 0xF0) {
    pending_ = 3;
    lower_ = 0x90;
  } else if (byte >= 0xF1 && byte <= 0xF3) {
    pending_ = 3;
  } else if (byte == 0xF4) {
    pending_ = 3;
    upper_ = 0x8F;
  } else {
    return valid_ = false;
  }
  return true;
}

bool is_valid_utf8(std::string_view text) {
  Utf8Validator validator;
  for (char c : text) {
    if (!validator.feed(static_cast<std::uint8_t>(c))) return false;
  }
  return validator.complete();
}

}  // namespace tivver
