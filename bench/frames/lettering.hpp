#pragma once
// The letters H, O, L and T of the lettering drawing "BRENNHOLT" (the browser tests'
// fixture) as frame letters: their outlines, read from the drawing, and stroke centrelines
// written by hand from the stroke walls.

#include <string>
#include <vector>

#include "records/frame_records.hpp"

namespace brennholt::bench {

struct FrameLetter {
  std::string name;
  models::Polylines polys;  // outline first, then counters
  models::frame_rails::Box box;
  std::vector<models::frame_rails::Line> lines;
};

std::vector<FrameLetter> lettering_letters();

}  // namespace brennholt::bench
