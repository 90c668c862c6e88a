// Perfect guillotine packings and the skyline scheme: every such packing must be a path of the
// scheme's tree that no bound cuts, and a search that runs to completion must find it.

#include "branching_scheme_support.hpp"
#include "perfect_packing.hpp"
#include "rectangle/treesearch/iterative_beam_search_2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace packing::rectangle {
namespace {

using testing::PerfectPacking;
using testing::PerfectPiece;
using testing::perfect_guillotine_packing;
using testing::perfect_packing_instance;
using testing::scheme_parameters;

// The pieces in the frame of `direction` (x and y exchanged for Y), in the order the replay
// places them: bin by bin, then by x, then by y. In that order the area left of every piece is
// already filled and a band starts at its lower edge, so the skyline pushes the piece exactly to
// its place, and it rests on the piece that ends the band below.
std::vector<PerfectPiece> replay_order(const PerfectPacking& packing, Direction direction)
{
    std::vector<PerfectPiece> pieces = packing.pieces;
    if (direction == Direction::Y)
        for (PerfectPiece& piece : pieces) {
            std::swap(piece.x, piece.y);
            std::swap(piece.w, piece.h);
        }
    std::sort(pieces.begin(), pieces.end(), [](const PerfectPiece& a, const PerfectPiece& b) {
        return std::tie(a.bin, a.x, a.y) < std::tie(b.bin, b.x, b.y);
    });
    return pieces;
}

std::string case_name(std::uint64_t seed, int pieces, BinPos bins, Direction direction, Objective objective)
{
    std::ostringstream name;
    name << "seed " << seed << ", " << pieces << " pieces per bin, " << bins << " bins, direction " << direction
         << ", " << objective;
    return name.str();
}

TEST(RectanglePerfectPacking, GuillotinePackingIsAPathOfCandidatesWithoutWaste)
{
    struct Case {
        int pieces;
        BinPos bins;
        Objective objective;
    };
    const std::vector<Case> cases = {
        {8, 1, Objective::Knapsack},    {12, 1, Objective::Knapsack},    {16, 1, Objective::Knapsack},
        {8, 2, Objective::BinPacking},  {12, 2, Objective::BinPacking},  {16, 1, Objective::BinPacking},
        {30, 3, Objective::BinPacking},
    };
    for (const Case& test : cases)
        for (std::uint64_t seed = 1; seed <= 25; ++seed)
            for (const Direction direction : {Direction::X, Direction::Y}) {
                SCOPED_TRACE(case_name(seed, test.pieces, test.bins, direction, test.objective));
                const PerfectPacking packing = perfect_guillotine_packing(seed, test.pieces, test.bins);
                // One spare bin, so that the bin-packing bounds have a later bin to reason about.
                const Instance instance =
                    perfect_packing_instance(packing, test.objective, test.bins + (test.objective == Objective::BinPacking));
                BranchingScheme scheme(instance, scheme_parameters(direction));
                const std::int8_t new_bin = direction == Direction::X ? 1 : 2;

                BranchingScheme::NodePtr node = scheme.root();
                BinPos bin = -1;
                for (const PerfectPiece& piece : replay_order(packing, direction)) {
                    const bool opens_bin = piece.bin != bin;
                    bin = piece.bin;
                    // A square placed either way is the unturned candidate.
                    const bool rotate = piece.rotate && piece.w != piece.h;
                    const BranchingScheme::Insertion insertion{piece.item_type_id, rotate,
                                                              opens_bin ? new_bin : std::int8_t{0}, piece.x,
                                                              piece.y, opens_bin ? piece.bin : BinPos{-1}};
                    if (!testing::has_candidate(scheme, node, insertion)) {
                        ADD_FAILURE() << "missing candidate: item " << piece.item_type_id << " rotate " << rotate
                                      << " at (" << piece.x << ", " << piece.y << ") bin " << piece.bin;
                        break;
                    }
                    node = testing::place(scheme, node, insertion);
                    // Nothing is lost left of the skyline and the rest is filled exactly, so no bound may count
                    // waste.
                    ASSERT_EQ(node->waste, 0) << "after item " << piece.item_type_id << " at (" << piece.x << ", "
                                              << piece.y << ")";
                    ASSERT_EQ(scheme.exact_fill_waste(*node), 0)
                        << "after item " << piece.item_type_id << " at (" << piece.x << ", " << piece.y << ")";
                }
                EXPECT_TRUE(scheme.leaf(node));
                EXPECT_EQ(node->number_of_bins, test.bins);
            }
}

// A search whose queue never overflows is exhaustive up to dominance and bounds, so it must end
// with the perfect packing: a miss here is a pruning fault, not a narrow beam.
TEST(RectanglePerfectPacking, ExhaustiveSearchFindsThePerfectPacking)
{
    struct Case {
        int pieces;
        BinPos bins;
        Objective objective;
        GuideId guide_id;
    };
    const std::vector<Case> cases = {
        {5, 1, Objective::Knapsack, 4},
        {5, 1, Objective::BinPacking, 0},
        {3, 2, Objective::BinPacking, 1},
    };
    for (const Case& test : cases)
        for (std::uint64_t seed = 1; seed <= 6; ++seed)
            for (const Direction direction : {Direction::X, Direction::Y}) {
                SCOPED_TRACE(case_name(seed, test.pieces, test.bins, direction, test.objective));
                const PerfectPacking packing = perfect_guillotine_packing(seed, test.pieces, test.bins);
                const Instance instance =
                    perfect_packing_instance(packing, test.objective, test.bins + (test.objective == Objective::BinPacking));
                BranchingScheme scheme(instance, scheme_parameters(direction, test.guide_id));
                treesearch::IterativeBeamSearch2Parameters<BranchingScheme> parameters;
                parameters.verbosity_level = 0;
                parameters.minimum_size_of_the_queue = 1 << 20;
                parameters.maximum_size_of_the_queue = 1 << 20;
                const auto output = treesearch::iterative_beam_search_2(scheme, parameters);
                ASSERT_TRUE(output.search_complete);
                const BranchingScheme::NodePtr& best = output.solution_pool.best();
                EXPECT_TRUE(scheme.leaf(best));
                EXPECT_EQ(best->number_of_bins, test.bins);
            }
}

}  // namespace
}  // namespace packing::rectangle
