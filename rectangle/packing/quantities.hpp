#pragma once

#include <cstdint>

namespace packing {

// Lengths are integers in the units of the request (the desktop program sends hundredths of a
// millimetre); areas are their 64-bit products. Money-like quantities are doubles.
using Length = std::int64_t;
using Area = std::int64_t;
using Profit = double;
using Weight = double;
using Cost = double;

// Ids are 0-based positions in creation order; -1 means "none" or "unlimited" where a field says so.
using BinTypeId = std::int32_t;
using ItemTypeId = std::int32_t;
using GroupId = std::int32_t;
using ResourceId = std::int64_t;
using EligibilityId = std::int64_t;
using DefectId = std::int32_t;

// Position of a bin in a solution's or an instance's list of bins.
using BinPos = std::int64_t;
// Copies of an item type, and counts of items.
using ItemCount = std::int32_t;
// Copies of a bin type, and counts of bins.
using BinCount = std::int64_t;

}  // namespace packing
