#pragma once
// The machine that reads JSON into typed values without building a JSON tree.
//
// A SAX parser (nlohmann's, or the quicker events of a text known valid: json_events.hpp)
// hands over one event at a time. A stack of frames, one for each
// open array or object of the value being read, routes every event to the reader of the
// value it belongs to. A failure travels up to the nearest record object, which keeps it
// for its key, and the rest of the failed value is skipped; the object later reports the
// failure of the key that comes first in byte order, which is the failure a read that
// visits the keys in byte order would meet first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/json_scalar.hpp"

namespace brennholt::models {
class JsonWriter;
}

namespace brennholt::models::detail {

class RecordReader;
struct Frame;

// What one value kind does with the events of one value, and how it writes a value.
struct KindOps {
  std::string_view (*expected)();
  bool (*scalar)(RecordReader&, void* target, JsonScalar& value);
  bool (*begin_array)(RecordReader&, void* target);
  bool (*begin_object)(RecordReader&, void* target);
  void (*write)(JsonWriter&, const void* source);
  bool (*is_unset)(const void* source);
};

// What an open array or object does with the events of the values inside it.
struct FrameOps {
  bool (*scalar)(RecordReader&, Frame&, JsonScalar& value);
  bool (*begin_array)(RecordReader&, Frame&);
  bool (*begin_object)(RecordReader&, Frame&);
  void (*key)(RecordReader&, Frame&, std::string& name);
  bool (*end)(RecordReader&, Frame&);
  // Set by frames that take the failure of a value inside them; frames without it fail
  // together with the value.
  void (*catch_failure)(RecordReader&, Frame&, std::string& error);
};

inline constexpr std::size_t kNoState = static_cast<std::size_t>(-1);

struct Frame {
  const FrameOps* ops = nullptr;
  void* target = nullptr;
  const void* info = nullptr;  // the layout or table the frame reads by
  std::size_t count = 0;       // values begun inside the frame
  std::size_t state = kNoState;
};

// Bookkeeping of an open object: which keys came, which failed.
struct ObjectState {
  std::uint64_t seen = 0;
  std::ptrdiff_t current = -1;  // field of the value to come, or one of the marks below
  nlohmann::json* collect_target = nullptr;
  bool has_unknown = false;
  std::string first_unknown;  // the undeclared key first in byte order
  std::vector<std::pair<std::size_t, std::string>> field_errors;
  // Enumerations given as {"name": null}:
  std::size_t keys = 0;
  std::string name;
  std::string value_found;
  // Tagged records, held whole until the tag is known:
  nlohmann::json held;
};

class RecordReader {
 public:
  // More nested arrays and objects than this end the read: every reader downstream of the
  // records may then recurse safely.
  static constexpr std::size_t kMaxDepth = 128;
  // The error text of a value nested deeper; readers that bound nesting on their own use it too.
  static std::string depth_error();

  // Reads one JSON value into `target`, a value of the kind `kind`; the error text on failure.
  static std::optional<std::string> read(std::string_view text, const KindOps& kind, void* target);
  static std::optional<std::string> read(const nlohmann::json& value, const KindOps& kind, void* target);

  // For kinds and frames.
  void push(const FrameOps& ops, void* target, const void* info);
  ObjectState& push_object(const FrameOps& ops, void* target, const void* info);
  ObjectState& state(const Frame& frame) { return objects_[frame.state]; }
  // Keeps `error` as the failure of the value being read; returns false.
  bool reject(std::string error);
  // The array or object that has just begun is passed over unread.
  void skip_value() { skip_depth_ = 1; }

  // nlohmann SAX interface.
  bool null();
  bool boolean(bool value);
  bool number_integer(std::int64_t value);
  bool number_unsigned(std::uint64_t value);
  bool number_float(double value, const std::string& literal);
  bool string(std::string& value);
  bool binary(nlohmann::json::binary_t& value);
  bool start_object(std::size_t elements);
  bool key(std::string& name);
  bool end_object();
  bool start_array(std::size_t elements);
  bool end_array();
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error);

 private:
  RecordReader(const KindOps& kind, void* target);
  bool on_scalar(JsonScalar& value);
  bool on_begin(bool array);
  bool on_end();
  void pop();
  // Hands the kept error to the nearest frame that takes failures; `open` counts the
  // arrays and objects of the failed value that are still open in the text.
  void fail(std::size_t open);
  std::optional<std::string> outcome();

  std::vector<Frame> frames_;
  std::vector<ObjectState> objects_;
  std::string error_;
  std::size_t depth_ = 0;
  std::size_t skip_depth_ = 0;
  bool done_ = false;
  std::optional<std::string> root_error_;
  std::optional<std::string> syntax_error_;
};

}  // namespace brennholt::models::detail
