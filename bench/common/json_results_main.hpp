#pragma once
// The entry of a Google Benchmark program that also writes its figures as JSON: to
// `default_results` unless the command line names its own `--benchmark_out=`.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brennholt::bench {

inline int run_benchmarks_writing_json(int argc, char** argv, const std::string& default_results) {
  std::vector<char*> args(argv, argv + argc);
  const bool has_out = std::any_of(args.begin(), args.end(), [](const char* arg) {
    return std::string_view(arg).starts_with("--benchmark_out=");
  });
  std::string out = "--benchmark_out=" + default_results;
  std::string format = "--benchmark_out_format=json";
  if (!has_out) {
    const auto folder = std::filesystem::path(default_results).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    args.push_back(out.data());
    args.push_back(format.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace brennholt::bench
