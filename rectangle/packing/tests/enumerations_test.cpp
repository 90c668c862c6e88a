/*
 * Tests the words by which enumerations are read from and printed to streams. Objectives are
 * checked in both directions, optimisation modes by reading and problem types by printing. Two
 * small helpers wrap a value or a text in a string stream, and the tests compare the outcome with
 * names written out in full. A refused word must fail the stream and leave the target as it was.
 */
#include "rectangle/packing/objective.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/problem_type.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace packing {
namespace {

template <typename Enum>
std::string printed(Enum value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

// The stream's state after the extraction is the result; `value` is a reference so that the caller
// can see whether a failed read touched it.
template <typename Enum>
bool read(const std::string& text, Enum& value)
{
    std::istringstream is(text);
    return static_cast<bool>(is >> value);
}

TEST(PackingObjective, EveryAcceptedWordAndPrintedName)
{
    struct Case {
        Objective value;
        std::vector<std::string> words;  // the printed name is the second
    };
    const std::vector<Case> cases = {
        {Objective::BinPacking, {"bin-packing", "BinPacking", "BPP"}},
        {Objective::BinPackingWithLeftovers, {"bin-packing-with-leftovers", "BinPackingWithLeftovers", "BPPL"}},
        {Objective::OpenDimensionX, {"open-dimension-x", "OpenDimensionX", "ODX"}},
        {Objective::OpenDimensionY, {"open-dimension-y", "OpenDimensionY", "ODY"}},
        {Objective::OpenDimensionZ, {"open-dimension-z", "OpenDimensionZ", "ODZ"}},
        {Objective::OpenDimensionXY, {"open-dimension-xy", "OpenDimensionXY", "ODXY"}},
        {Objective::Knapsack, {"knapsack", "Knapsack", "KP"}},
        {Objective::VariableSizedBinPacking, {"variable-sized-bin-packing", "VariableSizedBinPacking", "VBPP"}},
        {Objective::SequentialOneDimensionalRectangleSubproblem,
         {"sequential-onedimensional-rectangle-subproblem", "SequentialOneDimensionalRectangleSubproblem", "BDRS"}},
        {Objective::Feasibility, {"feasibility", "Feasibility", "F"}},
        {Objective::BinPackingCuttingCost, {"bin-packing-cutting-cost", "BinPackingCuttingCost", "BPPCC"}},
    };
    for (const Case& c : cases) {
        for (const std::string& word : c.words) {
            // Starts from a value other than the expected one, so that a read which succeeds
            // without assigning is caught.
            Objective value = c.value == Objective::BinPacking ? Objective::Knapsack : Objective::BinPacking;
            EXPECT_TRUE(read(word, value)) << word;
            EXPECT_EQ(value, c.value) << word;
        }
        EXPECT_EQ(printed(c.value), c.words[1]);
    }
    // The cast makes a value that has no name, which must print as empty text.
    EXPECT_EQ(printed(static_cast<Objective>(11)), "");
}

TEST(PackingObjective, UnknownWordsFailAndLeaveTheValue)
{
    // Near misses show that matching is exact: "Bin-Packing" and "bpp" differ from accepted words
    // only in case, and "binpacking" lacks the hyphen. The empty and blank texts hold no word at
    // all.
    for (const std::string text : {"Bin-Packing", "bpp", "", "   ", "binpacking"}) {
        Objective value = Objective::Knapsack;
        EXPECT_FALSE(read(text, value)) << '"' << text << '"';
        EXPECT_EQ(value, Objective::Knapsack) << text;
    }

    // Leading blanks are skipped and reading stops at the blank after the word, so the rest of the
    // text does not spoil the match.
    Objective value = Objective::Knapsack;
    EXPECT_TRUE(read("  bin-packing and more words", value));
    EXPECT_EQ(value, Objective::BinPacking);

    // With failbit in the exception mask the refused word throws from the extraction itself, so
    // the reader has to report failure through the stream's state.
    std::istringstream raising("nonsense");
    raising.exceptions(std::ios::failbit);
    EXPECT_THROW(raising >> value, std::ios_base::failure);
}

TEST(PackingOptimizationMode, AcceptedWords)
{
    struct Case {
        std::string word;
        OptimizationMode value;
    };
    for (const Case& c : std::vector<Case>{{"anytime", OptimizationMode::Anytime},
                                           {"Anytime", OptimizationMode::Anytime},
                                           {"not-anytime", OptimizationMode::NotAnytime},
                                           {"NotAnytime", OptimizationMode::NotAnytime},
                                           {"not-anytime-deterministic", OptimizationMode::NotAnytimeDeterministic},
                                           {"NotAnytimeDeterministic", OptimizationMode::NotAnytimeDeterministic},
                                           {"not-anytime-sequential", OptimizationMode::NotAnytimeSequential},
                                           {"NotAnytimeSequential", OptimizationMode::NotAnytimeSequential}}) {
        OptimizationMode value = OptimizationMode::Anytime;
        // The start value must differ from the expected mode here too, so Anytime is the one case
        // that begins elsewhere.
        if (c.value == OptimizationMode::Anytime)
            value = OptimizationMode::NotAnytime;
        EXPECT_TRUE(read(c.word, value)) << c.word;
        EXPECT_EQ(value, c.value) << c.word;
    }
    // NotAnytime is the start value because a match that ignored case would turn "ANYTIME" into
    // Anytime and so be noticed.
    OptimizationMode value = OptimizationMode::NotAnytime;
    EXPECT_FALSE(read("ANYTIME", value));
    EXPECT_EQ(value, OptimizationMode::NotAnytime);
}

TEST(PackingProblemType, PrintedNames)
{
    EXPECT_EQ(printed(ProblemType::RectangleGuillotine), "RectangleGuillotine");
    EXPECT_EQ(printed(ProblemType::Rectangle), "Rectangle");
    EXPECT_EQ(printed(ProblemType::OneDimensional), "OneDimensional");
    EXPECT_EQ(printed(ProblemType::Box), "Box");
    EXPECT_EQ(printed(ProblemType::BoxStacks), "BoxStacks");
    EXPECT_EQ(printed(ProblemType::Irregular), "Irregular");
    // Irregular is 5, so 6 lies just past the last enumerator and has no name to print.
    EXPECT_EQ(printed(static_cast<ProblemType>(6)), "");
}

}  // namespace
}  // namespace packing
