/*
 * Collects output in a fixed buffer and writes it to the descriptor when the buffer fills or the
 * stream is flushed, repeating after short or interrupted writes. The first other error is kept,
 * and from then on nothing more is written.
 */
#include "tivver/io/detail/fd_stream.hpp"

#include <cerrno>

#include <unistd.h>

namespace tivver::detail {

FdStreamBuf::FdStreamBuf(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

bool FdStreamBuf::flush_buffer() {
  const char* data = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (left > 0 && error_ == 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // Done after a failure as well: the unwritten bytes are dropped and the buffer is empty again.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!flush_buffer()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdStreamBuf::sync() { return flush_buffer() ? 0 : -1; }

}  // namespace tivver::detail
