#pragma once

#include "tivver/io/ext_instance.hpp"
#include "tivver/io/ext_solution.hpp"

#include <expected>
#include <ostream>
#include <string>
#include <string_view>

// Reading and writing the engine's instance and solution documents. The readers are strict
// about what records define (duplicates, missing fields, number kinds, trailing text) and
// skip keys they do not define; errors end with the position in the text.
namespace tivver {

std::expected<ExtSPOutput, std::string> read_ext_output(std::string_view text);
std::expected<ExtSPInstance, std::string> read_ext_instance(std::string_view text);

// Pretty layout with two-blank indentation, keys in record order, absent optionals as null,
// numbers in their shortest round-trip form, and no line feed after the closing brace.
void write_ext_output(const ExtSPOutput& output, std::ostream& out);
std::string write_ext_output(const ExtSPOutput& output);

}  // namespace tivver
