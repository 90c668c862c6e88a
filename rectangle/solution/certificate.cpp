#include "rectangle/solution/solution.hpp"

#include <fmt/format.h>

#include <iterator>
#include <ostream>

namespace packing::rectangle {

// Numbers are written by fmt, so the stream's locale cannot add digit grouping.
void Solution::write(std::ostream& os) const
{
    // Rows are formatted into one buffer that goes to the stream in large pieces: a packing of a
    // million items writes tens of megabytes, and a stream insertion and flush per row took a
    // large share of the engine's answer time.
    constexpr std::size_t kPieceBytes = 1 << 20;
    fmt::memory_buffer rows;
    const auto pass_on = [&os, &rows](std::size_t at_least) {
        if (rows.size() < at_least)
            return;
        os.write(rows.data(), static_cast<std::streamsize>(rows.size()));
        rows.clear();
    };
    const Instance& instance = this->instance();
    fmt::format_to(std::back_inserter(rows), "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n");
    for (BinPos bin_pos = 0; bin_pos < number_of_different_bins(); ++bin_pos) {
        const SolutionBin& bin = this->bin(bin_pos);
        const BinType& bin_type = instance.bin_type(bin.bin_type_id);
        // Bin and defect rows have no group: their last field stays empty.
        fmt::format_to(std::back_inserter(rows), "BIN,{},{},{},0,0,{},{},\n", bin.bin_type_id, bin.copies, bin_pos,
                       bin_type.rect.x, bin_type.rect.y);
        for (std::size_t defect_id = 0; defect_id < bin_type.defects.size(); ++defect_id) {
            const Defect& defect = bin_type.defects[defect_id];
            fmt::format_to(std::back_inserter(rows), "DEFECT,{},{},{},{},{},{},{},\n", defect_id, bin.copies, bin_pos,
                           defect.pos.x, defect.pos.y, defect.rect.x, defect.rect.y);
        }
        // LX and LY are the placed size: the type's sides exchanged when the item is turned.
        for (const SolutionItem& placed : bin.items) {
            const ItemType& item = instance.item_type(placed.item_type_id);
            const Length length_x = placed.rotate ? item.rect.y : item.rect.x;
            const Length length_y = placed.rotate ? item.rect.x : item.rect.y;
            fmt::format_to(std::back_inserter(rows), "ITEM,{},{},{},{},{},{},{},{}\n", placed.item_type_id, bin.copies,
                           bin_pos, placed.bl_corner.x, placed.bl_corner.y, length_x, length_y, item.group_id);
            pass_on(kPieceBytes);
        }
    }
    pass_on(0);
    os.flush();
}

}  // namespace packing::rectangle
