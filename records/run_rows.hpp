#pragma once
// Run rows: a raster as, per pixel row, its inclusive column runs [start, end]. Read from
// a JSON list of rows, each a list of runs, each an array of exactly two int32.
//
// The runs of all rows lie in one array, with each row's end beside it: a raster of
// millions of mostly short rows then costs about as much memory as its JSON text, rather
// than one allocation per row.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "records/pair_kind.hpp"

namespace brennholt::models {

struct Run {
  std::int32_t start = 0;
  std::int32_t end = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

template <>
struct DefaultKindOf<Run> {
  using type = PairKind<Run, I32, &Run::start, &Run::end>;
};

class RunRows {
 public:
  RunRows() = default;
  RunRows(std::initializer_list<std::initializer_list<Run>> rows);

  std::size_t row_count() const { return row_ends_.size(); }
  bool empty() const { return row_ends_.empty(); }
  // Inline: raster scans and the pattern searches read rows in their innermost loops.
  std::span<const Run> row(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : row_ends_[index - 1];
    return {runs_.data() + begin, row_ends_[index] - begin};
  }
  // Every run, row after row.
  std::span<const Run> runs() const { return runs_; }

  void clear();
  // Appends a row; its runs are then added with add_run.
  void begin_row() { row_ends_.push_back(runs_.size()); }
  Run& add_run() {
    ++row_ends_.back();
    return runs_.emplace_back();
  }
  void add_row(std::span<const Run> runs);
  // Gives back memory that growth left unused.
  void shrink_to_fit();

  friend bool operator==(const RunRows&, const RunRows&) = default;

 private:
  std::vector<Run> runs_;
  std::vector<std::size_t> row_ends_;  // one past the last run of each row
};

// A list of rows, each a list of runs.
struct RunRowsKind {
  using value_type = RunRows;
  static std::string_view expected() { return kExpectSequence; }
  static bool scalar(RecordReader& reader, RunRows* target, JsonScalar& value);
  static bool begin_array(RecordReader& reader, RunRows* target);
  static bool begin_object(RecordReader& reader, RunRows* target);
  static void write(JsonWriter& writer, const RunRows& rows);
  static bool is_unset(const RunRows&) { return false; }
};

template <>
struct DefaultKindOf<RunRows> {
  using type = RunRowsKind;
};

}  // namespace brennholt::models
