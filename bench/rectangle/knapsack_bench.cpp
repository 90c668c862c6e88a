// The exact sub-solvers on their classic generated instances.
//
// 0-1 knapsack, primal-dual dynamic programming: weights uniform in [1, R], profits
// uncorrelated, weakly correlated, strongly correlated or equal to the weights; R = 1,000 and
// 10,000, n = 1,000 and 10,000, capacity h / 101 of the total weight for h = 10, 30, 50, 70,
// 90. Per instance: the solve time and whether value = bound (proved optimal), with the default
// parameters and with pairing on (as the one-dimensional optimiser runs it); the target is
// every n = 10,000 instance proved in under 1 s.
//
// Subset sum, word-RAM dynamic programming: C = 10^8, n = 1,000 even weights and an odd
// capacity, so that the capacity is never reached and every item is read. The figure is word
// updates per second (target: at least 10^9).
//
// Usage: rectangle_knapsack_bench [REPEATS]   (default 3; the best time of the repeats counts)
// Prints the figures and writes them as JSON to results/knapsack.json beside this file.

#include "rectangle/knapsack/dynamic_programming_primal_dual.hpp"
#include "rectangle/knapsack/tests/generated_instance.hpp"
#include "rectangle/subsetsum/dynamic_programming_bellman_word_ram.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using knapsack::testing::Correlation;

constexpr std::uint64_t kSeed = 20240611;

template <typename Run>
double best_seconds(int repeats, const Run& run)
{
    double best = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < repeats; ++repeat) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

nlohmann::json knapsack_figures(int repeats)
{
    nlohmann::json rows = nlohmann::json::array();
    std::printf("%-20s %6s %6s %3s %12s %6s %6s %14s %6s\n", "class", "R", "n", "h", "time (ms)", "proved", "calls",
                "pairing (ms)", "proved");
    int slow_or_unproved = 0;
    int slow_or_unproved_pairing = 0;
    for (const Correlation correlation : {Correlation::Uncorrelated, Correlation::WeaklyCorrelated,
                                          Correlation::StronglyCorrelated, Correlation::SubsetSum}) {
        for (const std::int64_t range : {1000, 10000}) {
            for (const std::int64_t n : {1000, 10000}) {
                for (const std::int64_t h : {10, 30, 50, 70, 90}) {
                    const knapsack::Instance instance = knapsack::testing::build(knapsack::testing::generate(
                        correlation, n, range, h, kSeed + static_cast<std::uint64_t>(range + n + h)));
                    // The solve time and whether it proved its value optimal.
                    const auto solve = [&](bool pairing) {
                        knapsack::DynamicProgrammingPrimalDualParameters parameters;
                        parameters.verbosity_level = 0;
                        parameters.pairing = pairing;
                        knapsack::DynamicProgrammingPrimalDualOutput output(instance);
                        const double seconds = best_seconds(repeats, [&] {
                            output = knapsack::dynamic_programming_primal_dual(instance, parameters);
                        });
                        const bool proved = output.value == output.bound && output.solution.profit() == output.value;
                        return std::tuple{seconds, proved, output.number_of_recursive_calls};
                    };
                    const auto [seconds, proved, calls] = solve(false);
                    const auto [pairing_seconds, pairing_proved, pairing_calls] = solve(true);
                    if (n == 10000 && (!proved || seconds >= 1.0))
                        ++slow_or_unproved;
                    if (n == 10000 && (!pairing_proved || pairing_seconds >= 1.0))
                        ++slow_or_unproved_pairing;
                    std::printf("%-20s %6lld %6lld %3lld %12.3f %6s %6lld %14.3f %6s\n",
                                std::string(knapsack::testing::name_of(correlation)).c_str(),
                                static_cast<long long>(range), static_cast<long long>(n), static_cast<long long>(h),
                                seconds * 1e3, proved ? "yes" : "NO", static_cast<long long>(calls),
                                pairing_seconds * 1e3, pairing_proved ? "yes" : "NO");
                    rows.push_back({{"class", knapsack::testing::name_of(correlation)},
                                    {"R", range},
                                    {"n", n},
                                    {"h", h},
                                    {"seconds", seconds},
                                    {"proved", proved},
                                    {"recursive_calls", calls},
                                    {"pairing_seconds", pairing_seconds},
                                    {"pairing_proved", pairing_proved},
                                    {"pairing_recursive_calls", pairing_calls}});
                }
            }
        }
    }
    std::printf("n = 10,000 instances not proved within 1 s: %d (with pairing: %d)\n\n", slow_or_unproved,
                slow_or_unproved_pairing);
    return rows;
}

nlohmann::json subset_sum_figures(int repeats)
{
    constexpr std::int64_t kCapacity = 100'000'001;  // odd: even weights never reach it
    constexpr std::int64_t kItems = 1000;
    std::mt19937_64 random(kSeed);
    subsetsum::InstanceBuilder builder;
    builder.set_capacity(kCapacity);
    std::vector<std::int64_t> weights;
    for (std::int64_t item = 0; item < kItems; ++item) {
        // Even, up to 4 * 10^5: the running total passes the capacity half way through.
        weights.push_back(2 * (1 + static_cast<std::int64_t>(random() % 200'000)));
        builder.add_item(weights.back());
    }
    const subsetsum::Instance instance = builder.build();

    // The words each item updates: from the top word its running total reaches down to the
    // word its weight shifts into.
    std::int64_t word_updates = 0;
    std::int64_t reach = 0;
    for (const std::int64_t weight : weights) {
        reach = std::min(kCapacity, reach + weight);
        word_updates += reach / 64 - weight / 64 + 1;
    }
    subsetsum::Parameters parameters;
    parameters.verbosity_level = 0;
    std::int64_t value = 0;
    const double seconds = best_seconds(repeats, [&] {
        value = subsetsum::dynamic_programming_bellman_word_ram(instance, parameters).value;
    });
    const double rate = static_cast<double>(word_updates) / seconds;
    std::printf("subset sum C = %lld, n = %lld: value %lld, %lld word updates in %.3f ms, %.3g word updates/s\n",
                static_cast<long long>(kCapacity), static_cast<long long>(kItems), static_cast<long long>(value),
                static_cast<long long>(word_updates), seconds * 1e3, rate);
    return {{"capacity", kCapacity},       {"n", kItems},        {"value", value},
            {"word_updates", word_updates}, {"seconds", seconds}, {"word_updates_per_second", rate}};
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::stoi(argv[1])) : 3;
    const nlohmann::json results = {{"knapsack", knapsack_figures(repeats)}, {"subset_sum", subset_sum_figures(repeats)}};
    std::ofstream(BRENNHOLT_BENCH_RESULTS) << results.dump(2) << std::endl;
    return 0;
}
