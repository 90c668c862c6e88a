#pragma once
// Checking a rectangle job and describing what each part reserves on the sheet: the
// rectangle of its outer contour (or of its bounds), the quarter turns it may take, their
// sizes in hundredths of a millimetre, and its material area. Prepare answers exactly this;
// a solve starts from it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engines/rectangle_job_records.hpp"

namespace brennholt::engines::rectangle {

inline constexpr std::size_t kMaxParts = 10'000;
inline constexpr std::size_t kMaxContourPoints = 100'000;
inline constexpr std::size_t kMaxTotalPoints = 20'000'000;
inline constexpr std::size_t kMaxSourceIndices = 10'000;
inline constexpr std::size_t kMaxContours = 10'000;
inline constexpr std::size_t kMaxAllowedAngles = 3'600;
inline constexpr std::size_t kMaxIdBytes = 4'096;
inline constexpr double kMaxUpm = 1e9;
inline constexpr double kMaxSheetLength = 1e6;          // mm, also margin and gap
inline constexpr double kMaxCoordinate = 1e9;           // drawing units and millimetres
inline constexpr std::int64_t kMaxUnits = 100'000'000;  // hundredths of a millimetre
inline constexpr double kSideTolerance = 0.002;         // mm
inline constexpr double kAngleTolerance = 0.001;        // degrees

// The rectangle a part reserves, in millimetres of the drawing scaled by 1/upm: (c, s) is
// the unit direction of its reference side, x and y the least coordinates along (c, s) and
// along (−s, c), w and h the extents along them.
struct Shape {
  double c = 1, s = 0, x = 0, y = 0, w = 0, h = 0;
  double angle = 0;  // degrees: the negated direction angle of (c, s)
};

struct Turn {
  int turn = 0;         // 0, 90, 180 or 270
  double absolute = 0;  // the resulting orientation, degrees in [0, 360)
};

struct Variant {
  int variant_index = 0;
  int angle = 0;  // 0 for the first variant, 90 for the second
  std::int64_t w = 0, h = 0;
};

struct Item {
  std::size_t item_index = 0;
  double area = 0;  // mm²
  std::vector<Variant> variants;
};

// Sizes in hundredths of a millimetre.
struct PackingRequest {
  std::int64_t gw = 0, gh = 0, gap_px = 0;
  std::vector<Item> items;
};

struct Entry {
  std::size_t index = 0;
  std::string instance_id;
  std::vector<std::size_t> source_indices;
  Shape shape;
  std::vector<Turn> turns;
};

struct Prepared {
  PackingRequest request;
  std::vector<Entry> registry;
};

nlohmann::json to_json(const PackingRequest& request);
nlohmann::json to_json(const Item& item);
nlohmann::json to_json(const Prepared& prepared);

// The part's reserved rectangle from its outer contour: "Outer contour is not rectangular",
// "Invalid rectangle input" or "stopped".
std::expected<Shape, std::string> reserved_rectangle(const Part& part, double upm, const std::atomic<bool>& cancel);

// The turns a part may take: one (fixed) or two a quarter turn apart (rotatable).
std::vector<Turn> rectangle_orientation_check(double angle, const std::vector<double>& allowed_angles, bool continuous);

std::expected<Prepared, std::string> validate_rectangle_job(const Job& job, const std::atomic<bool>& cancel);

}  // namespace brennholt::engines::rectangle
