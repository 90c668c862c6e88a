/*
 * Turns JSON text into a flat list of entries in document order, driven by the events of
 * nlohmann's SAX parser. CountingIterator feeds the parser and counts the bytes taken; TapeBuilder
 * reads that count at its events to place entries and errors. open_ holds the indices of the
 * containers still open, whose count grows as content arrives and whose end is set on closing. An
 * event that returns false stops the parse and leaves its message in error_.
 */
#include "tivver/io/detail/json_tape.hpp"

#include <nlohmann/json.hpp>

#include <bit>
#include <charconv>
#include <iterator>
#include <limits>

namespace tivver::detail {
namespace {

// Input iterator over the text that counts the bytes the parser has taken, so that every
// event knows where in the text it happened.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  // A pointer, so that copies the parser makes of the iterator advance one shared count.
  std::size_t* taken = nullptr;

  reference operator*() const { return *at; }
  CountingIterator& operator++() {
    ++at;
    ++*taken;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at == other.at; }
};

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Builds the tape from the parser's events.
class TapeBuilder {
 public:
  using json = nlohmann::json;

  // Keeps a reference to the running count, so taken must outlive the builder and each event sees
  // its current value.
  TapeBuilder(JsonTape& tape, const std::size_t& taken) : tape_(tape), taken_(taken) {}

  bool null() { return scalar(JsonKind::null); }
  bool boolean(bool value) {
    if (!scalar(JsonKind::boolean)) return false;
    tape_.entries.back().boolean = value;
    return true;
  }
  bool number_integer(json::number_integer_t value) {
    if (!scalar(JsonKind::signed_integer, number_position())) return false;
    tape_.entries.back().number_bits = std::bit_cast<std::uint64_t>(std::int64_t{value});
    return true;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (!scalar(JsonKind::unsigned_integer, number_position())) return false;
    tape_.entries.back().number_bits = std::uint64_t{value};
    return true;
  }
  bool number_float(json::number_float_t value, const json::string_t& token) {
    if (!scalar(JsonKind::floating, number_position())) return false;
    JsonEntry& entry = tape_.entries.back();
    // The float's 32 bits go into the low half of number_bits, where nearest_float reads them;
    // integers use all 64 bits.
    entry.number_bits = std::bit_cast<std::uint32_t>(round_to_float(token, value));
    return store_text(entry, token);
  }
  bool string(json::string_t& value) {
    if (!scalar(JsonKind::string)) return false;
    return store_text(tape_.entries.back(), value);
  }
  bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
  bool key(json::string_t& value) {
    // An object's count is its number of keys, duplicates included; the values that follow add
    // nothing, as count_element looks only at arrays.
    ++tape_.entries[open_.back()].count;
    if (!push(JsonKind::key, taken_)) return false;
    return store_text(tape_.entries.back(), value);
  }
  bool start_object(std::size_t) { return open(JsonKind::object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonKind::array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) {
    std::string_view what = ex.what();
    // Keep the parser's own description, without its exception id and position.
    if (auto column = what.find("column "); column != std::string_view::npos) {
      if (auto colon = what.find(": ", column); colon != std::string_view::npos) {
        what.remove_prefix(colon + 2);
      }
    }
    if (what.ends_with("; expected end of input")) {
      // The value ended and more than whitespace follows it.
      error_ = "trailing characters" + tape_.where(position);
      return false;
    }
    error_ = std::string(what) + tape_.where(position);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // A number's last event comes after the parser has looked at the byte that follows it.
  std::size_t number_position() const {
    // In "12," the event comes with 3 bytes taken and the third is the comma, so the position
    // steps back to 2. At the end of the text no byte follows, and "12" stays at 2.
    std::size_t position = taken_;
    if (position > 0 && position <= tape_.source.size() &&
        !is_number_char(tape_.source[position - 1])) {
      --position;
    }
    return position;
  }

  static float round_to_float(const json::string_t& token, double value) {
    float narrowed = 0.0f;
    // Reading the decimal text straight into a float rounds once; going through the double would
    // round twice and could end on the neighbouring float.
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), narrowed);
    // Out of range: the double already says whether the value overflows or vanishes.
    if (error != std::errc{} || end != token.data() + token.size()) {
      // For example, 1e-60 is too small for a float and becomes 0 here.
      return static_cast<float>(value);
    }
    return narrowed;
  }

  bool scalar(JsonKind kind) { return scalar(kind, taken_); }
  bool scalar(JsonKind kind, std::size_t position) {
    count_element();
    return push(kind, position);
  }

  void count_element() {
    if (!open_.empty() && tape_.entries[open_.back()].kind == JsonKind::array) {
      ++tape_.entries[open_.back()].count;
    }
  }

  bool push(JsonKind kind, std::size_t position) {
    // Entry indices, and the end one past them, must fit in 32 bits.
    if (tape_.entries.size() >= std::numeric_limits<std::uint32_t>::max()) {
      return fail("document too large");
    }
    JsonEntry entry;
    entry.kind = kind;
    entry.position = static_cast<std::uint32_t>(position);
    // A scalar or key spans itself alone; close() later replaces this value for containers.
    entry.end = static_cast<std::uint32_t>(tape_.entries.size() + 1);
    tape_.entries.push_back(entry);
    return true;
  }

  bool store_text(JsonEntry& entry, std::string_view text) {
    if (tape_.pool.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
      return fail("document too large");
    }
    // Stored as an offset, since the pool's memory may move when it grows.
    entry.text_begin = static_cast<std::uint32_t>(tape_.pool.size());
    entry.text_size = static_cast<std::uint32_t>(text.size());
    tape_.pool.append(text);
    return true;
  }

  bool open(JsonKind kind) {
    if (open_.size() >= kMaxJsonNesting) return fail("recursion limit exceeded");
    count_element();
    if (!push(kind, taken_)) return false;
    open_.push_back(static_cast<std::uint32_t>(tape_.entries.size() - 1));
    return true;
  }

  bool close() {
    JsonEntry& container = tape_.entries[open_.back()];
    // One past the last entry inside, so a reader can jump over the whole container: in
    // {"a":[1,2]} the entries are object, key, array, 1, 2, and both containers end at 5.
    container.end = static_cast<std::uint32_t>(tape_.entries.size());
    container.end_position = static_cast<std::uint32_t>(taken_);
    open_.pop_back();
    return true;
  }

  bool fail(std::string_view what) {
    error_ = std::string(what) + tape_.where(taken_);
    return false;
  }

  JsonTape& tape_;
  const std::size_t& taken_;
  std::vector<std::uint32_t> open_;
  std::string error_;
};

}  // namespace

// Meant for entries of kind floating: the integer kinds keep 64-bit integer bits in the same
// field.
float JsonTape::nearest_float(const JsonEntry& entry) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(entry.number_bits));
}

std::string JsonTape::where(std::size_t position) const {
  const std::size_t last = std::min(position == 0 ? 0 : position - 1, source.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < last; ++i) {
    if (source[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  const std::size_t column = position == 0 ? 0 : last - line_start + 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::expected<JsonTape, std::string> parse_json_tape(std::string_view text) {
  JsonTape tape;
  tape.source = text;
  if (text.size() > kMaxJsonBytes) return std::unexpected("document too large" + tape.where(0));
  // Compact point lists hold about one entry per six bytes.
  tape.entries.reserve(text.size() / 6 + 1);
  std::size_t taken = 0;
  TapeBuilder builder(tape, taken);
  CountingIterator first{text.data(), &taken};
  CountingIterator last{text.data() + text.size(), &taken};
  if (!nlohmann::json::sax_parse(first, last, &builder)) {
    return std::unexpected(builder.error());
  }
  return tape;
}

}  // namespace tivver::detail
