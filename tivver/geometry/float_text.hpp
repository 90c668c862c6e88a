#pragma once
// Texts of single-precision numbers inside error messages: the shortest decimal that reads
// back to the same float, never with an exponent.

#include <string>

namespace tivver::geometry {

// Plain form: a whole value has no fractional part ("10", "0.5", "-0").
std::string float_text(float value);

// Debug form: like the plain form, but always with a fractional part ("1.0", "0.5").
std::string float_debug_text(float value);

}  // namespace tivver::geometry
