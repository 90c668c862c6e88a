/*
 * Packs the last bin of a bin packing with leftovers again on its own. Its items and a single bin
 * of its type form a sub-instance, `optimize` solves that with a fixed set of guides, and the
 * result is joined to the unchanged earlier bins and reported. The guides also mark the inner run,
 * so they must stay different from those of ordinary runs.
 */
#include "rectangle/optimizer/last_bin_post_process.hpp"

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"

#include <vector>

namespace packing::rectangle {
namespace {

// The guides of the re-packing run; a run with exactly these guides is itself a re-packing
// run and is not post-processed again.
const std::vector<GuideId> kLastBinGuides = {2, 3};

bool qualifies(const Instance& instance, const OptimizeParameters& parameters, const Solution& best)
{
    // The test for at least one bin must come before the last bin is read. That entry must stand
    // for a single bin, since the new packing replaces just one.
    return instance.objective() == Objective::BinPackingWithLeftovers
           && parameters.optimization_mode != OptimizationMode::Anytime
           && parameters.tree_search_guides != kLastBinGuides && best.number_of_different_bins() > 0
           && best.bin(best.number_of_different_bins() - 1).copies == 1;
}

}  // namespace

void post_process_last_bin(const Instance& instance, const OptimizeParameters& parameters, const Output& output,
                           AlgorithmFormatter& formatter, const AlgorithmWrappers& algorithms)
{
    const Solution& best = output.solution_pool.best();
    if (!qualifies(instance, parameters, best))
        return;
    const BinPos last_bin_pos = best.number_of_different_bins() - 1;
    const SolutionBin& last_bin = best.bin(last_bin_pos);

    InstanceBuilder builder;
    builder.set_objective(Objective::BinPackingWithLeftovers);
    builder.copy_settings(instance);
    const BinTypeId bin_type_id = builder.add_bin_type(instance, last_bin.bin_type_id);
    // The sub-instance may use one bin at most, so the new packing cannot spread over more bins
    // than the one it replaces.
    builder.set_bin_type_copies(bin_type_id, 1);
    builder.set_bin_type_copies_min(bin_type_id, 0);
    std::vector<ItemCount> copies_in_bin(static_cast<std::size_t>(instance.number_of_item_types()), 0);
    for (const SolutionItem& item : last_bin.items)
        ++copies_in_bin[static_cast<std::size_t>(item.item_type_id)];
    // Ids of the sub-instance's item types in the caller's instance.
    std::vector<ItemTypeId> original_item_type_ids;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id) {
        const ItemCount copies = copies_in_bin[static_cast<std::size_t>(item_type_id)];
        if (copies <= 0)
            continue;
        const ItemTypeId sub_item_type_id = builder.add_item_type(instance, item_type_id);
        builder.set_item_type_copies(sub_item_type_id, copies);
        // The position in this list is the sub-instance's id: if only types 0 and 2 are in the
        // bin, the list is {0, 2} and id 1 means type 2.
        original_item_type_ids.push_back(item_type_id);
    }
    const Instance last_bin_instance = builder.build();

    // Starts from the defaults, not from a copy of the caller's parameters, so only the settings
    // named here carry over.
    OptimizeParameters last_bin_parameters;
    last_bin_parameters.verbosity_level = 0;
    last_bin_parameters.timer = parameters.timer;
    last_bin_parameters.optimization_mode = parameters.optimization_mode;
    last_bin_parameters.not_anytime_tree_search_queue_size = parameters.not_anytime_tree_search_queue_size;
    last_bin_parameters.linear_programming_solver_name = parameters.linear_programming_solver_name;
    last_bin_parameters.tree_search_guides = kLastBinGuides;
    const Output last_bin_output = optimize(last_bin_instance, last_bin_parameters, algorithms);

    // A run stopped before its first solution has no bin to offer.
    const Solution& repacked = last_bin_output.solution_pool.best();
    if (!repacked.feasible() || repacked.number_of_different_bins() == 0)
        return;
    Solution solution(instance);
    for (BinPos bin_pos = 0; bin_pos < last_bin_pos; ++bin_pos)
        solution.append(best, bin_pos, best.bin(bin_pos).copies, {}, {});
    // Translates the bin type and item types back to the caller's ids, as `repacked` uses those of
    // the sub-instance.
    solution.append(repacked, 0, last_bin.copies, {last_bin.bin_type_id}, original_item_type_ids);
    formatter.update_solution(solution, "post-process");
}

}  // namespace packing::rectangle
