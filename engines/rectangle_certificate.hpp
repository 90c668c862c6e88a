#pragma once
// Reading the rectangle engine's certificate without trusting it: every row is checked
// against the job, every placed item is given back to a concrete part, each part must lie
// inside the working sheet and keep the gap to every other part of its sheet. The answer
// places each part by a matrix that the workbench applies to the untouched source geometry.

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engines/rectangle_job_records.hpp"
#include "engines/rectangle_validation.hpp"

namespace brennholt::engines::rectangle {

inline constexpr std::size_t kMaxCertificateBytes = std::size_t{64} << 20;

// The positions of the columns the reader uses, found by name in the header line.
struct CertificateColumns {
  std::size_t type = 0, id = 0, copies = 0, bin = 0, x = 0, y = 0, lx = 0, ly = 0;
  std::size_t count = 0;  // fields of the header
};

std::expected<CertificateColumns, std::string> parse_certificate_header(std::string_view line);
// The fields of one line, split at every comma (no quoting, no trimming).
std::vector<std::string_view> parse_certificate_row(std::string_view line);

// The transform that carries the part's source geometry (drawing units) onto the sheet
// (drawing units, origin at the sheet's top-left corner) for a placement at (x, y)
// hundredths of a millimetre on the working sheet, turned by `turn` degrees.
std::array<double, 6> certificate_item_placement(const Shape& shape, int turn, double upm, double margin,
                                                 std::int64_t x, std::int64_t y);

// The solve answer (sheets, unplaced, solver) for the engine's parsed answer.
std::expected<nlohmann::json, std::string> read_rectangle_certificate(const Job& job, const Prepared& prepared,
                                                                      std::string_view objective,
                                                                      const nlohmann::json& answer,
                                                                      const std::atomic<bool>& cancel);

}  // namespace brennholt::engines::rectangle
