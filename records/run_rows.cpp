/*
 * Streams a nested JSON list straight into the flat arrays of RunRows and writes it back.
 * RunRowsKind::begin_array pushes the frame for the list, which pushes a second frame for each
 * row, which hands each inner array to RunKind. Both frames share one RunRows as target, so rows
 * can only be filled in order, the last one growing.
 */
#include "records/run_rows.hpp"

namespace brennholt::models {
namespace {

using RunKind = DefaultKind<Run>;
using detail::Frame;
using detail::FrameOps;

// The cast relies on both frames being pushed with a RunRows pointer as their target.
RunRows& rows_of(const Frame& frame) { return *static_cast<RunRows*>(frame.target); }

// Inside one row: each value is a run.
const FrameOps kRowFrame{
    .scalar = [](RecordReader& reader, Frame&, JsonScalar& value) {
      return reader.reject(invalid_type(describe_found(value), RunKind::expected()));
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      // The pointer leads into the run array, which the next add_run may reallocate. It lasts long
      // enough because a run's array closes before the next one opens.
      return RunKind::begin_array(reader, &rows_of(frame).add_run());
    },
    .begin_object = [](RecordReader& reader, Frame&) {
      return reader.reject(invalid_type(kFoundMap, RunKind::expected()));
    },
    .key = nullptr,
    .end = [](RecordReader&, Frame&) { return true; },
    .catch_failure = nullptr,
};

// Inside the list of rows: each value is a row.
const FrameOps kRowsFrame{
    .scalar = [](RecordReader& reader, Frame&, JsonScalar& value) {
      return reader.reject(invalid_type(describe_found(value), kExpectSequence));
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      // Must precede any add_run, which raises the last row end. [[[2,5],[8,9]],[],[[0,3]]] gives
      // row ends 2, 2, 3, so the empty row keeps its place.
      rows_of(frame).begin_row();
      reader.push(kRowFrame, frame.target, nullptr);
      return true;
    },
    .begin_object = [](RecordReader& reader, Frame&) {
      return reader.reject(invalid_type(kFoundMap, kExpectSequence));
    },
    .key = nullptr,
    .end = [](RecordReader&, Frame& frame) {
      // Trimming waits for the whole list, so the copy happens at most once per array.
      rows_of(frame).shrink_to_fit();
      return true;
    },
    .catch_failure = nullptr,
};

}  // namespace

RunRows::RunRows(std::initializer_list<std::initializer_list<Run>> rows) {
  for (const auto& row : rows) add_row(row);
}

void RunRows::clear() {
  runs_.clear();
  row_ends_.clear();
}

// The span must not point into this object's own runs, since the insert may move them.
void RunRows::add_row(std::span<const Run> runs) {
  runs_.insert(runs_.end(), runs.begin(), runs.end());
  row_ends_.push_back(runs_.size());
}

// With 800 runs, a capacity of 1000 is trimmed and one of 900 is kept. Spans from row() or runs()
// may dangle afterwards.
void RunRows::shrink_to_fit() {
  // Growth leaves up to half of each array unused; a copy of the rest is cheap by comparison.
  if (runs_.capacity() > runs_.size() + runs_.size() / 8) runs_.shrink_to_fit();
  if (row_ends_.capacity() > row_ends_.size() + row_ends_.size() / 8) row_ends_.shrink_to_fit();
}

bool RunRowsKind::scalar(RecordReader& reader, RunRows*, JsonScalar& value) {
  return reader.reject(invalid_type(describe_found(value), kExpectSequence));
}

bool RunRowsKind::begin_array(RecordReader& reader, RunRows* target) {
  // Without this, a repeated key would append its rows to the earlier ones instead of replacing
  // them.
  target->clear();
  reader.push(kRowsFrame, target, nullptr);
  return true;
}

bool RunRowsKind::begin_object(RecordReader& reader, RunRows*) {
  return reader.reject(invalid_type(kFoundMap, kExpectSequence));
}

void RunRowsKind::write(JsonWriter& writer, const RunRows& rows) {
  writer.begin_array();
  for (std::size_t i = 0; i < rows.row_count(); ++i) {
    writer.begin_array();
    for (const Run& run : rows.row(i)) RunKind::write(writer, run);
    writer.end_array();
  }
  writer.end_array();
}

}  // namespace brennholt::models
