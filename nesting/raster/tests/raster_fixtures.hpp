#pragma once
// Small rasters drawn as text for the tests: '#' is material, anything else empty.

#include <string>
#include <vector>

#include "records/run_rows.hpp"

namespace brennholt::raster::testing {

inline models::RunRows rows_of(const std::vector<std::string>& picture) {
  models::RunRows rows;
  for (const std::string& line : picture) {
    rows.begin_row();
    for (std::size_t x = 0; x < line.size();) {
      if (line[x] != '#') {
        ++x;
        continue;
      }
      const std::size_t start = x;
      while (x < line.size() && line[x] == '#') ++x;
      models::Run& run = rows.add_run();
      run.start = static_cast<std::int32_t>(start);
      run.end = static_cast<std::int32_t>(x - 1);
    }
  }
  return rows;
}

inline std::vector<std::string> picture_of(const models::RunRows& rows, std::size_t width) {
  std::vector<std::string> picture;
  for (std::size_t y = 0; y < rows.row_count(); ++y) {
    std::string line(width, '.');
    for (const models::Run& run : rows.row(y))
      for (std::int32_t x = run.start; x <= run.end; ++x)
        if (x >= 0 && static_cast<std::size_t>(x) < width) line[static_cast<std::size_t>(x)] = '#';
    picture.push_back(line);
  }
  return picture;
}

// True when every row's runs are sorted and separated by at least one empty pixel.
inline bool normal_form(const models::RunRows& rows) {
  for (std::size_t y = 0; y < rows.row_count(); ++y) {
    const auto row = rows.row(y);
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i].end < row[i].start) return false;
      if (i > 0 && row[i].start <= row[i - 1].end + 1) return false;
    }
  }
  return true;
}

// h empty rows.
inline models::RunRows empty_rows(std::size_t h) {
  models::RunRows rows;
  for (std::size_t y = 0; y < h; ++y) rows.begin_row();
  return rows;
}

}  // namespace brennholt::raster::testing
