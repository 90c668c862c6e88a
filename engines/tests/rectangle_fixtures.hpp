#pragma once
// Rectangle jobs for tests: parts given by their outer contour in millimetres (upm 1,
// identity matrices), with that contour as their one source contour.

#include <vector>

#include "engines/rectangle_job_records.hpp"

namespace brennholt::engines::rectangle::testing {

inline constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

inline std::vector<Point> box(double x, double y, double w, double h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

inline Part part_of(std::size_t index, std::vector<Point> outer) {
  Part part;
  part.index = index;
  part.source_indices = {index};
  part.outer = outer;
  part.matrix = kIdentity;
  part.contours = {Contour{std::move(outer), kIdentity, false}};
  return part;
}

inline Job job_of(std::vector<Part> parts, double sheet_w = 3000, double sheet_h = 1500) {
  Job job;
  job.parts = std::move(parts);
  job.upm = 1;
  job.sheet_w = sheet_w;
  job.sheet_h = sheet_h;
  job.allowed_angles = {0};
  return job;
}

// `count` parts of w × h millimetres.
inline Job boxes(std::size_t count, double w, double h) {
  std::vector<Part> parts;
  for (std::size_t i = 0; i < count; ++i) parts.push_back(part_of(i, box(0, 0, w, h)));
  return job_of(std::move(parts));
}

}  // namespace brennholt::engines::rectangle::testing
