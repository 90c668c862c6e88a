#include "exchange/svg_number.hpp"

#include <charconv>

namespace brennholt::exchange {

void append_plain_number(std::string& out, double value) {
  // Fixed notation of the smallest and largest doubles needs a few hundred characters.
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.append(buffer, error == std::errc{} ? end : buffer);
}

std::string plain_number(double value) {
  std::string out;
  append_plain_number(out, value);
  return out;
}

}  // namespace brennholt::exchange
