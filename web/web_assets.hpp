#pragma once

#include <cstddef>
#include <span>

namespace brennholt::web {

// The packed page archive that the build links into the program.
std::span<const std::byte> web_asset_blob();

}  // namespace brennholt::web
