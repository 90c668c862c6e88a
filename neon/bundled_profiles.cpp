/*
 * Views the bytes between two symbols resolved at link time; nothing is copied, and the view
 * promises no terminating null.
 */
#include "neon/bundled_profiles.hpp"

extern "C" {
extern const char brennholt_bundled_profiles_begin[];
extern const char brennholt_bundled_profiles_end[];
}

namespace brennholt::neon {

std::string_view bundled_profiles_seed() {
  return {brennholt_bundled_profiles_begin,
          static_cast<std::size_t>(brennholt_bundled_profiles_end - brennholt_bundled_profiles_begin)};
}

}  // namespace brennholt::neon
