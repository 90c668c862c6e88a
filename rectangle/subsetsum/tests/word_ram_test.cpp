/*
 * Checks the subset-sum solver, its multiple-choice counterpart and the bit-shift primitives
 * against answers worked out by hand or by a slow model. solve and solve_groups turn a short
 * literal list into an instance, run the solver silently and cut its output down to an Answer,
 * which the tables of cases compare. The shift test leaves the solvers out and checks
 * or_shifted_words and largest_set_bit one sum at a time. The remaining tests cover refused input
 * and the recorded JSON.
 */
#include "rectangle/multiplechoicesubsetsum/dynamic_programming_bellman_word_ram.hpp"
#include "rectangle/subsetsum/dynamic_programming_bellman_word_ram.hpp"
#include "rectangle/subsetsum/word_shift.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace subsetsum {
namespace {

namespace mcss = multiplechoicesubsetsum;

// Far more than these small cases need, so a run is cut short only where a test passes its own
// limit, such as 0.
constexpr double kNoLimit = 1e9;

// What a run answers: value, bound and, for subset sum, the reachable sums of the first word.
struct Answer {
    Weight value;
    Weight bound;
    // Stays 0 in the answers of solve_groups, which fills only the value and the bound; compare it
    // only after solve.
    std::uint64_t first_word = 0;
};

Answer solve(const std::vector<Weight>& weights, Weight capacity, double time_limit = kNoLimit)
{
    InstanceBuilder builder;
    builder.set_capacity(capacity);
    for (const Weight weight : weights)
        builder.add_item(weight);
    const Instance instance = builder.build();
    Parameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = time_limit;
    const DynamicProgrammingBellmanWordRamOutput output = dynamic_programming_bellman_word_ram(instance, parameters);
    // Only plain numbers leave here: the solution inside the output keeps a pointer to the local
    // instance, which dies at this return. front() needs at least one word, even for capacity 0,
    // where the empty sum still takes a bit.
    return {output.value, output.bound, output.words.front()};
}

// Group ids may leave gaps: {0, 3} and {4, 5} put one item each in groups 0 and 4, with nothing in
// 1 to 3.
struct Choice {
    mcss::GroupId group_id;
    Weight weight;
};

Answer solve_groups(const std::vector<Choice>& items, Weight capacity, double time_limit = kNoLimit)
{
    mcss::InstanceBuilder builder;
    builder.set_capacity(capacity);
    for (const Choice& item : items)
        builder.add_item(item.group_id, item.weight);
    const mcss::Instance instance = builder.build();
    mcss::Parameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = time_limit;
    const mcss::Output output = mcss::dynamic_programming_bellman_word_ram(instance, parameters);
    return {output.value, output.bound};
}

// Builds the expected first word of a set. Each sum must lie in 0 to 63, since a shift by 64 or
// more is undefined; {0, 5, 7, 12} gives 1 + 32 + 128 + 4096 = 4257.
std::uint64_t bits(std::initializer_list<int> sums)
{
    std::uint64_t word = 0;
    for (const int sum : sums)
        word |= std::uint64_t{1} << sum;
    return word;
}

TEST(SubsetSumWordRam, FindsTheLargestReachableSum)
{
    struct Case {
        const char* name;
        std::vector<Weight> weights;
        Weight capacity;
        Weight expected;
    };
    // The sums are placed around word borders: 64 and 128 shift by whole words with no bits left
    // over, while 63 + 65 + 1 + 127 = 256 lands on bit 0 of word 4. With 5, 7 and 3 under capacity
    // 11, the candidates 12 and 15 are too large and 10 = 7 + 3 wins.
    const std::vector<Case> cases = {
        {"whole-word shifts", {64, 128}, 200, 192},
        {"capacity reached", {5, 7, 3}, 12, 12},
        {"capacity missed", {5, 7, 3}, 11, 10},
        {"capacity 0", {4, 9}, 0, 0},
        {"an item heavier than the capacity", {50, 3, 4}, 10, 7},
        {"weights of 0", {0, 0, 6}, 10, 6},
        {"sums across words", {63, 65, 1, 127}, 300, 256},
        {"no items", {}, 5, 0},
    };
    for (const Case& test : cases) {
        const Answer answer = solve(test.weights, test.capacity);
        EXPECT_EQ(answer.value, test.expected) << test.name;
        EXPECT_EQ(answer.bound, test.expected) << test.name;
    }
    // 12 is reachable after 5 and 7: the 3 is never read (no sum 3, 8, 10 or 15).
    EXPECT_EQ(solve({5, 7, 3}, 12).first_word, bits({0, 5, 7, 12}));
}

TEST(SubsetSumWordRam, ATimeLimitOfZeroLeavesOnlyTheEmptySum)
{
    // The run stops before it reads an item, so only bit 0, the empty sum, is set. The bound keeps
    // its starting value, the capacity, because nothing smaller was proven.
    const Answer answer = solve({5, 7, 3}, 12, 0);
    EXPECT_EQ(answer.value, 0);
    EXPECT_EQ(answer.bound, 12);
    EXPECT_EQ(answer.first_word, 1U);
}

TEST(MultipleChoiceSubsetSumWordRam, TakesAtMostOneItemPerGroup)
{
    struct Case {
        const char* name;
        std::vector<Choice> items;
        Weight capacity;
        Weight expected;
    };
    // Groups {3, 5} and {4, 6}: sums 0, 3, 4, 5, 6, 7, 9, 11 (8 = 3 + 5 takes one group twice).
    const std::vector<Choice> two_groups = {{0, 3}, {0, 5}, {1, 4}, {1, 6}};
    // The last case needs all three groups: 64 + 65 + 129 = 258, bit 2 of word 4. In the case with
    // the heavy item, 30 drops out and group 1 gives 4, not 4 + 2 = 6.
    const std::vector<Case> cases = {
        {"two groups, capacity 10", two_groups, 10, 9},
        {"two groups, capacity 11", two_groups, 11, 11},
        {"two groups, capacity 8", two_groups, 8, 7},
        {"empty groups between", {{0, 3}, {4, 5}}, 10, 8},
        {"an item heavier than the capacity", {{0, 30}, {1, 4}, {1, 2}}, 10, 4},
        {"single items across words", {{0, 64}, {1, 65}, {2, 129}}, 300, 258},
    };
    for (const Case& test : cases) {
        const Answer answer = solve_groups(test.items, test.capacity);
        EXPECT_EQ(answer.value, test.expected) << test.name;
        EXPECT_EQ(answer.bound, test.expected) << test.name;
    }
    const Answer stopped = solve_groups(two_groups, 10, 0);
    EXPECT_EQ(stopped.value, 0);
    EXPECT_EQ(stopped.bound, 10);
}

// build() is never called, so the refusal has to come from the setters themselves.
TEST(SubsetSumWordRam, RefusesNegativeNumbers)
{
    EXPECT_THROW(InstanceBuilder().set_capacity(-1), std::invalid_argument);
    EXPECT_THROW(InstanceBuilder().add_item(-2), std::invalid_argument);
    EXPECT_THROW(mcss::InstanceBuilder().set_capacity(-1), std::invalid_argument);
    EXPECT_THROW(mcss::InstanceBuilder().add_item(0, -2), std::invalid_argument);
    try {
        mcss::InstanceBuilder().add_item(-1, 2);
        // Reached only when nothing was thrown; FAIL records the failure and returns from the
        // test.
        FAIL();
    } catch (const std::invalid_argument& error) {
        const std::string message = error.what();
        // The text before the first ": " is the raising function's signature, which compilers
        // spell differently, so only the rest is compared.
        EXPECT_EQ(message.substr(message.find(": ")), ": invalid 'group_id'; group_id: -1.");
    }
}

TEST(SubsetSumWordRam, ShiftsEveryWordByEachShiftOfAGroupOnce)
{
    // Groups of shifts against a set of sums kept one sum per element: each sum moves by at
    // most one shift of the group, from the set as it was before.
    std::mt19937_64 random(5);
    constexpr std::size_t kWords = 11;
    // Lists of one, two and more shifts take the three different passes of or_shifted_words. In
    // the last list 383 = 5 * 64 + 63 moves by five whole words, so with top 9 a single block
    // covers words 6 to 9 and words 0 to 5 go one by one.
    const std::vector<std::vector<std::int64_t>> groups = {
        {0}, {1}, {63}, {64}, {65}, {127, 3}, {128, 0}, {200, 201, 5}, {383, 64, 1, 2, 9, 70, 130, 260, 31}};
    for (const std::vector<std::int64_t>& shifts : groups) {
        std::vector<std::uint64_t> words(kWords);
        // The AND of two draws sets about a quarter of the bits, which leaves enough gaps for a
        // wrongly added sum to show.
        for (std::uint64_t& word : words)
            word = random() & random();
        // A negative sum counts as absent before any indexing: it stands for the zeros that a
        // shift brings in from below.
        const auto has = [](const std::vector<std::uint64_t>& set, std::int64_t sum) {
            return sum >= 0 && ((set[static_cast<std::size_t>(sum) / 64] >> (sum % 64)) & 1U) != 0;
        };
        const std::vector<std::uint64_t> before = words;
        const std::size_t top = kWords - 2;  // the last word must stay as it was
        or_shifted_words(words.data(), top, shifts);
        for (std::int64_t sum = 0; sum < static_cast<std::int64_t>(kWords * 64); ++sum) {
            bool expected = has(before, sum);
            // Sums from 640 on belong to the last word, above top, and must equal their old state.
            if (sum < static_cast<std::int64_t>((top + 1) * 64))
                for (const std::int64_t shift : shifts)
                    expected = expected || has(before, sum - shift);
            ASSERT_EQ(has(words, sum), expected) << shifts.front() << " " << sum;
        }
        // A plain scan is the model for largest_set_bit. The limit 100 is bit 36 of word 1, so the
        // higher bits of that word must be masked off; both sides give -1 when nothing is set.
        std::int64_t largest = -1;
        for (std::int64_t sum = 0; sum <= 100; ++sum)
            if (has(words, sum))
                largest = sum;
        EXPECT_EQ(largest_set_bit(words.data(), 100), largest);
    }
}

TEST(SubsetSumWordRam, RecordsItsJsonEveryTime)
{
    InstanceBuilder builder;
    builder.set_capacity(10);
    builder.add_item(4);
    const Instance instance = builder.build();
    Parameters parameters;
    // Silence must not switch the recording off.
    parameters.verbosity_level = 0;
    const DynamicProgrammingBellmanWordRamOutput output = dynamic_programming_bellman_word_ram(instance, parameters);
    EXPECT_TRUE(output.json.contains("Parameters"));
    EXPECT_EQ(output.json["IntermediaryOutputs"].size(), 2U);  // value, then bound
    EXPECT_EQ(output.json["Output"]["Bound"], 4);
    // The run proves the sum 4 without naming the items that reach it, so the recorded solution is
    // still the empty one.
    EXPECT_EQ(output.json["Output"]["Solution"],
              (nlohmann::json{{"NumberOfItems", 0}, {"Feasible", true}, {"Weight", 0}}));
}

}  // namespace
}  // namespace subsetsum
