#pragma once
// The seed of the profile library: the nine built-in section profiles, the very bytes of the
// page's `neon_print/bundled-profiles.json`, linked into the program at build time.

#include <string_view>

namespace brennholt::neon {

std::string_view bundled_profiles_seed();

}  // namespace brennholt::neon
