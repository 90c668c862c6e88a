#pragma once
// "ok" or the reader's error text, so that tables of cases compare one string.

#include <string>
#include <string_view>

#include "records/record_reader.hpp"

namespace brennholt::models::testing {

template <class T, class Kind = DefaultKind<T>>
std::string read_outcome(std::string_view json) {
  auto value = read_value<T, Kind>(json);
  return value ? std::string("ok") : value.error();
}

struct Case {
  std::string got;
  std::string expected;
};

}  // namespace brennholt::models::testing
