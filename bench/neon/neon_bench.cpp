// The check of a 3-D print export before its save dialog opens (`save_neon_print_export`):
// a binary STL of 2,000,000 triangles (100,000,084 bytes, 133 MB of Base64), decoded and its
// content rule applied (count, length, every float finite). Target: under 1 s on 2 cores.
// Also the content rule alone on the decoded bytes.
//
// Prints the figures and writes them as JSON to results/neon.json unless --benchmark_out is
// given; Google Benchmark's own flags apply too.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "common/json_results_main.hpp"
#include "exchange/base64.hpp"
#include "neon/print_export.hpp"

namespace {

using namespace brennholt;

constexpr std::uint32_t kTriangles = 2'000'000;

// Triangles of a large housing: random finite coordinates within ±500 mm.
std::string binary_stl() {
  std::string bytes(84 + 50 * std::size_t{kTriangles}, '\0');
  std::memcpy(bytes.data() + 80, &kTriangles, 4);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
  for (std::uint32_t t = 0; t < kTriangles; ++t) {
    float values[12];
    for (float& value : values) value = coordinate(random);
    std::memcpy(bytes.data() + 84 + 50 * std::size_t{t}, values, sizeof values);
  }
  return bytes;
}

const std::string& stl() {
  static const std::string bytes = binary_stl();
  return bytes;
}

void BM_PrintExportCheck(benchmark::State& state) {
  const models::SaveRequest request{"Brennholt-neon-housing.stl", exchange::encode_base64(stl())};
  for (auto _ : state) {
    auto checked = neon::save_neon_print_export(request);
    if (!checked) state.SkipWithError(checked.error().c_str());
    benchmark::DoNotOptimize(checked);
  }
  state.counters["stl_mb"] = static_cast<double>(stl().size()) / 1e6;
  state.counters["base64_mb"] = static_cast<double>(request.content_base64.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request.content_base64.size()));
}

void BM_StlContentRule(benchmark::State& state) {
  const auto records = std::as_bytes(std::span(stl().data() + 84, stl().size() - 84));
  for (auto _ : state) {
    const bool bad = neon::check_binary_stl(records);
    if (bad) state.SkipWithError("finite floats reported as not finite");
    benchmark::DoNotOptimize(bad);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stl().size()));
}

}  // namespace

BENCHMARK(BM_PrintExportCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StlContentRule)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
