/*
 * Fills a caller's target from JSON, given either as text or as a parsed value. Both read()
 * overloads produce the same kind of event stream, and the reader passes each event to the top of
 * a stack of frames, whose operations store the value or open a further frame. A refused value
 * unwinds the stack to the nearest frame that can catch the failure, and the rest of the broken
 * part is skipped by counting brackets. If no frame catches it, the failure becomes the result,
 * which outcome() reports at the end.
 */
#include "records/detail/reader_core.hpp"

#include <cstring>

#include "records/detail/json_events.hpp"
#include "records/found_value.hpp"
#include "records/json_text.hpp"

namespace brennholt::models::detail {
namespace {

// The bottom frame: the value being read, of the caller's kind.
const FrameOps kRootFrame{
    .scalar = [](RecordReader& reader, Frame& frame, JsonScalar& value) {
      // The bottom frame's `info` is the caller's KindOps, put there by the constructor.
      return static_cast<const KindOps*>(frame.info)->scalar(reader, frame.target, value);
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      return static_cast<const KindOps*>(frame.info)->begin_array(reader, frame.target);
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      return static_cast<const KindOps*>(frame.info)->begin_object(reader, frame.target);
    },
    .key = nullptr,
    .end = nullptr,
    .catch_failure = nullptr,
};

}  // namespace

RecordReader::RecordReader(const KindOps& kind, void* target) {
  // Frames never outnumber the depth limit, so references to them stay valid.
  frames_.reserve(kMaxDepth + 2);
  // push_object() hands out references into this vector, so it must not reallocate either.
  objects_.reserve(kMaxDepth + 2);
  frames_.push_back(Frame{&kRootFrame, target, &kind, 0, kNoState});
}

std::optional<std::string> RecordReader::read(std::string_view text, const KindOps& kind, void* target) {
  RecordReader reader(kind, target);
  // A valid text (nearly every one) goes through the quicker events; the parser's own events
  // give a faulty one its exact syntax error.
  if (is_json_text(text)) {
    // The returned bool can be dropped: the reader keeps the reason for a stop, and outcome()
    // reads it.
    emit_json_events(text, reader);
  } else {
    nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
  }
  return reader.outcome();
}

// Walks the parsed value with its own stack instead of recursion, so deep nesting does not use up
// the call stack.
std::optional<std::string> RecordReader::read(const nlohmann::json& value, const KindOps& kind, void* target) {
  RecordReader reader(kind, target);
  struct Step {
    const nlohmann::json* node;
    std::size_t index;
    nlohmann::json::const_iterator member;
  };
  std::vector<Step> open;
  // Feeds one value to the reader; opens a step for arrays and objects.
  auto visit = [&](const nlohmann::json& node) -> bool {
    using Kind = nlohmann::json::value_t;
    switch (node.type()) {
      case Kind::null:
        return reader.null();
      case Kind::boolean:
        return reader.boolean(node.get<bool>());
      case Kind::number_integer:
        return reader.number_integer(node.get<std::int64_t>());
      case Kind::number_unsigned:
        return reader.number_unsigned(node.get<std::uint64_t>());
      case Kind::number_float:
        return reader.number_float(node.get<double>(), std::string());
      case Kind::string: {
        // The string event takes a mutable string, and the source value is const.
        std::string copy = node.get<std::string>();
        return reader.string(copy);
      }
      case Kind::array:
        open.push_back(Step{&node, 0, node.cbegin()});
        // This is true even when the reader refuses the array; its elements are then still
        // visited, and the skip count swallows them.
        return reader.start_array(node.size());
      case Kind::object:
        open.push_back(Step{&node, 0, node.cbegin()});
        return reader.start_object(node.size());
      case Kind::binary:
      case Kind::discarded:
        break;
    }
    reader.syntax_error_ = "the value is not JSON";
    return false;
  };
  bool going = visit(value);
  while (going && !open.empty()) {
    Step& step = open.back();
    if (step.node->is_array()) {
      if (step.index == step.node->size()) {
        open.pop_back();
        going = reader.end_array();
        continue;
      }
      const nlohmann::json& child = (*step.node)[step.index++];
      going = visit(child);
    } else {
      if (step.member == step.node->cend()) {
        open.pop_back();
        going = reader.end_object();
        continue;
      }
      std::string name = step.member.key();
      const nlohmann::json& child = step.member.value();
      // The step moves on before visit(), as does the index above, because visit() may grow `open`
      // and leave `step` dangling.
      ++step.member;
      going = reader.key(name) && visit(child);
    }
  }
  return reader.outcome();
}

std::optional<std::string> RecordReader::outcome() {
  // A syntax error wins even over an earlier refused value: after a refusal the events go on
  // answering true, so the rest of the input is still read.
  if (syntax_error_) return syntax_error_;
  if (root_error_) return root_error_;
  return std::nullopt;
}

void RecordReader::push(const FrameOps& ops, void* target, const void* info) {
  frames_.push_back(Frame{&ops, target, info, 0, kNoState});
}

ObjectState& RecordReader::push_object(const FrameOps& ops, void* target, const void* info) {
  // The size before the emplace is the index of the state added next.
  frames_.push_back(Frame{&ops, target, info, 0, objects_.size()});
  return objects_.emplace_back();
}

void RecordReader::pop() {
  // States are stacked in the same order as the frames that own them, so the last one belongs to
  // the top frame.
  if (frames_.back().state != kNoState) objects_.pop_back();
  frames_.pop_back();
}

// Keeps the error for fail() and answers false, so an operation can return the call directly.
bool RecordReader::reject(std::string error) {
  error_ = std::move(error);
  return false;
}

// `open` counts the containers that have begun, have not ended and no longer have a frame. Take an
// array inside an object that catches failures: a bad element calls fail(0), the array's frame is
// popped and `open` becomes 1, and the object sets skip_depth_ to 1. The array's remaining
// elements are ignored, its end brings the count to 0, and the object reads on.
void RecordReader::fail(std::size_t open) {
  for (;;) {
    if (frames_.size() == 1) {
      root_error_ = std::move(error_);
      done_ = true;
      return;
    }
    Frame& top = frames_.back();
    if (top.ops->catch_failure) {
      top.ops->catch_failure(*this, top, error_);
      skip_depth_ = open;
      return;
    }
    pop();
    ++open;
  }
}

bool RecordReader::on_scalar(JsonScalar& value) {
  if (done_ || skip_depth_ > 0) return true;
  Frame& top = frames_.back();
  // A scalar opens no container, hence 0. The answer stays true, since a refusal must not stop the
  // parser.
  if (!top.ops->scalar(*this, top, value)) fail(0);
  return true;
}

std::string RecordReader::depth_error() { return join_text({"JSON nested deeper than ", std::to_string(kMaxDepth), " levels"}); }

bool RecordReader::on_begin(bool array) {
  // Counted before the checks below, so the limit also holds inside skipped parts. Going past it
  // stops the reading, unlike a refused value.
  if (++depth_ > kMaxDepth) {
    syntax_error_ = depth_error();
    return false;
  }
  if (done_) return true;
  if (skip_depth_ > 0) {
    ++skip_depth_;
    return true;
  }
  Frame& top = frames_.back();
  const bool ok = array ? top.ops->begin_array(*this, top) : top.ops->begin_object(*this, top);
  // A refused array or object was never given a frame; it is skipped as part of the failure.
  if (!ok) fail(1);
  return true;
}

bool RecordReader::on_end() {
  --depth_;
  if (done_) return true;
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  Frame& top = frames_.back();
  // The end operation still needs its frame. The frame goes before fail(), because its container
  // is closed: it must neither catch its own failure nor count as open.
  const bool ok = top.ops->end(*this, top);
  pop();
  if (!ok) fail(0);
  return true;
}

bool RecordReader::null() {
  JsonScalar value;
  return on_scalar(value);
}

bool RecordReader::boolean(bool flag) {
  JsonScalar value;
  value.kind = JsonScalar::Kind::boolean;
  value.boolean = flag;
  return on_scalar(value);
}

bool RecordReader::number_integer(std::int64_t number) {
  JsonScalar value;
  value.kind = JsonScalar::Kind::integer;
  value.integer = number;
  return on_scalar(value);
}

bool RecordReader::number_unsigned(std::uint64_t number) {
  JsonScalar value;
  value.kind = JsonScalar::Kind::unsigned_integer;
  value.unsigned_integer = number;
  return on_scalar(value);
}

bool RecordReader::number_float(double number, const std::string& literal) {
  JsonScalar value;
  value.kind = JsonScalar::Kind::floating;
  value.floating = number;
  value.literal = literal;
  return on_scalar(value);
}

bool RecordReader::string(std::string& text) {
  JsonScalar value;
  value.kind = JsonScalar::Kind::string;
  // Points at the caller's buffer, which is good only for the duration of this event.
  value.string = &text;
  return on_scalar(value);
}

bool RecordReader::binary(nlohmann::json::binary_t&) {
  syntax_error_ = "the value is not JSON";
  return false;
}

bool RecordReader::start_object(std::size_t) { return on_begin(false); }
bool RecordReader::start_array(std::size_t) { return on_begin(true); }
bool RecordReader::end_object() { return on_end(); }
bool RecordReader::end_array() { return on_end(); }

bool RecordReader::key(std::string& name) {
  // Keys of a skipped object must not reach the top frame, which belongs to a container further
  // out.
  if (done_ || skip_depth_ > 0) return true;
  Frame& top = frames_.back();
  top.ops->key(*this, top, name);
  return true;
}

bool RecordReader::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
  syntax_error_ = parser_message(error.what());
  return false;
}

}  // namespace brennholt::models::detail
