// Speed of the rectangle engine's data layer: reading and building instances, building
// solutions and writing their certificates and statistics. Prints the figures and writes them
// as JSON (to the path of --benchmark_out, by default results/data_layer.json beside this file).

#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/solution/solution_builder.hpp"
#include "rectangle/instance/transposed_instance.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "common/json_results_main.hpp"

namespace {

namespace fs = std::filesystem;
using namespace packing;
using namespace packing::rectangle;

// Measures each step an instance and its solution pass through: parsing JSON text, building the
// instance, transposing it, building a solution, comparing two, and writing the certificate and
// statistics. Inputs are prepared before the timed loop, so file access and request generation
// stay out of the figures. Most benchmarks share one chain, in which sheet_request makes the text,
// read_instance turns it into an instance and grid_solution lays its parts out; a change to one of
// these shifts the results of all that use it.
std::string text_of(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

Instance read_instance(const std::string& text)
{
    // Every call gets a new builder, so no state carries over from one text to the next.
    InstanceBuilder builder;
    std::istringstream is(text);
    builder.read(is);
    return builder.build();
}

// A desktop-sized request: one sheet type, `parts` parts in 1 to 100 sizes, a third rotatable.
std::string sheet_request(int parts)
{
    // The fixed seed gives the same sizes on every run, so results stay comparable.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::int64_t> side(1'000, 60'000);
    nlohmann::json item_types = nlohmann::json::array();
    // At most 100 sizes share the parts, and the first parts % sizes of them take one copy more.
    // With 250 parts, 50 sizes get 3 copies and 50 get 2; with 10,000 parts, each size gets 100.
    const int sizes = std::min(parts, 100);
    for (int size = 0; size < sizes; ++size)
        item_types.push_back({{"x", side(random)},
                              {"y", side(random)},
                              {"copies", parts / sizes + (size < parts % sizes ? 1 : 0)},
                              {"oriented", size % 3 != 0}});
    // There are as many sheets as parts, so the number of sheets can never run out.
    return nlohmann::json{{"objective", "bin-packing"},
                          {"bin_types", {{{"x", 300'200}, {"y", 150'200}, {"copies", parts}}}},
                          {"item_types", item_types}}
        .dump();
}

// One item per part in rows of a grid, 100 parts per bin.
Solution grid_solution(const Instance& instance)
{
    SolutionBuilder builder(instance);
    BinPos bin_pos = -1;
    // Starts at a full bin, so the first item opens the first bin and bin_pos is never used while
    // it is -1. 250 items open three bins, holding 100, 100 and 50.
    int in_bin = 100;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
        for (ItemCount copy = 0; copy < instance.item_type(item_type_id).copies; ++copy) {
            if (in_bin == 100) {
                bin_pos = builder.add_bin(0, 1);
                in_bin = 0;
            }
            // The step of 61,000 exceeds the longest side that sheet_request draws, 60,000, so
            // items in a bin do not overlap. Item 12 of a bin lands at (122,000, 61,000).
            builder.add_item(bin_pos, item_type_id, {(in_bin % 10) * 61'000, (in_bin / 10) * 61'000}, false);
            ++in_bin;
        }
    return builder.build();
}

void BM_ReadAndBuildBenchInstances(benchmark::State& state)
{
    const fs::path folder = fs::path(BRENNHOLT_SOURCE_DIR) / ".." / "shared" / "bench-data" / "rect";
    // Checked first because directory_iterator throws on a missing folder. The return skips the
    // timed loop, as a skipped benchmark must not run it.
    if (!fs::is_directory(folder)) {
        state.SkipWithError("no benchmark instances beside the checkout");
        return;
    }
    std::vector<std::string> texts;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".json")
            texts.push_back(text_of(entry.path()));
    // One iteration goes through all the texts, so the time shown is for the whole folder; the
    // item rate gives instances per second.
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(read_instance(text));
    state.counters["instances"] = static_cast<double>(texts.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_ReadAndBuildBenchInstances)->Unit(benchmark::kMicrosecond);

void BM_ReadAndBuildSheetRequest(benchmark::State& state)
{
    const std::string text = sheet_request(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(read_instance(text));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadAndBuildSheetRequest)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_BuildManyItemTypes(benchmark::State& state)
{
    const auto item_types = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The builder is created inside the loop, so adding the types is timed along with build().
        // No two types have the same size.
        InstanceBuilder builder;
        builder.set_bin_type_copies(builder.add_bin_type(300'000, 150'000), -1);
        for (int item = 0; item < item_types; ++item)
            builder.add_item_type(1'000 + item, 2'000 + item, item % 2 == 0);
        benchmark::DoNotOptimize(builder.build());
    }
    state.SetItemsProcessed(state.iterations() * item_types);
}
BENCHMARK(BM_BuildManyItemTypes)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_TransposeSheetRequest(benchmark::State& state)
{
    // Only the transposition is timed; the instance is read once.
    const Instance instance = read_instance(sheet_request(10'000));
    for (auto _ : state)
        benchmark::DoNotOptimize(build_transposed_instance(instance));
}
BENCHMARK(BM_TransposeSheetRequest)->Unit(benchmark::kMicrosecond);

void BM_BuildSolution(benchmark::State& state)
{
    const Instance instance = read_instance(sheet_request(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(grid_solution(instance));
    state.SetItemsProcessed(state.iterations() * instance.number_of_items());
}
BENCHMARK(BM_BuildSolution)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_CompareSolutions(benchmark::State& state)
{
    const Instance instance = read_instance(sheet_request(10'000));
    const Solution a = grid_solution(instance);
    // Built separately but with the same layout as a, so the benchmark times a comparison that
    // ends in a tie.
    const Solution b = grid_solution(instance);
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(BM_CompareSolutions);

void BM_WriteCertificate(benchmark::State& state)
{
    const Instance instance = read_instance(sheet_request(static_cast<int>(state.range(0))));
    const Solution solution = grid_solution(instance);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // A new stream for each pass makes tellp() the length of this certificate alone; a reused
        // one would count the earlier texts again.
        std::ostringstream os;
        solution.write(os);
        bytes += static_cast<std::int64_t>(os.tellp());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteCertificate)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_StatisticsJson(benchmark::State& state)
{
    const Instance instance = read_instance(sheet_request(10'000));
    const Solution solution = grid_solution(instance);
    // Times building the JSON value and turning it into text together.
    for (auto _ : state)
        benchmark::DoNotOptimize(solution.to_json().dump());
}
BENCHMARK(BM_StatisticsJson);

}  // namespace

int main(int argc, char** argv) {
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
