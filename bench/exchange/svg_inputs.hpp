#pragma once
// Production SVGs for the export benchmarks, shaped as the workbench writes them: sheets with
// a CUT group of compound letter paths.

#include <string>

namespace brennholt::bench {

// 2,000 letters (an outline with a counter, quadratic curves) on 10 sheets, about 2 MB.
std::string production_letters_svg();

// 100,000 small curved paths on 10 sheets, just under 32 MiB.
std::string production_paths_svg();

}  // namespace brennholt::bench
