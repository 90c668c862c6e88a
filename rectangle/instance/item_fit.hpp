#pragma once

#include "rectangle/instance/item_type.hpp"

namespace packing::rectangle {

// `item_type` fits into a rectangle, turned if it may turn.
inline bool fits_into(const ItemType& item_type, Rectangle rect)
{
    return (item_type.rect.x <= rect.x && item_type.rect.y <= rect.y)
           || (!item_type.oriented && item_type.rect.y <= rect.x && item_type.rect.x <= rect.y);
}

// `inner` fits into `outer` however `outer` is placed.
inline bool fits_inside(const ItemType& inner, const ItemType& outer)
{
    return fits_into(inner, outer.rect) && (outer.oriented || fits_into(inner, {outer.rect.y, outer.rect.x}));
}

}  // namespace packing::rectangle
