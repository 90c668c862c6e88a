#pragma once
// The names that reading errors give to the numeric kinds of record values, as the
// expected text of "invalid type" and "invalid value" errors
// ("invalid value: integer `-1`, expected usize").
//
//   kind     C++ type       accepts                                   name
//   float    double         any JSON number                           f64
//   float32  float          any JSON number, rounded to 32 bits       f32
//   size     std::size_t    integer 0 .. 18446744073709551615          usize
//   uint64   std::uint64_t  integer 0 .. 18446744073709551615          u64
//   uint32   std::uint32_t  integer 0 .. 4294967295                    u32
//   byte     std::uint8_t   integer 0 .. 255                           u8
//   int64    std::int64_t   integer -9223372036854775808 .. 2^63 - 1   i64
//   int32    std::int32_t   integer -2147483648 .. 2147483647          i32
//
// Integer kinds take only numbers written without fraction or exponent; size and uint64
// hold the same range but keep distinct names, because the pages see which one a key is.

#include <string_view>

namespace brennholt::models {

inline constexpr std::string_view kF64Name = "f64";
inline constexpr std::string_view kF32Name = "f32";
inline constexpr std::string_view kUsizeName = "usize";
inline constexpr std::string_view kU64Name = "u64";
inline constexpr std::string_view kU32Name = "u32";
inline constexpr std::string_view kU8Name = "u8";
inline constexpr std::string_view kI64Name = "i64";
inline constexpr std::string_view kI32Name = "i32";

}  // namespace brennholt::models
