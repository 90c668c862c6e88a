/*
 * Turns JSON into C++ members and back through small static types that nest at compile time, such
 * as a list of nullable numbers. A scalar is converted and stored at once. The start of an array
 * or object only sets up the reader for what follows: for lists and fixed arrays it pushes a
 * frame, whose functions then take the elements one by one. Nesting while reading therefore lives
 * in the reader's frames, while writing simply calls the `write` of the inner kind. A refusal goes
 * through `reader.reject`, whose result is handed back to the caller.
 */
#pragma once
// The kinds of record values: which JSON each accepts, what its errors expect, and how it
// is written. A kind is a type with static functions; `kind_ops<Kind>` erases it for the
// reader. `DefaultKind<T>` picks the kind of a member from its C++ type; the two 64-bit
// unsigned kinds share one C++ type, so a member of that type names its kind (Usize or U64).

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/found_value.hpp"
#include "records/json_writer.hpp"
#include "records/record_layout.hpp"
#include "records/type_names.hpp"

namespace brennholt::models {

using detail::RecordReader;

// Erased form of a kind, as the reader's frames and field tables hold it.
template <class Kind>
inline constexpr detail::KindOps kind_ops{
    .expected = &Kind::expected,
    .scalar = [](RecordReader& reader, void* target, JsonScalar& value) {
      // The cast is unchecked: `target` has to point to exactly the `value_type` of this kind, so
      // a field table must pair each member with a kind of the same C++ type.
      return Kind::scalar(reader, static_cast<typename Kind::value_type*>(target), value);
    },
    .begin_array = [](RecordReader& reader, void* target) {
      return Kind::begin_array(reader, static_cast<typename Kind::value_type*>(target));
    },
    .begin_object = [](RecordReader& reader, void* target) {
      return Kind::begin_object(reader, static_cast<typename Kind::value_type*>(target));
    },
    .write = [](JsonWriter& writer, const void* source) {
      Kind::write(writer, *static_cast<const typename Kind::value_type*>(source));
    },
    .is_unset = [](const void* source) { return Kind::is_unset(*static_cast<const typename Kind::value_type*>(source)); },
};

// Kinds read from one JSON scalar refuse arrays and objects.
template <class Kind>
struct ScalarKind {
  // `Kind` is still incomplete when this base class is instantiated, so its `value_type` cannot
  // appear in the signature. The pointer type is deduced from the call instead.
  template <class T>
  static bool begin_array(RecordReader& reader, T*) {
    return reader.reject(invalid_type(kFoundSequence, Kind::expected()));
  }
  template <class T>
  static bool begin_object(RecordReader& reader, T*) {
    return reader.reject(invalid_type(kFoundMap, Kind::expected()));
  }
  // Zero, false and an empty string count as set values; being unset is a matter for Nullable
  // alone.
  template <class T>
  static bool is_unset(const T&) {
    return false;
  }
};

namespace detail {

// Separates two refusals: a whole number outside the range of `Int` is an "invalid value",
// anything else that is not an integer is an "invalid type". The target is written only after the
// range check has passed.
template <class Int>
bool read_integer(RecordReader& reader, Int* target, const JsonScalar& value, std::string_view name) {
  switch (value.kind) {
    case JsonScalar::Kind::integer:
      // std::in_range compares by mathematical value, so -1 is out of range for an unsigned `Int`
      // instead of wrapping to its largest value.
      if (!std::in_range<Int>(value.integer)) return reader.reject(invalid_value(describe_found(value), name));
      *target = static_cast<Int>(value.integer);
      return true;
    case JsonScalar::Kind::unsigned_integer:
      if (!std::in_range<Int>(value.unsigned_integer))
        return reader.reject(invalid_value(describe_found(value), name));
      *target = static_cast<Int>(value.unsigned_integer);
      return true;
    case JsonScalar::Kind::floating:
      // A number written as an integer but held as floating, as 18446744073709551616 is, gets the
      // range error. `1e3` is no integer literal and falls through to the type error.
      if (value.is_integer_literal()) return reader.reject(invalid_value(describe_found(value), name));
      break;
    default:
      break;
  }
  return reader.reject(invalid_type(describe_found(value), name));
}

// Takes the name as a parameter so that F32 can share it and still report f32. Integers past 2^53
// round to the nearest double: 9007199254740993 becomes 9007199254740992.
inline bool read_number(RecordReader& reader, double* target, const JsonScalar& value, std::string_view name) {
  switch (value.kind) {
    case JsonScalar::Kind::integer:
      *target = static_cast<double>(value.integer);
      return true;
    case JsonScalar::Kind::unsigned_integer:
      *target = static_cast<double>(value.unsigned_integer);
      return true;
    case JsonScalar::Kind::floating:
      *target = value.floating;
      return true;
    default:
      return reader.reject(invalid_type(describe_found(value), name));
  }
}

// The nearest 32-bit float, with IEEE rounding also for values beyond its range (a plain
// conversion of those is undefined).
inline float nearest_float(double value) {
  // The float after the largest one would be 2^128, and this is the midpoint between the two. A
  // tie rounds to the even neighbour, here infinity, hence `>=` in the test below.
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // largest float plus half a step
  const double magnitude = std::fabs(value);
  if (magnitude >= kRoundsToInfinity) return value > 0 ? HUGE_VALF : -HUGE_VALF;
  // Above the largest float but short of the midpoint, the nearest float is still the largest:
  // 3.4028235e38 gives FLT_MAX. The cast below then only sees magnitudes that a float can hold.
  if (magnitude > FLT_MAX) return value > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace detail

// The name is part of the type, so Usize and U64 stay distinct kinds even where their C++ type is
// the same.
template <class Int, const std::string_view& Name>
struct IntegerKind : ScalarKind<IntegerKind<Int, Name>> {
  using value_type = Int;
  static std::string_view expected() { return Name; }
  static bool scalar(RecordReader& reader, Int* target, JsonScalar& value) {
    return detail::read_integer(reader, target, value, Name);
  }
  static void write(JsonWriter& writer, const Int& value) {
    // Signed and unsigned values take separate writer calls; passing 2^64 - 1 through a signed one
    // would turn it into -1.
    if constexpr (std::is_signed_v<Int>) writer.integer(value);
    else writer.unsigned_integer(value);
  }
};

using Usize = IntegerKind<std::size_t, kUsizeName>;
using U64 = IntegerKind<std::uint64_t, kU64Name>;
using U32 = IntegerKind<std::uint32_t, kU32Name>;
using U8 = IntegerKind<std::uint8_t, kU8Name>;
using I64 = IntegerKind<std::int64_t, kI64Name>;
using I32 = IntegerKind<std::int32_t, kI32Name>;

struct F64 : ScalarKind<F64> {
  using value_type = double;
  static std::string_view expected() { return kF64Name; }
  static bool scalar(RecordReader& reader, double* target, JsonScalar& value) {
    return detail::read_number(reader, target, value, kF64Name);
  }
  static void write(JsonWriter& writer, const double& value) { writer.number(value); }
};

struct F32 : ScalarKind<F32> {
  using value_type = float;
  static std::string_view expected() { return kF32Name; }
  // Reads into a local double first, so a refused value leaves the target as it was.
  static bool scalar(RecordReader& reader, float* target, JsonScalar& value) {
    double number = 0;
    if (!detail::read_number(reader, &number, value, kF32Name)) return false;
    *target = detail::nearest_float(number);
    return true;
  }
  static void write(JsonWriter& writer, const float& value) { writer.number(value); }
};

struct Bool : ScalarKind<Bool> {
  using value_type = bool;
  static std::string_view expected() { return kExpectBool; }
  // Nothing is converted: 0, 1 and the string "true" are refused like any other type.
  static bool scalar(RecordReader& reader, bool* target, JsonScalar& value) {
    if (value.kind != JsonScalar::Kind::boolean) return reader.reject(invalid_type(describe_found(value), kExpectBool));
    *target = value.boolean;
    return true;
  }
  static void write(JsonWriter& writer, const bool& value) { writer.boolean(value); }
};

struct Text : ScalarKind<Text> {
  using value_type = std::string;
  static std::string_view expected() { return kExpectString; }
  // Moves the text out of `value`, which no longer holds it after a successful read.
  static bool scalar(RecordReader& reader, std::string* target, JsonScalar& value) {
    if (value.kind != JsonScalar::Kind::string)
      return reader.reject(invalid_type(describe_found(value), kExpectString));
    *target = std::move(*value.string);
    return true;
  }
  static void write(JsonWriter& writer, const std::string& value) { writer.string(value); }
};

// Any JSON value, held unread for the engine; never refused. `nlohmann::ordered_json` keeps
// the keys of objects in the order of the text.
template <class Json>
struct AnyJsonOf {
  using value_type = Json;
  // The erased form needs an expected text from every kind, although no function of this one
  // rejects.
  static std::string_view expected() { return "any value"; }
  static bool scalar(RecordReader&, Json* target, JsonScalar& value) {
    detail::assign_json_scalar(*target, value);
    return true;
  }
  static bool begin_array(RecordReader& reader, Json* target) {
    detail::begin_json_array(reader, target);
    return true;
  }
  static bool begin_object(RecordReader& reader, Json* target) {
    detail::begin_json_object(reader, target);
    return true;
  }
  static void write(JsonWriter& writer, const Json& value) { writer.json(value); }
  // A JSON null held here is a value like any other and does not make the member unset.
  static bool is_unset(const Json&) { return false; }
};
using AnyJson = AnyJsonOf<nlohmann::json>;
using AnyOrderedJson = AnyJsonOf<nlohmann::ordered_json>;

// null, or a value of `Kind`.
template <class Kind>
struct Nullable {
  using value_type = std::optional<typename Kind::value_type>;
  // Errors name the inner kind only, so a string given to an optional double reads "expected f64"
  // with no mention of null.
  static std::string_view expected() { return Kind::expected(); }
  static bool scalar(RecordReader& reader, value_type* target, JsonScalar& value) {
    if (value.kind == JsonScalar::Kind::null) {
      target->reset();
      return true;
    }
    // The value is created before it is read, to give the inner kind an address to write to. The
    // optional therefore stays engaged even when the inner kind refuses the scalar.
    return Kind::scalar(reader, &target->emplace(), value);
  }
  static bool begin_array(RecordReader& reader, value_type* target) {
    // The elements arrive after this call has returned and are stored through the address inside
    // the optional, so `target` must stay in place until the array ends.
    return Kind::begin_array(reader, &target->emplace());
  }
  static bool begin_object(RecordReader& reader, value_type* target) {
    return Kind::begin_object(reader, &target->emplace());
  }
  static void write(JsonWriter& writer, const value_type& value) {
    if (value) Kind::write(writer, *value);
    else writer.null();
  }
  // Of the kinds defined here, this is the one whose `is_unset` can be true.
  static bool is_unset(const value_type& value) { return !value.has_value(); }
};

namespace detail {

// Each element is appended first and then read in place. The next append may move the whole
// storage, so an element's address is good only until then; JSON order keeps to this, because a
// nested array or object ends before its next sibling starts.
template <class Kind>
inline constexpr FrameOps kListFrame{
    .scalar = [](RecordReader& reader, Frame& frame, JsonScalar& value) {
      auto& list = *static_cast<std::vector<typename Kind::value_type>*>(frame.target);
      return Kind::scalar(reader, &list.emplace_back(), value);
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      auto& list = *static_cast<std::vector<typename Kind::value_type>*>(frame.target);
      return Kind::begin_array(reader, &list.emplace_back());
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      auto& list = *static_cast<std::vector<typename Kind::value_type>*>(frame.target);
      return Kind::begin_object(reader, &list.emplace_back());
    },
    .key = nullptr,
    .end = [](RecordReader&, Frame&) { return true; },
    .catch_failure = nullptr,
};

// `exact`: an array too long is refused naming the length too, not "fewer elements".
template <class Kind, std::size_t N, bool Exact>
inline constexpr FrameOps kFixedArrayFrame{
    .scalar = [](RecordReader& reader, Frame& frame, JsonScalar& value) {
      // Counts before the bounds check, so elements past the end still enter the length that `end`
      // reports.
      const std::size_t index = frame.count++;
      if (index >= N) return true;  // counted for the length error
      auto& array = *static_cast<std::array<typename Kind::value_type, N>*>(frame.target);
      return Kind::scalar(reader, &array[index], value);
    },
    .begin_array = [](RecordReader& reader, Frame& frame) {
      const std::size_t index = frame.count++;
      if (index >= N) {
        // Passes over the whole nested value without reading its content. It counts as one
        // element: `[1, 2, "x", [true]]` has length 4.
        reader.skip_value();
        return true;
      }
      auto& array = *static_cast<std::array<typename Kind::value_type, N>*>(frame.target);
      return Kind::begin_array(reader, &array[index]);
    },
    .begin_object = [](RecordReader& reader, Frame& frame) {
      const std::size_t index = frame.count++;
      if (index >= N) {
        reader.skip_value();
        return true;
      }
      auto& array = *static_cast<std::array<typename Kind::value_type, N>*>(frame.target);
      return Kind::begin_object(reader, &array[index]);
    },
    .key = nullptr,
    .end = [](RecordReader& reader, Frame& frame) {
      // Reached only at the closing bracket, so a bad element within the first N is reported
      // before a wrong length.
      if (frame.count == N) return true;
      // Too few elements always name the full length: for N = 2, `[1]` gives "invalid length 1,
      // expected an array of length 2". For `[1, 2, 3]` the text depends on `Exact`.
      return reader.reject(invalid_length(
          frame.count, frame.count > N && !Exact ? std::string(kExpectFewerElements) : array_length_text(N)));
    },
    .catch_failure = nullptr,
};

}  // namespace detail

// A JSON array; each element read as `Kind`, in order.
template <class Kind>
struct ListOf {
  using element_type = typename Kind::value_type;
  using value_type = std::vector<element_type>;
  // std::vector<bool> packs its values into bits, so appending gives no bool whose address the
  // element's kind could write to.
  static_assert(!std::is_same_v<element_type, bool>, "std::vector<bool> has no element addresses");
  static std::string_view expected() { return kExpectSequence; }
  static bool scalar(RecordReader& reader, value_type*, JsonScalar& value) {
    return reader.reject(invalid_type(describe_found(value), kExpectSequence));
  }
  static bool begin_array(RecordReader& reader, value_type* target) {
    // Elements are appended, so whatever the target already holds has to go first.
    target->clear();
    // True means only that the array has begun; a bad element is refused later, through the frame.
    // The target must outlive that frame.
    reader.push(detail::kListFrame<Kind>, target, nullptr);
    return true;
  }
  static bool begin_object(RecordReader& reader, value_type*) {
    return reader.reject(invalid_type(kFoundMap, kExpectSequence));
  }
  static void write(JsonWriter& writer, const value_type& list) {
    writer.begin_array();
    for (const element_type& element : list) Kind::write(writer, element);
    writer.end_array();
  }
  static bool is_unset(const value_type&) { return false; }
};

// A JSON array of exactly N elements, each read as `Kind`. `Exact`: any other length is
// refused naming "an array of length N" (otherwise a longer one names "fewer elements").
template <class Kind, std::size_t N, bool Exact = false>
struct ArrayOf {
  using element_type = typename Kind::value_type;
  using value_type = std::array<element_type, N>;
  static std::string_view expected() {
    // Static because the returned view points into this string, which must outlive the call.
    static const std::string text = array_length_text(N);
    return text;
  }
  static bool scalar(RecordReader& reader, value_type*, JsonScalar& value) {
    return reader.reject(invalid_type(describe_found(value), expected()));
  }
  static bool begin_array(RecordReader& reader, value_type* target) {
    // Nothing is cleared as in ListOf: the elements are overwritten in place, and the frame checks
    // at the end that all N were given.
    reader.push(detail::kFixedArrayFrame<Kind, N, Exact>, target, nullptr);
    return true;
  }
  static bool begin_object(RecordReader& reader, value_type*) {
    return reader.reject(invalid_type(kFoundMap, expected()));
  }
  static void write(JsonWriter& writer, const value_type& array) {
    writer.begin_array();
    for (const element_type& element : array) Kind::write(writer, element);
    writer.end_array();
  }
  static bool is_unset(const value_type&) { return false; }
};

// A record: from an object, or from an array of its values in declaration order. Each
// record type R declares `const RecordLayout& record_layout(std::type_identity<R>)` beside it.
template <class R>
struct RecordOf {
  using value_type = R;
  // The tag argument lets the compiler find the overload in the namespace of R, so `record_layout`
  // belongs in that namespace.
  static const RecordLayout& layout() { return record_layout(std::type_identity<R>{}); }
  static std::string_view expected() { return layout().type_text; }
  static bool scalar(RecordReader& reader, R*, JsonScalar& value) {
    return reader.reject(invalid_type(describe_found(value), expected()));
  }
  // Resets the record to its member defaults first, so a key that the object lacks cannot leave an
  // older value behind.
  static bool begin_object(RecordReader& reader, R* target) {
    *target = R{};
    detail::begin_record_object(reader, layout(), target);
    return true;
  }
  static bool begin_array(RecordReader& reader, R* target) {
    // A collecting layout takes objects only. The check comes before the reset, so a refused array
    // leaves the target untouched.
    if (layout().strictness == Strictness::collecting)
      return reader.reject(invalid_type(kFoundSequence, expected()));
    *target = R{};
    detail::begin_record_array(reader, layout(), target);
    return true;
  }
  // Reading and writing go through the same layout, so a key renamed there changes in both
  // directions.
  static void write(JsonWriter& writer, const R& record) { detail::write_record_fields(writer, layout(), &record); }
  static bool is_unset(const R&) { return false; }
};

// An enumeration: a JSON string naming the value, or an object whose one key names it with
// null as its value. Each enum type E declares `std::span<const std::string_view>
// enum_names(std::type_identity<E>)`, the names of the values 0, 1, 2, ... in order.
template <class E>
struct EnumOf {
  using value_type = E;
  // Built once per enum type. The setter hides E behind a void pointer, so that code which knows
  // only the layout can store a value by its index.
  static const EnumLayout& layout() {
    static const EnumLayout enum_layout = make_enum_layout(
        enum_names(std::type_identity<E>{}),
        [](void* target, std::size_t index) { *static_cast<E*>(target) = static_cast<E>(index); });
    return enum_layout;
  }
  static std::string_view expected() { return kExpectStringOrMap; }
  static bool scalar(RecordReader& reader, E* target, JsonScalar& value) {
    if (value.kind != JsonScalar::Kind::string)
      return reader.reject(invalid_type(describe_found(value), kExpectStringOrMap));
    // The index is the position in the list of names and becomes the enum's number as it stands; a
    // negative one means that the name is unknown.
    const std::ptrdiff_t index = layout().find(*value.string);
    if (index < 0) return reader.reject(unknown_variant(*value.string, layout().expected_names));
    *target = static_cast<E>(index);
    return true;
  }
  static bool begin_array(RecordReader& reader, E*) {
    return reader.reject(invalid_type(kFoundSequence, kExpectStringOrMap));
  }
  static bool begin_object(RecordReader& reader, E* target) {
    detail::begin_enum_object(reader, layout(), target);
    return true;
  }
  // Uses the enum's number as the index into the names, the reverse of reading. Reordering the
  // enumerators without the names would change what is written and read.
  static void write(JsonWriter& writer, const E& value) {
    writer.string(layout().names.at(static_cast<std::size_t>(value)));
  }
  static bool is_unset(const E&) { return false; }
};

// The answer for a type must not change within the program, so `record_layout` has to be declared
// before the first use that asks for its kind.
template <class T>
concept Record = requires { record_layout(std::type_identity<T>{}); };
template <class T>
concept NamedEnum = std::is_enum_v<T> && requires { enum_names(std::type_identity<T>{}); };

// The kind a member takes unless its field names another. No default for std::uint64_t
// (std::size_t): such a member says Usize or U64.
template <class T>
struct DefaultKindOf;
// The primary template has no definition, so a member type without a specialization fails to
// compile rather than getting some fallback kind.
template <>
struct DefaultKindOf<double> {
  using type = F64;
};
template <>
struct DefaultKindOf<float> {
  using type = F32;
};
template <>
struct DefaultKindOf<std::uint32_t> {
  using type = U32;
};
// Bytes are numbers here: a std::vector<std::uint8_t> reads and writes an array of integers, not a
// string.
template <>
struct DefaultKindOf<std::uint8_t> {
  using type = U8;
};
template <>
struct DefaultKindOf<std::int64_t> {
  using type = I64;
};
template <>
struct DefaultKindOf<std::int32_t> {
  using type = I32;
};
template <>
struct DefaultKindOf<bool> {
  using type = Bool;
};
template <>
struct DefaultKindOf<std::string> {
  using type = Text;
};
template <>
struct DefaultKindOf<nlohmann::json> {
  using type = AnyJson;
};
template <>
struct DefaultKindOf<nlohmann::ordered_json> {
  using type = AnyOrderedJson;
};
// Works inward through the element type: std::vector<std::optional<double>> becomes
// ListOf<Nullable<F64>>. An element type without a default kind leaves the list without one too,
// so its field has to spell out ListOf<Usize> or the like.
template <class T>
struct DefaultKindOf<std::vector<T>> {
  using type = ListOf<typename DefaultKindOf<T>::type>;
};
// `Exact` stays false, so an array that is too long reports "fewer elements" unless the field
// names its kind itself.
template <class T, std::size_t N>
struct DefaultKindOf<std::array<T, N>> {
  using type = ArrayOf<typename DefaultKindOf<T>::type, N>;
};
template <class T>
struct DefaultKindOf<std::optional<T>> {
  using type = Nullable<typename DefaultKindOf<T>::type>;
};
template <Record T>
struct DefaultKindOf<T> {
  using type = RecordOf<T>;
};
// A type that met both this concept and Record would match two specializations, neither more
// specific, and fail to compile as ambiguous.
template <NamedEnum T>
struct DefaultKindOf<T> {
  using type = EnumOf<T>;
};

template <class T>
using DefaultKind = typename DefaultKindOf<T>::type;

}  // namespace brennholt::models
