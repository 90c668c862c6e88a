#pragma once
// The optimiser's log writes losses and rates in a short human form: scaled by powers of
// 1000 with a suffix, so that a loss of 1234567 reads "1.235 M".

#include <string>

namespace tivver::optimizer {

// Three decimals below 1000; above, the value divided by the largest power of 1000 that
// keeps it at 1 or more, with " K", " M", " B", " T", " P", " E", " Z" or " Y". Values beyond
// the last suffix keep "Y"; "NaN", "inf" and "-inf" are written as such.
std::string human_number(double value);

}  // namespace tivver::optimizer
