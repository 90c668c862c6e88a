// Throughput of the engine's document reader and writer: a large generated output document
// (many items with many points) and the benchmark instances.
//   tivver_front_bench --benchmark_out=instance_json.json --benchmark_out_format=json
#include "tivver/io/instance_json.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// `items` items with `points` vertices each, every one placed once.
tivver::ExtSPOutput generated_output(std::size_t items, std::size_t points) {
  // The fixed seed gives each call with the same sizes the same document, so the read and write
  // benchmarks work on equal data.
  std::mt19937 random(1);
  std::uniform_real_distribution<float> radius(20.0f, 60.0f);
  tivver::ExtSPOutput output;
  output.instance.name = "generated";
  output.instance.strip_height = 1200.0f;
  for (std::size_t i = 0; i < items; ++i) {
    tivver::ExtSimplePolygon polygon;
    for (std::size_t p = 0; p < points; ++p) {
      // The angle grows with p and stays below a full turn, so with radii of at least 20 the
      // outline cannot cross itself and the first vertex is not repeated at the end.
      const float angle = 6.2831853f * static_cast<float>(p) / static_cast<float>(points);
      const float r = radius(random);
      polygon.points.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    output.instance.items.push_back(tivver::ExtItem{i, std::vector<float>{0, 90, 180, 270}, polygon,
                                                    std::nullopt, 1});
    // The placement refers to its item by the same index i, and 90 is one of the four angles
    // listed for that item. Positions fall between 200 and 600 on both axes, so placements may
    // overlap.
    output.solution.layout.placed_items.push_back(
        tivver::ExtPlacedItem{i, {90.0f, {radius(random) * 10, radius(random) * 10}}});
  }
  output.solution.strip_width = 5000.0f;
  output.solution.density = 0.81f;
  output.solution.layout.density = 0.81f;
  return output;
}

void read_generated_output(benchmark::State& state) {
  // The text is built before the loop, so only reading is timed. Arguments 5000 and 200 give a
  // document of 1,000,000 vertices.
  const auto text = tivver::write_ext_output(
      generated_output(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))));
  for (auto _ : state) {
    auto read = tivver::read_ext_output(text);
    if (!read) state.SkipWithError(read.error().c_str());
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(read_generated_output)->Args({500, 200})->Args({5000, 200})->Unit(benchmark::kMillisecond);

// The way the final file is written: streamed out in blocks, here into /dev/null.
void write_generated_output(benchmark::State& state) {
  const auto output =
      generated_output(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  // Writing to the stream yields no size here, so the bytes per iteration come from one untimed
  // write to a string.
  const auto bytes = tivver::write_ext_output(output).size();
  std::ofstream sink("/dev/null", std::ios::binary);
  for (auto _ : state) {
    tivver::write_ext_output(output, sink);
    // Without the flush, the tail of one document could stay in the stream's buffer and be paid
    // for by the next iteration.
    sink.flush();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(write_generated_output)->Args({500, 200})->Args({5000, 200})->Unit(benchmark::kMillisecond);

// Every benchmark instance: the reading the run flow does (output first, then instance).
void read_benchmark_instances(benchmark::State& state) {
  // All texts are held in memory first, which keeps disk access out of the timing.
  std::vector<std::string> texts;
  std::size_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TIVVER_BENCH_DATA_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    texts.push_back(text.str());
    total += texts.back().size();
  }
  // After this call the timed loop makes no iterations, and the counters below report zero.
  if (texts.empty()) state.SkipWithError("no benchmark instances found");
  for (auto _ : state) {
    for (const auto& text : texts) {
      // A failure here is not an error: the result goes unchecked, and only a failed instance read
      // skips the benchmark.
      auto output = tivver::read_ext_output(text);
      auto instance = tivver::read_ext_instance(text);
      if (!instance) state.SkipWithError(instance.error().c_str());
      benchmark::DoNotOptimize(instance);
    }
  }
  // Each text counts once per iteration although it is parsed twice.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  state.counters["instances"] = static_cast<double>(texts.size());
}
BENCHMARK(read_benchmark_instances)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
