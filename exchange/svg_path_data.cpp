/*
 * Splits SVG path data into commands, one per call, so that the caller can apply each before
 * asking for the next. A command letter is read or inferred from the previous command, and it
 * decides how many numbers follow; the resolved letter is then kept for the next call.
 */
#include "exchange/svg_path_data.hpp"

#include <cctype>

namespace brennholt::exchange {
namespace {

using Refusal = std::unexpected<std::string>;

// Zero is a valid count (Z), so -1 marks a character that is no command; next() relies on this to
// tell letters from numbers.
int value_count(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'C':
      return 6;
    case 'S':
    case 'Q':
      return 4;
    case 'A':
      return 7;
    case 'Z':
      return 0;
    default:
      return -1;
  }
}

bool starts_number(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

}  // namespace

std::expected<SvgPathCommand, std::string> SvgPathReader::next() {
  SvgPathCommand command;
  const char c = scan_.peek();
  if (value_count(c) >= 0) {
    command.letter = c;
    scan_.advance();
    scan_.skip_spaces();
  } else if (starts_number(c) && previous_ != '\0' && previous_ != 'Z' && previous_ != 'z') {
    // Another set of numbers repeats the command; after a move they draw lines.
    command.letter = previous_ == 'M' ? 'L' : previous_ == 'm' ? 'l' : previous_;
  } else {
    return Refusal("unexpected \"" + std::string(1, c) + "\" " + scan_.where());
  }
  if (previous_ == '\0' && command.letter != 'M' && command.letter != 'm')
    return Refusal("path data must begin with a move command");
  const int count = value_count(command.letter);
  const bool arc = command.letter == 'A' || command.letter == 'a';
  for (int i = 0; i < count; ++i) {
    if (i > 0) scan_.skip_separator();
    // In "A5 5 0 0110 0" the flags are 0 and 1 and the next number is 10; read as an ordinary
    // number, "0110" would swallow all three.
    if (arc && (i == 3 || i == 4)) {
      auto flag = scan_.flag();
      if (!flag) return Refusal("expected an arc flag 0 or 1 " + scan_.where());
      command.values[static_cast<std::size_t>(i)] = *flag ? 1 : 0;
      continue;
    }
    auto value = scan_.number();
    if (!value) return Refusal("expected a number " + scan_.where());
    command.values[static_cast<std::size_t>(i)] = *value;
  }
  // Keeping the resolved letter makes "M0 0 5 0 9 0" yield M, L, L.
  previous_ = command.letter;
  scan_.skip_separator();
  return command;
}

}  // namespace brennholt::exchange
