#pragma once

// The classic generated 0-1 knapsack classes: weights uniform in [1, R] and profits
// uncorrelated, weakly correlated, strongly correlated, or equal to the weights (subset sum);
// the capacity a fraction h / 101 of the total weight. Our own mapping of a fixed random
// stream, so that the instances are the same on every standard library.

#include "rectangle/knapsack/instance.hpp"

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace knapsack::testing {

enum class Correlation { Uncorrelated, WeaklyCorrelated, StronglyCorrelated, SubsetSum };

inline std::string_view name_of(Correlation correlation)
{
    switch (correlation) {
    case Correlation::Uncorrelated:
        return "uncorrelated";
    case Correlation::WeaklyCorrelated:
        return "weakly correlated";
    case Correlation::StronglyCorrelated:
        return "strongly correlated";
    case Correlation::SubsetSum:
        return "subset sum";
    }
    return "";
}

struct GeneratedItem {
    Weight weight;
    Profit profit;
};

struct GeneratedInstance {
    std::vector<GeneratedItem> items;
    Weight capacity;
};

inline GeneratedInstance generate(Correlation correlation, std::int64_t n, std::int64_t range, std::int64_t h,
                                  std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const auto uniform = [&random](std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(high - low + 1));
    };
    GeneratedInstance instance;
    Weight total = 0;
    for (std::int64_t index = 0; index < n; ++index) {
        const Weight weight = uniform(1, range);
        Profit profit = weight;
        switch (correlation) {
        case Correlation::Uncorrelated:
            profit = uniform(1, range);
            break;
        case Correlation::WeaklyCorrelated:
            profit = std::max<Profit>(1, uniform(weight - range / 10, weight + range / 10));
            break;
        case Correlation::StronglyCorrelated:
            profit = weight + range / 10;
            break;
        case Correlation::SubsetSum:
            break;
        }
        instance.items.push_back({weight, profit});
        total += weight;
    }
    instance.capacity = std::max<Weight>(h * total / 101, range);
    return instance;
}

inline Instance build(const GeneratedInstance& generated)
{
    IntegerProfitInstanceBuilder builder;
    builder.set_capacity(generated.capacity);
    for (const GeneratedItem& item : generated.items)
        builder.add_item(item.profit, item.weight);
    return builder.build();
}

}  // namespace knapsack::testing
