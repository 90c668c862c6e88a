/*
 * Declares the plain data a decoded request is held in, with a layout function after each struct
 * and nested records placed before the ones that contain them. Member initialisers give a fresh
 * record defined values, but they do not make a key optional: that is settled by the layouts in
 * prefill_records.cpp. Integer types differ between namespaces for members of the same name, so
 * check signedness and width before moving a value from one command's record to another.
 */
#pragma once
// Records of the PRE-FILL commands and the host occupancy measure. Positions and sizes are
// whole pixels of the PRE-FILL raster. All strict except `prefill::Component`, which skips
// keys it does not declare. None is written back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "records/record_layout.hpp"
#include "records/run_rows.hpp"
#include "records/tagged_record.hpp"

namespace brennholt::models::prefill {

// One rotation: the angle in degrees with its cosine and sine.
struct Angle {
  double angle = 0;
  double c = 0;
  double s = 0;
};
const RecordLayout& record_layout(std::type_identity<Angle>);

// The bounding data of one connected component of a mask.
struct Component {
  std::size_t area = 0;
  // Unsigned, like the other bounds: stepping one pixel below 0 wraps to the largest std::size_t,
  // so test for 0 before subtracting.
  std::size_t min_x = 0;
  std::size_t min_y = 0;
  std::size_t max_x = 0;
  std::size_t max_y = 0;
  // Read from its own key and not derived from the bounds, so code that alters min_x or max_x has
  // to update w too, and likewise h for the y bounds.
  std::size_t w = 0;
  std::size_t h = 0;
};
const RecordLayout& record_layout(std::type_identity<Component>);

}  // namespace brennholt::models::prefill

namespace brennholt::models::prefill_engine {

// One part of the sheet with its cluster membership.
struct Part {
  std::uint64_t index = 0;
  // The optional keeps parent 0 apart from no parent; test has_value() and not the number.
  std::optional<std::uint64_t> parent;  // unset: a root
  std::uint64_t rev = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  double area = 0;
  std::uint64_t count = 0;
  std::uint64_t pad = 0;
  // In PartMasks, which uses the same names, dw × dh is the raster of the dilated and hole runs,
  // while w × h is that of the undilated runs. Pairing runs with the wrong width would misplace
  // their pixels.
  std::uint64_t dw = 0;
  std::uint64_t dh = 0;
  RunRows runs;
  RunRows dilated_runs;
  RunRows hole_runs;
  std::uint64_t hole_pixels = 0;
};
const RecordLayout& record_layout(std::type_identity<Part>);

struct Request {
  std::vector<Part> parts;
  std::vector<prefill::Angle> angles;
  double res_mm = 0;
  bool fast_mode = false;  // required
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::prefill_engine

namespace brennholt::models::prefill_scan {

struct Rejected {
  // Valid values lie below variants.size(): with two variants these are 0 and 1.
  std::size_t vi = 0;  // index into `variants`
  std::int64_t x = 0;
  std::int64_t y = 0;
};
const RecordLayout& record_layout(std::type_identity<Rejected>);

struct Part {
  // Signed, so a part may start left of or above the origin, while its size below is unsigned.
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::size_t w = 0;
  std::size_t h = 0;
  RunRows runs;
};
const RecordLayout& record_layout(std::type_identity<Part>);

struct Window {
  std::int64_t min_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_x = 0;
  std::int64_t max_y = 0;
};
const RecordLayout& record_layout(std::type_identity<Window>);

struct Variant {
  std::vector<Part> parts;
  std::vector<Window> windows;
};
const RecordLayout& record_layout(std::type_identity<Variant>);

struct Request {
  bool first_fit = false;
  std::size_t start_cursor = 0;
  std::size_t test_offset = 0;
  // Empty when the request sets no budget; check it before use, since 0 is a value of its own.
  std::optional<double> budget_ms;
  std::size_t w = 0;
  std::size_t h = 0;
  std::int64_t hx0 = 0;
  std::int64_t hy0 = 0;
  std::int64_t step = 0;
  RunRows blocked;
  std::vector<Rejected> rejected;
  std::vector<Variant> variants;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::prefill_scan

namespace brennholt::models::prefill_nearmiss {

struct Entry {
  std::uint64_t host_index = 0;
  std::uint64_t root_index = 0;
  std::uint64_t root_rev = 0;
  double base_angle = 0;
  std::size_t min_x = 0;
  std::size_t min_y = 0;
  std::size_t max_x = 0;
  std::size_t max_y = 0;
  double score = 0;
  double overflow = 0;
};
const RecordLayout& record_layout(std::type_identity<Entry>);

struct Request {
  std::vector<Entry> entries;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::prefill_nearmiss

namespace brennholt::models::prefill_windows {

struct Variant {
  double w = 0;
  double h = 0;
  double angle = 0;
};
const RecordLayout& record_layout(std::type_identity<Variant>);

struct Request {
  // A double here but a whole std::int64_t in prefill_scan::Request, so a value such as 12.5 must
  // be rounded deliberately before it is handed on.
  double hx0 = 0;
  double hy0 = 0;
  std::size_t dw = 0;
  std::size_t dh = 0;
  std::size_t hole_pixels = 0;
  std::uint64_t host_index = 0;
  std::uint64_t root_index = 0;
  std::uint64_t root_rev = 0;
  double res_mm = 0;
  // Fractional here and in prefill_pairs, but an unsigned integer in prefill_plan::Candidate.
  double material_px = 0;
  std::size_t cluster_len = 0;
  std::vector<prefill::Component> components;
  std::vector<Variant> variants;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::prefill_windows

namespace brennholt::models::prefill_pairs {

struct Candidate {
  // Must be below hosts.size(). Removing or reordering hosts means renumbering the candidates as
  // well.
  std::size_t host = 0;  // index into `hosts`
  std::string key;
  double w = 0;
  double h = 0;
  double area = 0;
  double material_px = 0;
  double score = 0;
  std::vector<prefill::Angle> angles;
};
const RecordLayout& record_layout(std::type_identity<Candidate>);

struct Host {
  std::size_t hole_pixels = 0;
  double area = 0;
  std::vector<prefill::Component> components;
};
const RecordLayout& record_layout(std::type_identity<Host>);

struct Request {
  bool near_miss = false;
  std::size_t max_pairs = 0;
  std::vector<std::string> tried;
  std::vector<prefill::Angle> angles;
  std::vector<Host> hosts;
  std::vector<Candidate> candidates;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::prefill_pairs

namespace brennholt::models::prefill_plan {

struct Host {
  std::uint64_t hole_pixels = 0;
  double area = 0;
};
const RecordLayout& record_layout(std::type_identity<Host>);

struct Candidate {
  double area = 0;
  double w = 0;
  std::uint64_t material_px = 0;
};
const RecordLayout& record_layout(std::type_identity<Candidate>);

// mode "hosts"
struct Hosts {
  std::vector<Host> records;
};
const RecordLayout& record_layout(std::type_identity<Hosts>);

// mode "candidates"
struct Candidates {
  std::vector<Candidate> records;
  // Together with hole_pixels this holds a single host's figures for the whole list, the same two
  // values that Hosts mode carries per record.
  double host_area = 0;
  std::uint64_t hole_pixels = 0;
  bool fast_mode = false;
};
const RecordLayout& record_layout(std::type_identity<Candidates>);

// Tagged by its key `mode`.
struct Request {
  // A default-constructed Request holds an empty Hosts, the first alternative, so an unread
  // request looks like mode "hosts" with no records. The order of alternatives must follow the tag
  // names given in tagged_layout.
  std::variant<Hosts, Candidates> variant;
};
const TaggedLayout& tagged_layout(std::type_identity<Request>);

}  // namespace brennholt::models::prefill_plan

namespace brennholt::models::host_occupancy {

struct Placement {
  // Signed next to the unsigned w and h. Comparing them directly converts a negative x to a huge
  // value, so with x at -1 and w at 5 the test x < w is false; convert w to a signed type first.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::size_t w = 0;
  std::size_t h = 0;
  RunRows source;
};
const RecordLayout& record_layout(std::type_identity<Placement>);

struct Request {
  std::size_t w = 0;
  std::size_t h = 0;
  std::vector<Placement> placements;
};
const RecordLayout& record_layout(std::type_identity<Request>);

}  // namespace brennholt::models::host_occupancy
