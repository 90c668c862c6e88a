// Speed of the rectangle engine's core: a whole request answered (reading, building, checks,
// cheap bounds, algorithm choice, certificate and output), the optimiser's dispatch, the
// formatter's updates under contention, and the job runner's thread starts. No search
// algorithm runs here (they run to their time limit; tree_search_bench.py measures them), except
// on the bin packings whose parts cover more than the sheet: the engine answers them with all its
// searches at hand, and a proof before any search is what keeps them fast. Prints the
// figures and writes them as JSON (to the path of --benchmark_out, by default
// results/engine_core.json beside this file).

#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/packing/algorithm_jobs.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/program/sidecar.hpp"
#include "rectangle/solution/solution_builder.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace packing;
using namespace packing::rectangle;

const fs::path kBenchData = fs::path(BRENNHOLT_SOURCE_DIR) / ".." / "shared" / "bench-data" / "rect";

std::string text_of(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A desktop request: one sheet type, `parts` parts in 100 sizes, a third of them rotatable.
nlohmann::json sheet_instance(int parts)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::int64_t> side(1'000, 60'000);
    nlohmann::json item_types = nlohmann::json::array();
    const int sizes = std::min(parts, 100);
    for (int size = 0; size < sizes; ++size)
        item_types.push_back({{"x", side(random)},
                              {"y", side(random)},
                              {"copies", parts / sizes + (size < parts % sizes ? 1 : 0)},
                              {"oriented", size % 3 != 0}});
    return {{"objective", "bin-packing"},
            {"bin_types", {{{"x", 300'200}, {"y", 150'200}, {"copies", parts}}}},
            {"item_types", item_types}};
}

std::string request_text(const nlohmann::json& instance)
{
    return nlohmann::json{{"seconds", 1}, {"instance", instance}}.dump();
}

Instance read_instance(const std::string& text)
{
    InstanceBuilder builder;
    std::istringstream is(text);
    builder.read(is);
    return builder.build();
}

void answer(benchmark::State& state, const std::string& request)
{
    for (auto _ : state) {
        std::istringstream input(request);
        const RectangleSidecarAnswer result = answer_rectangle_request(input, AlgorithmWrappers{});
        if (result.exit_code != 0) {
            state.SkipWithError(result.line.c_str());
            return;
        }
        benchmark::DoNotOptimize(result.line.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}

void BM_AnswerBenchInstance(benchmark::State& state, const std::string& name)
{
    const fs::path path = kBenchData / (name + ".json");
    if (!fs::exists(path)) {
        state.SkipWithError("no benchmark instances beside the checkout");
        return;
    }
    answer(state, request_text(nlohmann::json::parse(text_of(path))));
}
BENCHMARK_CAPTURE(BM_AnswerBenchInstance, zw12, std::string("zw12"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AnswerBenchInstance, ngcutap21, std::string("ngcutap21"))->Unit(benchmark::kMicrosecond);

void BM_AnswerSheetRequest(benchmark::State& state)
{
    answer(state, request_text(sheet_instance(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_AnswerSheetRequest)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The largest request there may be: a small instance padded to the input limit.
void BM_AnswerRequestAtTheInputLimit(benchmark::State& state)
{
    std::string request = request_text(sheet_instance(100));
    request.resize(kMaxRequestBytes, ' ');
    answer(state, request);
}
BENCHMARK(BM_AnswerRequestAtTheInputLimit)->Unit(benchmark::kMillisecond);

// 7 × 3 parts covering 1.05 or 2.1 times one 1000 × 1000 sheet, its copies written (1) or left
// out, listed as one item type or one type per part, with the engine's search time of 10 s.
// Figures of 27 December 2026 (bench build, shared 15-core machine; results/uncoverable_sheet*.json):
// the parts' area proves every answer infeasible before any search, in 0.03-0.05 ms (one item
// type) and 80-140 ms (one type per part, nearly all of it reading the request), on one processor
// as on all. Before that proof the one-dimensional relaxation raced its share of the time limit:
// on one processor 4 of the 5 requests ran to the limit (10.0 s, proven_infeasible 0), the fifth
// was proven after 1.06 s.
std::string uncoverable_sheet_request(std::int64_t parts, bool copies_written, bool one_item_type)
{
    nlohmann::json sheet = {{"x", 1000}, {"y", 1000}};
    if (copies_written)
        sheet["copies"] = 1;
    nlohmann::json item_types = nlohmann::json::array();
    if (one_item_type)
        item_types.push_back({{"x", 7}, {"y", 3}, {"copies", parts}});
    else
        for (std::int64_t part = 0; part < parts; ++part)
            item_types.push_back({{"x", 7}, {"y", 3}});
    nlohmann::json request = {
        {"seconds", 10},
        {"instance", {{"objective", "bin-packing"}, {"bin_types", {sheet}}, {"item_types", item_types}}}};
    return request.dump();
}

void uncoverable_sheet_arguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"parts", "copies_written", "one_item_type"});
    for (const std::int64_t parts : {50'000, 100'000})
        for (const std::int64_t copies_written : {1, 0})
            benchmark->Args({parts, copies_written, 1});
    benchmark->Args({100'000, 1, 0});
}

void BM_AnswerUncoverableSheet(benchmark::State& state)
{
    const std::string request = uncoverable_sheet_request(state.range(0), state.range(1) != 0, state.range(2) != 0);
    double proven = 0;
    for (auto _ : state) {
        std::istringstream input(request);
        const RectangleSidecarAnswer result = answer_rectangle_request(input);
        if (result.exit_code != 0) {
            state.SkipWithError(result.line.c_str());
            return;
        }
        if (nlohmann::json::parse(result.line)["output"]["IsProvenInfeasible"] == true)
            ++proven;
    }
    // The share of the answers that say the sheet cannot hold the parts: 1 when every one does.
    state.counters["proven_infeasible"] = benchmark::Counter(proven, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_AnswerUncoverableSheet)->Apply(uncoverable_sheet_arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// Of the answer above, the share of reading and building the instance.
void BM_ReadUncoverableSheet(benchmark::State& state)
{
    const std::string request = uncoverable_sheet_request(state.range(0), state.range(1) != 0, state.range(2) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(read_rectangle_request(request).instance.number_of_items());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_ReadUncoverableSheet)->Apply(uncoverable_sheet_arguments)->Unit(benchmark::kMillisecond);

void BM_OptimizeDispatch(benchmark::State& state)
{
    const Instance instance = read_instance(sheet_instance(10'000).dump());
    OptimizeParameters parameters;
    parameters.verbosity_level = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(optimize(instance, parameters, AlgorithmWrappers{}).bin_packing_bound);
}
BENCHMARK(BM_OptimizeDispatch)->Unit(benchmark::kMicrosecond);

// Jobs report far more often than they improve: the updates that change nothing, from
// several threads at once on one formatter.
void BM_FormatterUpdatesWithoutImprovement(benchmark::State& state)
{
    static const Instance instance = read_instance(sheet_instance(1'000).dump());
    static OptimizeParameters parameters;
    static std::unique_ptr<rectangle::Output> output;
    static std::unique_ptr<AlgorithmFormatter> formatter;
    static std::unique_ptr<Solution> empty;
    if (state.thread_index() == 0) {
        parameters.verbosity_level = 0;
        output = std::make_unique<rectangle::Output>(instance);
        formatter = std::make_unique<AlgorithmFormatter>(instance, parameters, *output);
        formatter->update_bin_packing_bound(10);
        empty = std::make_unique<Solution>(instance);
    }
    for (auto _ : state) {
        formatter->update_bin_packing_bound(5);
        formatter->update_solution(*empty, "empty");
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FormatterUpdatesWithoutImprovement)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_RunAlgorithmJobs(benchmark::State& state)
{
    std::vector<AlgorithmJob> jobs(static_cast<std::size_t>(state.range(0)), []() {});
    for (auto _ : state)
        run_algorithm_jobs(jobs, true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunAlgorithmJobs)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    const bool has_output = std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return std::string_view(argument).starts_with("--benchmark_out=");
    });
    std::string default_output = std::string("--benchmark_out=") + BRENNHOLT_BENCH_RESULTS;
    if (!has_output) {
        fs::create_directories(fs::path(BRENNHOLT_BENCH_RESULTS).parent_path());
        arguments.push_back(default_output.data());
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
