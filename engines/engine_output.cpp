#include "engines/engine_output.hpp"

namespace brennholt::engines {

void OutputTail::append(std::string_view bytes) {
  if (bytes.size() >= limit_) {
    buffer_.assign(bytes.substr(bytes.size() - limit_));
    start_ = 0;
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() - start_ > limit_) start_ = buffer_.size() - limit_;
  // The dropped head is erased once it is as large as what is kept.
  if (start_ >= limit_) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

std::string_view OutputTail::bytes() const { return std::string_view(buffer_).substr(start_); }

}  // namespace brennholt::engines
