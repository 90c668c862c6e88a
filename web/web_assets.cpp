/*
 * Exposes the linked-in asset bytes as a read-only span between two symbols, without copying.
 */
#include "web/web_assets.hpp"

extern "C" const std::byte brennholt_web_assets_begin[];
extern "C" const std::byte brennholt_web_assets_end[];

namespace brennholt::web {

std::span<const std::byte> web_asset_blob() {
  return {brennholt_web_assets_begin, brennholt_web_assets_end};
}

}  // namespace brennholt::web
