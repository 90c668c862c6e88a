#pragma once
// The records of a rectangle job as the workbench sends them with `native_rectangle`. All
// strict: every key is required (but a part's `bounds`), and an undeclared key anywhere
// fails the whole request. A matrix is six numbers a..f in the SVG convention:
// (x, y) maps to (a·x + c·y + e, b·x + d·y + f).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "records/points.hpp"
#include "records/record_layout.hpp"
#include "records/tagged_record.hpp"

namespace brennholt::engines::rectangle {

using Point = models::StrictPoint;
using Matrix = std::array<double, 6>;

struct Contour {
  std::vector<Point> points;  // local units of the contour's node
  Matrix matrix{};            // that node's transform into drawing units
  bool hole = false;
};
const models::RecordLayout& record_layout(std::type_identity<Contour>);

struct Part {
  std::size_t index = 0;  // must equal the part's position
  std::string source_id;
  std::string copy_index;
  std::string group_id;
  std::vector<std::size_t> source_indices;
  std::vector<Point> outer;  // the outer contour, local units of its node
  Matrix matrix{};           // the outer contour's node into drawing units
  std::vector<Contour> contours;
  std::optional<std::array<double, 4>> bounds;  // x, y, width, height in drawing units
};
const models::RecordLayout& record_layout(std::type_identity<Part>);

struct Job {
  std::vector<Part> parts;
  double upm = 0;  // drawing units per millimetre
  double sheet_w = 0;
  double sheet_h = 0;
  double margin = 0;
  double gap = 0;
  std::vector<double> allowed_angles;  // degrees
  bool continuous = false;             // any orientation allowed
};
const models::RecordLayout& record_layout(std::type_identity<Job>);

struct Prepare {
  Job job;
};
const models::RecordLayout& record_layout(std::type_identity<Prepare>);

struct Solve {
  Job job;
  double seconds = 0;
  std::string objective;
};
const models::RecordLayout& record_layout(std::type_identity<Solve>);

// Tagged by its key `action`: "prepare" or "solve".
struct Request {
  std::variant<Prepare, Solve> variant;
};
const models::TaggedLayout& tagged_layout(std::type_identity<Request>);

}  // namespace brennholt::engines::rectangle
