// The instance reduction on its own, as the optimiser runs it before any search: per instance
// its run time, the items and item types before and after, and the bins it filled itself.
//
// Usage: rectangle_reduction_bench [INSTANCE_DIR] [SECONDS]
// (default: the shared benchmark instances, the 10 s time limit of the engine benchmark)

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/reduction/reduction.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace packing;
using namespace packing::rectangle;

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path directory =
        argc > 1 ? std::filesystem::path(argv[1])
                 : std::filesystem::path(BRENNHOLT_SOURCE_DIR) / ".." / "shared" / "bench-data" / "rect";
    const double seconds = argc > 2 ? std::stod(argv[2]) : 10.0;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::printf("%-12s %10s %7s %7s %7s %7s %6s %10s\n", "instance", "time (ms)", "types", "items", "types'",
                "items'", "fixed", "infeasible");
    for (const std::filesystem::path& file : files) {
        std::ifstream is(file);
        InstanceBuilder builder;
        builder.read(is);
        const Instance instance = builder.build();

        ReductionParameters parameters;
        parameters.verbosity_level = 0;
        parameters.timer.time_limit = seconds;
        parameters.linear_programming_solver_name = columngeneration::SolverName::Highs;
        const auto start = std::chrono::steady_clock::now();
        const Reduction reduction(instance, parameters);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%-12s %10.2f %7d %7d %7d %7d %6lld %10s\n", file.stem().c_str(), elapsed.count(),
                    instance.number_of_item_types(), instance.number_of_items(),
                    reduction.instance().number_of_item_types(), reduction.instance().number_of_items(),
                    static_cast<long long>(reduction.number_of_fixed_bins()), reduction.infeasible() ? "yes" : "no");
    }
    return 0;
}
