/*
 * Turns a JSON value into text by walking it recursively and appending to one string. The two
 * public writers differ in the indent they start with, 0 or 2, which write_value hands down
 * together with the depth. Integers are printed from their own 64-bit form, while floating-point
 * numbers go through page_number_text, which lays out the shortest digits as JavaScript prints
 * numbers.
 */
#include "corel/bridge_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "records/json_writer.hpp"

namespace brennholt::corel {
namespace {

void write_value(std::string& out, const nlohmann::ordered_json& value, int indent, int depth);

// An indent of 0 adds nothing, which keeps the compact form on one line; indent 2 at depth 2 gives
// a line break and four blanks.
void new_line(std::string& out, int indent, int depth) {
  if (indent <= 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(indent * depth), ' ');
}

void write_number(std::string& out, const nlohmann::ordered_json& value) {
  char buffer[32];
  // Unsigned must be asked first: is_number_integer() is true for unsigned values too, and those
  // above the signed 64-bit maximum would come out wrong.
  if (value.is_number_unsigned()) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::uint64_t>()).ptr;
    out.append(buffer, end);
  } else if (value.is_number_integer()) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.get<std::int64_t>()).ptr;
    out.append(buffer, end);
  } else {
    const double number = value.get<double>();
    // JSON has no infinity or NaN, and page_number_text needs a finite number: the others print
    // without the exponent it looks for.
    out += std::isfinite(number) ? page_number_text(number) : "null";
  }
}

void write_value(std::string& out, const nlohmann::ordered_json& value, int indent, int depth) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        new_line(out, indent, depth + 1);
        models::append_json_string(out, key);
        out += indent > 0 ? ": " : ":";
        write_value(out, member, indent, depth + 1);
      }
      new_line(out, indent, depth);
      out += '}';
      return;
    }
    case nlohmann::ordered_json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        new_line(out, indent, depth + 1);
        write_value(out, element, indent, depth + 1);
      }
      new_line(out, indent, depth);
      out += ']';
      return;
    }
    case nlohmann::ordered_json::value_t::string:
      models::append_json_string(out, value.get_ref<const std::string&>());
      return;
    case nlohmann::ordered_json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float:
      write_number(out, value);
      return;
    default:
      out += "null";
      return;
  }
}

}  // namespace

std::string page_number_text(double value) {
  // Catches -0.0 as well, which compares equal to 0 and so loses its sign.
  if (value == 0) return "0";
  if (value < 0) return "-" + page_number_text(-value);
  // The shortest digits that read back to the value, as d.ddde±x.
  char buffer[40];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  std::string digits(1, text[0]);
  if (e > 1) digits.append(text.substr(2, e - 2));
  // k counts the digits and n places the decimal point: 1500 has digits 15, k = 2, n = 4 and gets
  // two zeros; 123.45 has digits 12345, k = 5, n = 3 and is split after the third.
  const int k = static_cast<int>(digits.size());
  const int n = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;  // value = 0.digits × 10^n
  if (k <= n && n <= 21) return digits + std::string(static_cast<std::size_t>(n - k), '0');
  if (0 < n && n <= 21) return digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
  // 0.05 has digit 5 and n = -1, so one zero follows the point. 1e-7 has n = -6 and takes the
  // exponent form below, as 1e21 does with n = 22.
  if (-6 < n && n <= 0) return "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  const std::string exponent = (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  if (k == 1) return digits + exponent;
  return digits.substr(0, 1) + "." + digits.substr(1) + exponent;
}

std::string compact_page_json(const nlohmann::ordered_json& value) {
  std::string out;
  write_value(out, value, 0, 0);
  return out;
}

std::string indented_page_json(const nlohmann::ordered_json& value) {
  std::string out;
  write_value(out, value, 2, 0);
  return out;
}

}  // namespace brennholt::corel
