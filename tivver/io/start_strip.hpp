#pragma once
// The strip a run starts from, checked against every width the run can give it: a strip far
// out of proportion to its items cannot be built in single precision (its outline's pole is
// lost between two floats, or its separation border leaves nothing inside), items too small
// for the float steps of the layout's coordinates (placement_precision.hpp) collapse or
// overlap once posed, and an item taller than the strip in every orientation
// never finds a place. All are refused here, before the run, instead of ending it as a fatal
// error or with overlapping copies.

#include <expected>
#include <string>
#include <vector>

#include "tivver/layout/sp_instance.hpp"

namespace tivver {

// The strip with its starting width, or the refusal: an item taller than the strip in every
// orientation it may take is named with its size as supplied and the strip's height ("item {}
// ({} x {}) is taller than the strip in every allowed orientation: strip height {}", and with a
// separation ", {} of it usable with the item separation {}"); a strip that cannot be built or
// posed names the item furthest from the height in size ("strip height {} is out of proportion
// to item {} ({} x {}): ...", the item's box as it is nested). A starting width (the items' area over the height) at which
// no strip can be built is raised to the narrowest width the check below tried; the first
// construction widens it from there as from any other start.
// `precise` says whether single-precision placements can pose the items at all.
std::expected<layout::Strip, std::string> start_strip(const layout::Strip& strip,
                                                      const std::vector<layout::ItemDemand>& items,
                                                      bool precise);

}  // namespace tivver
