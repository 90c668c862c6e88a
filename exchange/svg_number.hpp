#pragma once
// Numbers in SVG text: the shortest decimal that reads back to the same double, never with an
// exponent, no ".0" on whole values, a minus on every negative value (negative zero too).

#include <string>

namespace brennholt::exchange {

void append_plain_number(std::string& out, double value);
std::string plain_number(double value);

}  // namespace brennholt::exchange
