/*
 * Turns a search node back into a full solution by replaying the insertions on its path from the
 * root, then checks one extent of the result against the value the node carried.
 */
#include "rectangle/branching_scheme/branching_scheme.hpp"

#include "rectangle/packing/signed_error.hpp"
#include "rectangle/solution/solution_builder.hpp"

#include <algorithm>
#include <sstream>
#include <string>

namespace packing::rectangle {

Solution BranchingScheme::to_solution(const NodePtr& node) const
{
    std::vector<const Node*> path;
    for (const Node* current = node.get(); current->parent != nullptr; current = current->parent.get())
        path.push_back(current);
    // The path was gathered from the node upwards, but bins_added only moves forward, so the
    // oldest insertion must come first.
    std::reverse(path.begin(), path.end());

    SolutionBuilder builder(*instance_);
    BinPos bins_added = 0;
    for (const Node* current : path) {
        // Positions skipped because no remaining item fitted their bin types stay empty bins.
        for (; bins_added < current->number_of_bins; ++bins_added)
            builder.add_bin(bin_type_ids_[static_cast<std::size_t>(bins_added)], 1);
        const Point position = current->last_bin_direction == Direction::X ? Point{current->x, current->y}
                                                                             : Point{current->y, current->x};
        // When the count goes from 1 to 3, positions 1 and 2 have just been added and the item
        // goes into position 2.
        builder.add_item(bins_added - 1, current->item_type_id, position, current->rotate);
    }
    Solution solution = builder.build();

    // Along y, xe_max is an extent in the bin's y, so it must equal the rebuilt y_max.
    if (node->number_of_bins == 1 && node->last_bin_direction == Direction::Y && solution.y_max() != node->xe_max) {
        std::ostringstream text;
        text << "; node->xe_max: " << node->xe_max << "; solution.y_max(): " << solution.y_max() << ".";
        throw_runtime_error(std::string(__PRETTY_FUNCTION__) + text.str(), "");
    }
    return solution;
}

}  // namespace packing::rectangle
