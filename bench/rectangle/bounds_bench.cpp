// Bounds of the exact and bounding methods of the rectangle engine.
//
// Usage: rectangle_bounds_bench [--seconds S] [--instances DIR] [--output PATH] [--part knapsack|binpacking]
//
// Knapsack part, on okp1–okp5 and ngcutap01–ngcutap21 (one sheet of at most 100 × 100): the
// engine's knapsack bound after a run of S seconds (10 by default) against the trivial bound and
// the published optimum, the bar relaxation's own bound and run time, and how long after its
// limit the engine answered.
// Bin-packing part, on generated oriented instances of 20 to 100 parts (a fixed seed): the
// area bound, the conservative-scales bound and time, the Benders decomposition's bound, best
// packing and time (S seconds each), and the engine's best packing at S seconds.
// Prints one row per instance and writes every figure as JSON. Exits 1 when a bound passes a
// known optimum or a packing found, or when the bar bound is looser than the trivial one.
//
// Figures of 17 December 2026 (release build, --seconds 10, the two parts side by side on a
// shared 8-core machine; results/bounds_knapsack.json and results/bounds_binpacking.json):
// - knapsack: no bound passes a published optimum or a packing found; the bar bound is never
//   looser than the trivial one (okp1 28717 against 29237, optimum 27718; ngcutap01 186.5
//   against 219.3, optimum 164) and takes 0.002 to 0.16 s; the engine closes ngcutap01–08,
//   10, 11, 13 and 16 before its limit and answers at most 0.62 s after it (okp2).
// - bin packing, 20 to 100 oriented parts of 10 to 60 in 100 × 100: conservative scales and
//   Benders give the area bound (4, 5, 9, 11, 11); scales take 0.17 to 10.0 s (100 parts: the
//   limit, then the sizes themselves); Benders packs the 20 parts in 4 bins (optimal) in 3.3 s
//   and runs to its limit on the larger ones; the engine answers at most 0.23 s late.

#include "rectangle/bar_relaxation/bar_relaxation.hpp"
#include "rectangle/benders/benders_decomposition.hpp"
#include "rectangle/conservative_scales/conservative_scales.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/optimizer/trivial_bounds.hpp"
#include "rectangle/program/sidecar.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace packing;
using namespace packing::rectangle;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Published optima: okp (Fekete & Schepers 1997), ngcutap01–12 (Beasley 1985, Table 1).
const std::map<std::string, double> kPublishedOptima = {
    {"okp1", 27718},     {"okp2", 22502},     {"okp3", 24019},     {"okp4", 32893},     {"okp5", 27923},
    {"ngcutap01", 164},  {"ngcutap02", 230},  {"ngcutap03", 247},  {"ngcutap04", 268},  {"ngcutap05", 358},
    {"ngcutap06", 289},  {"ngcutap07", 430},  {"ngcutap08", 834},  {"ngcutap09", 924},  {"ngcutap10", 1452},
    {"ngcutap11", 1688}, {"ngcutap12", 1865},
};

Instance read_instance(const std::string& path)
{
    std::ifstream file(path);
    InstanceBuilder builder;
    builder.read(file);
    return builder.build();
}

double trivial_knapsack_bound(const Instance& instance)
{
    rectangle::Output output(instance);
    packing::Parameters<Instance, Solution, rectangle::Output> parameters;
    parameters.verbosity_level = 0;
    AlgorithmFormatter formatter(instance, parameters, output);
    update_trivial_bounds(instance, formatter);
    return output.knapsack_bound;
}

struct EngineRun {
    rectangle::Output output;
    double seconds;
};

EngineRun run_engine(const Instance& instance, double seconds)
{
    OptimizeParameters parameters = engine_parameters(seconds);
    const Clock::time_point start = Clock::now();
    rectangle::Output output = optimize(instance, parameters);
    return {std::move(output), seconds_since(start)};
}

// Oriented parts of 10 to 60 on a side in 100 × 100 sheets.
Instance generated_instance(int parts, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<Length> side(10, 60);
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    builder.set_bin_type_copies(builder.add_bin_type(100, 100), parts);
    for (int k = 0; k < parts; ++k)
        builder.add_item_type(side(random), side(random), true);
    return builder.build();
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    std::string instances = std::string(BRENNHOLT_SOURCE_DIR) + "/../shared/bench-data/rect";
    std::string output_path = std::string(BRENNHOLT_SOURCE_DIR) + "/bench/rectangle/results/bounds.json";
    std::string part;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string option = argv[k];
        if (option == "--seconds")
            seconds = std::stod(argv[k + 1]);
        else if (option == "--instances")
            instances = argv[k + 1];
        else if (option == "--output")
            output_path = argv[k + 1];
        else if (option == "--part")
            part = argv[k + 1];
    }
    bool failed = false;
    nlohmann::json results;
    results["seconds"] = seconds;

    if (part.empty() || part == "knapsack") {
        std::vector<std::string> names;
        for (int k = 1; k <= 5; ++k)
            names.push_back("okp" + std::to_string(k));
        for (int k = 1; k <= 21; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "ngcutap%02d", k);
            names.emplace_back(name);
        }
        std::printf("%-10s %10s %10s %10s %8s %10s %10s %8s\n", "instance", "optimum", "trivial", "bar", "bar s",
                    "engine", "best", "late s");
        for (const std::string& name : names) {
            const Instance instance = read_instance(instances + "/" + name + ".json");
            const double trivial = trivial_knapsack_bound(instance);

            BarRelaxationParameters bar_parameters;
            bar_parameters.verbosity_level = 0;
            bar_parameters.timer.time_limit = seconds;
            bar_parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
            Clock::time_point start = Clock::now();
            const BarRelaxationOutput bar = bar_relaxation(instance, bar_parameters);
            const double bar_seconds = seconds_since(start);

            const EngineRun engine = run_engine(instance, seconds);
            const double bound = engine.output.knapsack_bound;
            const double best = engine.output.solution_pool.best().profit();
            const auto optimum = kPublishedOptima.find(name);
            const double known = optimum != kPublishedOptima.end() ? optimum->second : best;
            std::printf("%-10s %10s %10.1f %10.1f %8.3f %10.1f %10.0f %8.3f\n", name.c_str(),
                        optimum != kPublishedOptima.end() ? std::to_string(static_cast<long>(known)).c_str() : "-",
                        trivial, bar.knapsack_bound, bar_seconds, bound, best, engine.seconds - seconds);
            // A bound may not pass below the optimum (or a packing found), and the bar bound must
            // be no looser than the trivial one.
            if (bound < known - 1e-6 || bar.knapsack_bound < known - 1e-6 || bar.knapsack_bound > trivial + 1e-6)
                failed = true;
            results["knapsack"].push_back({{"instance", name},
                                           {"published_optimum", optimum != kPublishedOptima.end()
                                                                     ? nlohmann::json(known)
                                                                     : nlohmann::json(nullptr)},
                                           {"trivial_bound", trivial},
                                           {"bar_relaxation_bound", bar.knapsack_bound},
                                           {"bar_relaxation_seconds", bar_seconds},
                                           {"engine_bound", bound},
                                           {"engine_best_profit", best},
                                           {"engine_seconds", engine.seconds}});
        }
    }

    if (part.empty() || part == "binpacking") {
        std::printf("%-8s %6s %6s %8s %8s %6s %6s %8s %6s %8s\n", "parts", "area", "scales", "scales s", "benders",
                    "bd bins", "bd it", "bd s", "engine", "late s");
        for (int parts = 20; parts <= 100; parts += 20) {
            const Instance instance = generated_instance(parts, static_cast<unsigned>(parts));
            double area = 0;
            for (const ItemType& item_type : instance.item_types())
                area += static_cast<double>(item_type.area());
            const auto area_bound = static_cast<std::int64_t>(std::ceil(area / 10000.0 - 1e-9));

            ConservativeScalesParameters scales_parameters;
            scales_parameters.verbosity_level = 0;
            scales_parameters.timer.time_limit = seconds;
            scales_parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
            Clock::time_point start = Clock::now();
            const ConservativeScalesOutput scales = conservative_scales(instance, scales_parameters);
            const double scales_seconds = seconds_since(start);

            BendersDecompositionParameters benders_parameters;
            benders_parameters.verbosity_level = 0;
            benders_parameters.timer.time_limit = seconds;
            benders_parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
            start = Clock::now();
            const BendersDecompositionOutput benders = benders_decomposition(instance, benders_parameters);
            const double benders_seconds = seconds_since(start);
            const Solution& benders_best = benders.solution_pool.best();

            const EngineRun engine = run_engine(instance, seconds);
            const Solution& best = engine.output.solution_pool.best();
            const BinCount engine_bins = best.feasible() ? best.number_of_bins() : -1;
            std::printf("%-8d %6ld %6ld %8.3f %8ld %6ld %6lu %8.3f %6ld %8.3f\n", parts,
                        static_cast<long>(area_bound), static_cast<long>(scales.bin_packing_bound), scales_seconds,
                        static_cast<long>(benders.bin_packing_bound),
                        static_cast<long>(benders_best.feasible() ? benders_best.number_of_bins() : -1),
                        static_cast<unsigned long>(benders.number_of_iterations), benders_seconds,
                        static_cast<long>(engine_bins), engine.seconds - seconds);
            if (engine_bins >= 0
                && (scales.bin_packing_bound > engine_bins || benders.bin_packing_bound > engine_bins))
                failed = true;
            if (benders_best.feasible()
                && (scales.bin_packing_bound > benders_best.number_of_bins()
                    || engine.output.bin_packing_bound > benders_best.number_of_bins()))
                failed = true;
            results["binpacking"].push_back({{"parts", parts},
                                             {"area_bound", area_bound},
                                             {"conservative_scales_bound", scales.bin_packing_bound},
                                             {"conservative_scales_seconds", scales_seconds},
                                             {"benders_bound", benders.bin_packing_bound},
                                             {"benders_bins", benders_best.feasible() ? benders_best.number_of_bins() : -1},
                                             {"benders_iterations", benders.number_of_iterations},
                                             {"benders_seconds", benders_seconds},
                                             {"engine_bound", engine.output.bin_packing_bound},
                                             {"engine_bins", engine_bins},
                                             {"engine_seconds", engine.seconds}});
        }
    }

    std::ofstream(output_path) << results.dump(1) << "\n";
    if (failed)
        std::printf("FAILED: a bound passes a known optimum or a packing, or the bar bound is looser than the trivial one\n");
    return failed ? 1 : 0;
}
