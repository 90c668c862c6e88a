#include "rectangle/solution/solution.hpp"

#include <fmt/format.h>

namespace packing::rectangle {

// Numbers are written by fmt, so the stream's locale cannot add digit grouping.
void Solution::write(std::ostream& os) const
{
    const Instance& instance = this->instance();
    os << "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID" << std::endl;
    for (BinPos bin_pos = 0; bin_pos < number_of_different_bins(); ++bin_pos) {
        const SolutionBin& bin = this->bin(bin_pos);
        const BinType& bin_type = instance.bin_type(bin.bin_type_id);
        // Bin and defect rows have no group: their last field stays empty.
        os << fmt::format("BIN,{},{},{},0,0,{},{},", bin.bin_type_id, bin.copies, bin_pos, bin_type.rect.x,
                          bin_type.rect.y)
           << std::endl;
        for (std::size_t defect_id = 0; defect_id < bin_type.defects.size(); ++defect_id) {
            const Defect& defect = bin_type.defects[defect_id];
            os << fmt::format("DEFECT,{},{},{},{},{},{},{},", defect_id, bin.copies, bin_pos, defect.pos.x,
                              defect.pos.y, defect.rect.x, defect.rect.y)
               << std::endl;
        }
        // LX and LY are the placed size: the type's sides exchanged when the item is turned.
        for (const SolutionItem& placed : bin.items) {
            const ItemType& item = instance.item_type(placed.item_type_id);
            const Length length_x = placed.rotate ? item.rect.y : item.rect.x;
            const Length length_y = placed.rotate ? item.rect.x : item.rect.y;
            os << fmt::format("ITEM,{},{},{},{},{},{},{},{}", placed.item_type_id, bin.copies, bin_pos,
                              placed.bl_corner.x, placed.bl_corner.y, length_x, length_y, item.group_id)
               << std::endl;
        }
    }
}

}  // namespace packing::rectangle
