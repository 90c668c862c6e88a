/*
 * Turns the CSV certificate in a packing engine's answer into sheets with placed parts, and
 * accepts it only if its geometry holds up against the original request. The text is split into
 * lines, the header fixes the column positions, and the rows are sorted into bins and items before
 * any part is assigned. Each bin copy then draws concrete parts from the queues of a freshly
 * rebuilt engine request, with bounds, size, identity and gap checked on the way. Totals are
 * compared with the engine's own statistics last, once all sheets exist. A broken rule fails the
 * whole answer; no partial result is returned.
 */
#include "engines/rectangle_certificate.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "engines/rectangle_request.hpp"

namespace brennholt::engines::rectangle {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

std::unexpected<std::string> fail(const char* text) { return std::unexpected(std::string(text)); }

// The type is a view into the certificate text, so a row must not outlive the answer it was read
// from.
struct CertificateRow {
  std::string_view type;
  std::int64_t id = 0, copies = 0, bin = 0, x = 0, y = 0, lx = 0, ly = 0;
};

// Digits with an optional leading sign, within 64 bits.
std::optional<std::int64_t> parse_integer(std::string_view text) {
  // std::from_chars accepts a minus but no plus sign, so a leading plus is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text == "-") return std::nullopt;
  if (text.front() == '-' && (text.size() < 2 || text[1] < '0' || text[1] > '9')) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole field: "12.0" and "12 " are refused, as is a value beyond 64
  // bits.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Position and size on the finished sheet, without the gap and with y counted from the top; part
// and variant index into the request's items and their variants.
struct Placement {
  std::size_t part = 0;
  std::size_t variant = 0;
  std::int64_t x = 0, y = 0, w = 0, h = 0;
};

// The two rectangles, each grown by the gap to the right and downwards, overlap.
bool breaks_gap(const Placement& a, const Placement& b, std::int64_t gap) {
  // Touching at exactly the gap is allowed because the comparisons are strict. With a at x 0,
  // width 100 and gap 5, a neighbour at x 105 passes, while one at 104 fails if the two also come
  // too close vertically.
  return b.x < a.x + a.w + gap && b.y < a.y + a.h + gap && a.x < b.x + b.w + gap && a.y < b.y + b.h + gap;
}

// The member `key` of `object`, or null when `object` is no object or lacks it.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return nullptr;
  return &object.at(key);
}

// The statistic `key` of the engine's answer agrees with `count`, or is absent.
bool statistic_agrees(const nlohmann::json& answer, const char* key, std::size_t count) {
  const nlohmann::json* output = member(answer, "output");
  const nlohmann::json* solution = output ? member(*output, "Solution") : nullptr;
  const nlohmann::json* value = solution ? member(*solution, key) : nullptr;
  if (!value) return true;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>() == count;
  // Checks the sign before the unsigned read, since a negative count would otherwise wrap to a
  // huge value. A present value that is no integer, such as 3.0 or a string, counts as
  // disagreement.
  if (value->is_number_integer()) return value->get<std::int64_t>() >= 0 && value->get<std::uint64_t>() == count;
  return false;
}

}  // namespace

// Splits at every comma without any quoting rule and keeps empty fields: "a,,b" gives three
// fields, and an empty line gives one empty field. The views point into the given line.
std::vector<std::string_view> parse_certificate_row(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

// Columns are found by exact name, so their order is free and extra ones are tolerated; if a name
// occurs twice, the first one counts. The total count is kept because each later row must have the
// same number of fields.
std::expected<CertificateColumns, std::string> parse_certificate_header(std::string_view line) {
  const auto fields = parse_certificate_row(line);
  const auto column = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto found = std::find(fields.begin(), fields.end(), name);
    if (found == fields.end()) return std::nullopt;
    return static_cast<std::size_t>(found - fields.begin());
  };
  CertificateColumns columns;
  columns.count = fields.size();
  std::size_t* targets[] = {&columns.id, &columns.copies, &columns.bin, &columns.x,
                            &columns.y,  &columns.lx,     &columns.ly};
  const std::string_view names[] = {"ID", "COPIES", "BIN", "X", "Y", "LX", "LY"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const auto found = column(names[i]);
    if (!found) return fail("Invalid CSV header");
    *targets[i] = *found;
  }
  const auto type = column("TYPE");
  if (!type) return fail("Invalid CSV TYPE");
  columns.type = *type;
  return columns;
}

// Builds the six numbers a, b, c, d, e, f in SVG matrix order. The linear part applies the turn
// after the shape's own c and s terms; with c = 1 and s = 0 it is the plain turn. The offset moves
// the turned box to its place on the sheet.
std::array<double, 6> certificate_item_placement(const Shape& shape, int turn, double upm, double margin,
                                                 std::int64_t x, std::int64_t y) {
  const double theta = turn * kRadiansPerDegree;
  const double C = std::cos(theta), S = std::sin(theta);
  const double c = shape.c, s = shape.s;
  const double a = c * C + s * S, b = c * S - s * C, c2 = s * C - c * S, d = c * C + s * S;
  double mx = 0, my = 0;
  bool first = true;
  // Turning can push corners below zero, so the smallest corner is found and subtracted later. A
  // box 10 wide and 4 high turned by 90 degrees spans about -4 to 0 in x, so mx is about -4 and
  // the box is shifted right by 4.
  for (const auto& [u, v] : {std::pair{0.0, 0.0}, {shape.w, 0.0}, {0.0, shape.h}, {shape.w, shape.h}}) {
    const double rx = u * C - v * S, ry = u * S + v * C;
    mx = first ? rx : std::min(mx, rx);
    my = first ? ry : std::min(my, ry);
    first = false;
  }
  // Sheet positions are whole hundredths of the unit used by the margin: x = 250 adds 2.5 before
  // the scaling by upm.
  const double e = upm * (margin + static_cast<double>(x) * 0.01 - mx - (shape.x * C - shape.y * S));
  const double f = upm * (margin + static_cast<double>(y) * 0.01 - my - (shape.x * S + shape.y * C));
  return {a, b, c2, d, e, f};
}

// The prepared job and objective must be the ones the engine was given, because item ids in the
// certificate are positions in the groups rebuilt from them. Setting cancel makes the next check
// return "stopped".
std::expected<nlohmann::json, std::string> read_rectangle_certificate(const Job& job, const Prepared& prepared,
                                                                      std::string_view objective,
                                                                      const nlohmann::json& answer,
                                                                      const std::atomic<bool>& cancel) {
  auto engine_request = write_rectangle_request(prepared, objective);
  if (!engine_request) return std::unexpected(engine_request.error());
  const PackingRequest& request = prepared.request;
  const std::int64_t gw = request.gw, gh = request.gh, gap = request.gap_px;
  const std::size_t part_count = request.items.size();

  const auto certificate_value = answer.is_object() ? answer.find("certificate") : answer.end();
  if (!answer.is_object() || certificate_value == answer.end() || !certificate_value->is_string())
    return fail("Missing native rectangle certificate");
  const std::string& certificate = certificate_value->get_ref<const std::string&>();
  if (certificate.size() > kMaxCertificateBytes) return fail("Certificate limit");

  std::vector<std::string_view> lines;
  // A final newline adds no empty line, but a blank line in the middle is kept and later fails the
  // field count.
  for (std::size_t start = 0; start < certificate.size();) {
    const std::size_t end = certificate.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(std::string_view(certificate).substr(start));
      break;
    }
    lines.push_back(std::string_view(certificate).substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty()) return fail("Missing CSV header");
  auto columns = parse_certificate_header(lines.front());
  if (!columns) return std::unexpected(columns.error());

  std::vector<CertificateRow> bins;
  std::set<std::int64_t> bin_numbers;
  std::map<std::int64_t, std::vector<CertificateRow>> items_of_bin;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (cancel.load()) return fail("stopped");
    const auto fields = parse_certificate_row(lines[i]);
    // This check also makes the lookups by column position below stay within the row.
    if (fields.size() != columns->count) return fail("Invalid CSV row");
    CertificateRow row{fields[columns->type]};
    std::int64_t* targets[] = {&row.id, &row.copies, &row.bin, &row.x, &row.y, &row.lx, &row.ly};
    const std::size_t positions[] = {columns->id, columns->copies, columns->bin, columns->x,
                                     columns->y,  columns->lx,     columns->ly};
    for (std::size_t k = 0; k < std::size(positions); ++k) {
      const auto value = parse_integer(fields[positions[k]]);
      if (!value) return fail("Noninteger CSV value");
      *targets[k] = *value;
    }
    if (row.type == "BIN") {
      // The engine packs parts enlarged by one gap, so its bin is enlarged by one gap too: a sheet
      // 1000 wide with gap 5 must appear as 1005. A bin number may occur once, and more copies
      // than there are parts are refused.
      if (row.id != 0 || row.copies < 1 || static_cast<std::uint64_t>(row.copies) > part_count || row.lx != gw + gap ||
          row.ly != gh + gap || !bin_numbers.insert(row.bin).second)
        return fail("Invalid certificate bin");
      bins.push_back(row);
    } else if (row.type == "ITEM") {
      // Items may come before their bin's row, so whether the bin exists is checked only after all
      // rows are read.
      items_of_bin[row.bin].push_back(row);
    } else {
      return fail("Unknown CSV record");
    }
  }
  for (const auto& [bin, rows] : items_of_bin)
    if (!bin_numbers.contains(bin)) return fail("Unknown certificate bin");

  // A reference, not a copy: the queues are emptied as parts are placed, across all bins and
  // copies.
  std::vector<RectangleItemGroup>& groups = engine_request->groups;
  std::vector<bool> placed_before(part_count, false);
  nlohmann::json sheets = nlohmann::json::array();
  std::size_t placed_parts = 0;
  for (const CertificateRow& bin : bins) {
    const auto rows = items_of_bin.find(bin.bin);
    if (rows == items_of_bin.end()) continue;  // every copy of an empty bin stays empty
    for (std::int64_t copy = 0; copy < bin.copies; ++copy) {
      if (cancel.load()) return fail("stopped");
      std::vector<Placement> placements;
      {
        for (const CertificateRow& item : rows->second) {
          if (cancel.load()) return fail("stopped");
          // The engine writes its bin's copies in every item row: a repeated sheet pattern
          // is walked once per copy, one part per row and walk.
          if (item.id < 0 || item.copies != bin.copies) return fail("Invalid certificate item");
          // An id without parts left means the engine placed more copies than were asked for. A
          // group of three parts used by one row in a bin with two copies gives up two parts and
          // leaves one.
          if (static_cast<std::uint64_t>(item.id) >= groups.size() ||
              groups[static_cast<std::size_t>(item.id)].parts.empty())
            return fail("Excess certificate copies");
          auto& queue = groups[static_cast<std::size_t>(item.id)].parts;
          const std::size_t part = queue.front();
          queue.pop_front();

          const Item& part_item = request.items[part];
          std::optional<std::size_t> variant;
          // The first variant whose size plus gap equals the row's size wins, so for equal sizes
          // the earlier one is used. No match means the engine altered the rectangle.
          for (std::size_t v = 0; v < part_item.variants.size() && !variant; ++v)
            if (item.lx == part_item.variants[v].w + gap && item.ly == part_item.variants[v].h + gap) variant = v;
          if (!variant) return fail("Native solver changed rectangle geometry");
          const std::int64_t w = part_item.variants[*variant].w, h = part_item.variants[*variant].h;

          std::int64_t y = 0, right = 0, bottom = 0;
          // Flips y, which the engine counts from the bottom. With gh 500, gap 5, LY 105 and Y 0,
          // y becomes 400, and a part 100 high ends at 500, the lower edge. The overflow checks
          // keep extreme certificate values from slipping past the bounds test.
          const bool overflow = __builtin_sub_overflow(gh + gap - item.ly, item.y, &y) ||
                                __builtin_add_overflow(item.x, w, &right) || __builtin_add_overflow(y, h, &bottom);
          if (overflow || item.x < 0 || y < 0 || right > gw || bottom > gh || placed_before[part])
            return fail("Invalid native rectangle bounds or identity");
          const Placement placement{part, *variant, item.x, y, w, h};
          // Compares with each part already on this sheet copy, so the work grows with the square
          // of the parts per sheet.
          for (const Placement& earlier : placements)
            if (breaks_gap(earlier, placement, gap)) return fail("Native rectangle gap violation");
          placed_before[part] = true;
          placements.push_back(placement);
        }
      }
      if (placements.empty()) continue;

      // Each sheet numbers its items from 0, and the index map leads back to the request: parts 4
      // and 7 become items 0 and 1 with the map [4, 7].
      nlohmann::json placed = nlohmann::json::array(), sheet_items = nlohmann::json::array(),
                     index_map = nlohmann::json::array();
      std::int64_t used_w = 0;
      double placed_area = 0;
      for (std::size_t position = 0; position < placements.size(); ++position) {
        const Placement& p = placements[position];
        const Item& part_item = request.items[p.part];
        const Entry& entry = prepared.registry[p.part];
        const Variant& variant = part_item.variants[p.variant];
        placed.push_back({{"itemIndex", position},
                          {"variantIndex", variant.variant_index},
                          {"x", p.x},
                          {"y", p.y},
                          {"w", p.w},
                          {"h", p.h},
                          {"angle", variant.angle},
                          {"area", part_item.area},
                          {"instanceId", entry.instance_id},
                          {"sourceIndices", entry.source_indices},
                          {"matrix", certificate_item_placement(entry.shape, entry.turns[p.variant].turn, job.upm,
                                                                job.margin, p.x, p.y)}});
        Item on_sheet = part_item;
        on_sheet.item_index = position;
        sheet_items.push_back(to_json(on_sheet));
        index_map.push_back(p.part);
        // The used width is the right edge of the part that reaches furthest, not a sum of widths.
        used_w = std::max(used_w, p.x + p.w);
        placed_area += part_item.area;
      }
      placed_parts += placements.size();
      nlohmann::json sheet_request = to_json(request);
      sheet_request["items"] = std::move(sheet_items);
      // Runs count from 1 over all sheets, and each copy of a repeated bin gets its own number.
      const std::size_t run = sheets.size() + 1;
      sheets.push_back({{"request", std::move(sheet_request)},
                        {"plan",
                         {{"placed", std::move(placed)},
                          {"usedW", used_w},
                          {"tests", 0},
                          {"run", run},
                          {"kind", "packing-rectangle"},
                          {"complete", true},
                          {"frontier", 0},
                          {"placedArea", placed_area},
                          {"placedCount", placements.size()}}},
                        {"itemIndexMap", std::move(index_map)}});
    }
  }

  nlohmann::json unplaced = nlohmann::json::array();
  // Parts left over are reported, not treated as an error.
  for (std::size_t part = 0; part < part_count; ++part)
    if (!placed_before[part]) unplaced.push_back(part);

  // Each bin copy counts as one sheet and bins without items count as none, so the engine's number
  // of bins must follow the same count.
  if (!statistic_agrees(answer, "NumberOfItems", placed_parts) ||
      !statistic_agrees(answer, "NumberOfBins", sheets.size()))
    return fail("Native statistics do not match certificate");

  const auto output = answer.find("output");
  return nlohmann::json{{"sheets", std::move(sheets)},
                        {"unplaced", std::move(unplaced)},
                        {"solver",
                         {{"engine", "PackingEngine Native C++"},
                          {"problemType", "rectangle"},
                          {"objective", engine_request->instance["objective"]},
                          {"instance", engine_request->instance},
                          {"output", output == answer.end() ? nlohmann::json(nullptr) : *output},
                          {"certificate", certificate},
                          {"stopped", false}}}};
}

}  // namespace brennholt::engines::rectangle
