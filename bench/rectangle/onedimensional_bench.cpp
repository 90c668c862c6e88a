// The one-dimensional tree search on the generated bin-packing sets of onedimensional/, whose
// optimum is known by construction: for each instance and time limit, the bins of the best
// packing, the seconds (of wall time and of processor time over all threads) to it, the
// search or job that found it, and the nodes the beam searches generated per second. Prints a
// line per run and a summary per set, and writes every run with its packing (the item lengths
// of each bin) to the output file, which check_onedimensional.py verifies.
//
// With --optimize the whole one-dimensional optimiser runs instead (its reduction, bounds and
// jobs side by side on as many processors as the process may use, recorded as "cpus"), and
// the rectangle engine's time to answer 100 squares of 40 on sheets of 100 under a 10 s limit
// (the dual feasible functions prove 25 sheets, which the search reaches) is measured too.
//
// Usage: onedimensional_bench OUTPUT.json [SECONDS ...] [--only NAME-PREFIX] [--optimize]
// (default time limits 1 and 10; pin it, e.g. taskset -c 0,1).

#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/onedimensional/tree_search.hpp"
#include "rectangle/program/sidecar.hpp"

#include <sched.h>
#include <time.h>

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace packing;
using namespace packing::onedimensional;

struct Run {
    std::string set;
    std::string name;
    double seconds;
    std::int64_t optimum;
    std::int64_t bins;
    // The bound the search proved (a pass that dropped no node).
    std::int64_t bound;
    double time_to_best;
    // Processor seconds of the whole process (every thread) up to the best packing and in all:
    // on a shared machine they show how much of its processors the run really had.
    double cpu_to_best;
    std::int64_t nodes;
    double elapsed;
    double cpu;
    // The comment of the best packing: the job (and run) that found it.
    std::string found_by;
    nlohmann::json packing;
};

// Equal lengths make one item type with copies; the longest item type comes first.
Instance build_instance(const nlohmann::json& document)
{
    InstanceBuilder builder;
    builder.set_objective(Objective::BinPacking);
    const BinTypeId bin = builder.add_bin_type(document.at("capacity").get<Length>());
    builder.set_bin_type_copies(bin, -1);
    std::map<Length, ItemCount, std::greater<>> copies;
    for (const auto& length : document.at("lengths"))
        ++copies[length.get<Length>()];
    for (const auto& [length, count] : copies)
        builder.set_item_type_copies(builder.add_item_type(length), count);
    return builder.build();
}

// The machine's load averages over 1, 5 and 15 minutes: on a shared machine the wall-time
// figures mean little without them.
std::vector<double> load_averages()
{
    std::ifstream file("/proc/loadavg");
    std::vector<double> averages(3, 0.0);
    for (double& average : averages)
        file >> average;
    return averages;
}

// Per set and time limit: the runs that reached the optimum and those that also proved it.
void print_summary(const std::vector<Run>& runs)
{
    std::map<std::pair<std::string, double>, std::array<int, 3>> counts;
    for (const Run& run : runs) {
        std::array<int, 3>& count = counts[{run.set, run.seconds}];
        ++count[0];
        count[1] += run.bins == run.optimum ? 1 : 0;
        count[2] += run.bins == run.optimum && run.bound == run.optimum ? 1 : 0;
    }
    for (const auto& [key, count] : counts)
        std::printf("%-10s %5.1fs  optimum found %2d/%d, proved %2d/%d\n", key.first.c_str(), key.second, count[1],
                    count[0], count[2], count[0]);
}

// The processors this process may run on.
int number_of_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

// The processor seconds this process has used, over all its threads.
double process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The best bins found, and the time and processor seconds (from `cpu_start`) when they were
// first found.
struct Progress {
    BinCount bins = -1;
    double time = 0;
    double cpu_start = process_cpu_seconds();
    double cpu = 0;

    void update(const onedimensional::Output& output)
    {
        const Solution& best = output.solution_pool.best();
        if (best.feasible() && best.number_of_bins() != bins) {
            bins = best.number_of_bins();
            time = output.time;
            cpu = process_cpu_seconds() - cpu_start;
        }
    }
};

// The whole optimiser, anytime, as the rectangle engine would call it.
onedimensional::Output run_optimize(const Instance& instance, double seconds, Progress& progress,
                                    std::int64_t& nodes)
{
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = seconds;
    parameters.linear_programming_solver = columngeneration::SolverName::Highs;
    parameters.new_solution_callback = [&progress](const onedimensional::Output& output) { progress.update(output); };
    nodes = 0;
    return optimize(instance, parameters);
}

onedimensional::Output run_tree_search(const Instance& instance, double seconds, Progress& progress,
                                       std::int64_t& nodes)
{
    TreeSearchParameters parameters;
    parameters.verbosity_level = 0;
    parameters.timer.time_limit = seconds;
    parameters.new_solution_callback = [&progress](const onedimensional::Output& output) { progress.update(output); };
    const TreeSearchOutput output = tree_search(instance, parameters);
    nodes = output.number_of_nodes;
    return output;
}

Run solve(const std::string& set, const nlohmann::json& document, double seconds, bool whole_optimizer)
{
    const Instance instance = build_instance(document);
    Progress progress;
    std::int64_t nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    const onedimensional::Output output = whole_optimizer ? run_optimize(instance, seconds, progress, nodes)
                                                          : run_tree_search(instance, seconds, progress, nodes);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = process_cpu_seconds() - progress.cpu_start;
    const double time_to_best = progress.time;

    const Solution& best = output.solution_pool.best();
    nlohmann::json packing = nlohmann::json::array();
    for (const SolutionBin& bin : best.bins()) {
        if (bin.items.empty())
            continue;
        nlohmann::json lengths = nlohmann::json::array();
        for (const SolutionItem& item : bin.items)
            lengths.push_back(instance.item_type(item.item_type_id).length);
        for (BinCount copy = 0; copy < bin.copies; ++copy)
            packing.push_back(lengths);
    }
    return {set,
            document.at("name").get<std::string>(),
            seconds,
            document.at("optimum").get<std::int64_t>(),
            best.feasible() ? best.number_of_bins() : -1,
            output.bin_packing_bound,
            time_to_best,
            progress.cpu,
            nodes,
            elapsed,
            cpu,
            output.solution_pool.best_comment(),
            std::move(packing)};
}

// The engine's answer to 100 squares of 40 on sheets of 100 under a 10 s limit, in seconds of
// wall time, over a few runs.
std::vector<double> time_engine_squares()
{
    const std::string request = R"({"seconds": 10, "instance": {"objective": "bin-packing",
        "bin_types": [{"x": 100, "y": 100, "copies": 100}], "item_types": [{"x": 40, "y": 40, "copies": 100}]}})";
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        std::istringstream input(request);
        const auto start = std::chrono::steady_clock::now();
        const rectangle::RectangleSidecarAnswer answer = rectangle::answer_rectangle_request(input);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const nlohmann::json output = nlohmann::json::parse(answer.line).at("output");
        std::printf("engine squares: %.3fs  bins %lld  bound %lld\n", times.back(),
                    static_cast<long long>(output.at("Solution").at("NumberOfBins").get<std::int64_t>()),
                    static_cast<long long>(output.at("BinPackingBound").get<std::int64_t>()));
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: onedimensional_bench OUTPUT.json [SECONDS ...] [--only NAME-PREFIX]" << std::endl;
        return 2;
    }
    const std::string output_path = argv[1];
    std::vector<double> time_limits;
    std::string only;
    bool whole_optimizer = false;
    for (int position = 2; position < argc; ++position) {
        const std::string argument = argv[position];
        if (argument == "--only" && position + 1 < argc)
            only = argv[++position];
        else if (argument == "--optimize")
            whole_optimizer = true;
        else
            time_limits.push_back(std::stod(argument));
    }
    if (time_limits.empty())
        time_limits = {1, 10};

    const std::vector<double> load_at_start = load_averages();
    std::vector<Run> runs;
    for (const std::string set : {"triplets", "cut_bins"}) {
        std::ifstream file(std::string(BRENNHOLT_SOURCE_DIR) + "/bench/rectangle/onedimensional/" + set + ".json");
        const nlohmann::json sets = nlohmann::json::parse(file);
        for (const double seconds : time_limits) {
            for (const auto& document : sets.at("instances")) {
                if (document.at("name").get<std::string>().rfind(only, 0) != 0)
                    continue;
                runs.push_back(solve(set, document, seconds, whole_optimizer));
                const Run& run = runs.back();
                std::printf("%-16s %5.1fs  bins %4lld (optimum %4lld, proved %4lld)  best after %7.3fs (%7.3f cpu s)  "
                            "%10.0f nodes/s  %4.2f cpus  by %s\n",
                            run.name.c_str(), seconds, static_cast<long long>(run.bins),
                            static_cast<long long>(run.optimum), static_cast<long long>(run.bound), run.time_to_best,
                            run.cpu_to_best, static_cast<double>(run.nodes) / run.elapsed, run.cpu / run.elapsed,
                            run.found_by.c_str());
                std::fflush(stdout);
            }
        }
    }

    print_summary(runs);
    const std::vector<double> load_at_end = load_averages();
    std::printf("load averages: at start %.2f %.2f %.2f, at end %.2f %.2f %.2f; %d cpus\n", load_at_start[0],
                load_at_start[1], load_at_start[2], load_at_end[0], load_at_end[1], load_at_end[2], number_of_cpus());

    nlohmann::json document = {{"runs", nlohmann::json::array()},
                               {"algorithm", whole_optimizer ? "optimize" : "tree_search"},
                               {"cpus", number_of_cpus()},
                               {"load_averages_at_start", load_at_start},
                               {"load_averages_at_end", load_at_end}};
    if (whole_optimizer)
        document["engine_squares_seconds"] = time_engine_squares();
    for (const Run& run : runs)
        document["runs"].push_back({{"set", run.set},
                                    {"name", run.name},
                                    {"seconds", run.seconds},
                                    {"optimum", run.optimum},
                                    {"bins", run.bins},
                                    {"bound", run.bound},
                                    {"time_to_best", run.time_to_best},
                                    {"cpu_to_best", run.cpu_to_best},
                                    {"cpu", run.cpu},
                                    {"nodes", run.nodes},
                                    {"elapsed", run.elapsed},
                                    {"nodes_per_second", static_cast<double>(run.nodes) / run.elapsed},
                                    {"found_by", run.found_by},
                                    {"packing", run.packing}});
    std::ofstream out(output_path);
    out << document.dump() << std::endl;
    return out ? 0 : 1;
}
