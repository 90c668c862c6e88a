/*
 * Checks the defaults of the packing parameters, what a copy carries over, and that the added
 * members leave the printed and serialised forms unchanged.
 */
#include "rectangle/packing/parameters.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace packing {
namespace {

// Empty types are enough, since only the output type appears in the callback's signature.
struct SomeInstance {};
struct SomeSolution {};
struct SomeOutput {
    int value = 0;
};

TEST(PackingParameters, DefaultsAndCopies)
{
    Parameters<SomeInstance, SomeSolution, SomeOutput> parameters;
    EXPECT_EQ(parameters.extra_count, 1);
    EXPECT_TRUE(parameters.json_search_tree_path.empty());
    // An empty std::function would throw here, so the default has to be a real callable.
    EXPECT_NO_THROW(parameters.new_solution_callback(SomeOutput{}));

    int seen = 0;
    parameters.new_solution_callback = [&seen](const SomeOutput& output) { seen = output.value; };
    parameters.timer.time_limit = 3;
    const auto copy = parameters;
    // The copied callback still refers to the same `seen`, so calling it through the copy sets the
    // local variable.
    copy.new_solution_callback(SomeOutput{7});
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(copy.timer.time_limit, 3.0);

    // The added members are neither printed nor serialised.
    std::ostringstream base_text;
    opttools::Parameters{}.format(base_text);
    std::ostringstream text;
    Parameters<SomeInstance, SomeSolution, SomeOutput>{}.format(text);
    EXPECT_EQ(text.str(), base_text.str());
    EXPECT_EQ(copy.to_json().size(), opttools::Parameters{}.to_json().size());
}

}  // namespace
}  // namespace packing
