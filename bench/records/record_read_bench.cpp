// Reading a maximal fresh raster request: 200 items × 4 variants, each variant one shape
// whose solid and grown rasters have a few thousand run rows (some 40 MB of JSON), in the
// object form and the array form. Compared with a plain nlohmann parse of the same text:
// time, and the heap held at the peak of the read relative to the text's size.
//
// Prints the figures and writes them as JSON (--summary=<file>, default
// models_record_bench.json); Google Benchmark's own flags apply too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "records/fresh_records.hpp"
#include "records/record_reader.hpp"
#include "bench/records/heap_meter.hpp"

namespace {

using brennholt::models::read_record;
namespace fresh = brennholt::models::fullnest_fresh;

// Times three ways of going through the same large request text: read_record into a
// fresh::Request, a nlohmann parse into a document, and nlohmann's SAX events alone. The text is
// generated once per form and shared by the benchmarks, so their times can be compared directly.
// For the first two, one more pass after the timed loop measures the heap peak. SummaryReporter
// gathers the figures while the benchmarks run, and main then looks them up by function and
// argument name, so renaming a benchmark or its argument means changing the strings in main too.
constexpr int kItems = 200;
constexpr int kVariants = 4;
// Rows of the solid raster; the grown one gets kRows + 4. Over 200 items of 4 variants that makes
// 800 × 4,004 = 3,203,200 rows.
constexpr int kRows = 2000;

// One raster of `rows` rows, mostly one run a row, values from a fixed sequence.
void append_runs(std::string& out, int rows, unsigned& state) {
  out += '[';
  for (int row = 0; row < rows; ++row) {
    // Unsigned arithmetic wraps, so the sequence is the same on every run. The caller's state
    // moves on, which gives the next raster other values.
    state = state * 1664525u + 1013904223u;
    // The top 10 bits give a start of 0 to 1023, and 8 middle bits a length of 0 to 255. From the
    // seed 12345 the first state is 87628868, which gives start 20 and end 48.
    const int start = static_cast<int>(state >> 22);
    const int end = start + static_cast<int>((state >> 8) & 255);
    out += row ? ",[[" : "[[";
    out += std::to_string(start) + ',' + std::to_string(end) + ']';
    // The low two bits of this sequence repeat with period 4, so exactly one row in four gets a
    // second run. The first row of the text is one: [[20,48],[51,88]]. The second run starts 3
    // past the end of the first, so the two never touch.
    if ((state & 3) == 0) out += ",[" + std::to_string(end + 3) + ',' + std::to_string(end + 40) + ']';
    out += ']';
  }
  out += ']';
}

std::string fresh_request(bool array_form) {
  std::string out;
  // Both forms start from the same seed and so carry the same runs; only the notation around them
  // differs.
  unsigned state = 12345;
  out += array_form ? "[[" : "{\"items\":[";
  for (int item = 0; item < kItems; ++item) {
    if (item) out += ',';
    const std::string index = std::to_string(item);
    out += array_form ? "[" + index + ",1250.5,[" : "{\"itemIndex\":" + index + ",\"area\":1250.5,\"variants\":[";
    for (int variant = 0; variant < kVariants; ++variant) {
      if (variant) out += ',';
      const std::string v = std::to_string(variant);
      const std::string angle = std::to_string(variant * 90);
      // The array form has no keys, so its values must stand in the order the reader expects; it
      // also spells out a null and a false that the object form leaves out.
      out += array_form ? "[" + v + "," + angle + ",1100,2004,[[0,0,1100,2000,2,1104,2004,null,false,"
                        : "{\"variantIndex\":" + v + ",\"angle\":" + angle +
                              ",\"w\":1100,\"h\":2004,\"parts\":[{\"x\":0,\"y\":0,\"w\":1100,\"h\":2000,\"labPad\":2,"
                              "\"labDW\":1104,\"labDH\":2004,\"labSolidRuns\":";
      append_runs(out, kRows, state);
      out += array_form ? "," : ",\"labDilatedRuns\":";
      // The grown raster has 2,004 rows, matching labDH: a height of 2,000 plus a pad of 2 on both
      // sides.
      append_runs(out, kRows + 4, state);
      out += array_form ? "]]]" : "}]}";
    }
    out += array_form ? "]]" : "]}";
  }
  out += array_form ? "],6000,3000,0.5,2,0,7]" : "],\"GH\":6000,\"GW\":3000,\"resMm\":0.5,\"gapPx\":2,\"workerIndex\":0,\"seed\":7}";
  return out;
}

const std::string& request_text(bool array_form) {
  // The first call builds both texts, whichever form it asks for. They stay allocated until the
  // program ends, so they are part of the heap level that later measurements start from.
  static const std::string object = fresh_request(false);
  static const std::string array = fresh_request(true);
  return array_form ? array : object;
}

// Heap held at the peak of one call, beyond what was held before it (the text among it),
// relative to the text.
template <class Read>
double peak_over_text(const std::string& text, Read read) {
  const std::size_t before = brennholt::bench::heap_in_use();
  // The peak has to be reset after the texts exist and right before the call; otherwise the peak
  // of generating them or of an earlier pass would be counted.
  brennholt::bench::reset_heap_peak();
  read();
  return static_cast<double>(brennholt::bench::heap_peak() - before) / static_cast<double>(text.size());
}

void BM_ReadFreshRequest(benchmark::State& state) {
  const std::string& text = request_text(state.range(0) != 0);
  for (auto _ : state) {
    // The result is destroyed at the end of each pass, inside the timed loop, so freeing it is
    // part of the time. The same holds for the nlohmann document below.
    auto request = read_record<fresh::Request>(text);
    if (!request) state.SkipWithError(request.error().c_str());
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  // Runs once, outside the timed loop. The result lives inside the lambda, so the peak covers the
  // finished records as well as the reader's working memory.
  state.counters["peak_heap_x_text"] = peak_over_text(text, [&] {
    auto request = read_record<fresh::Request>(text);
    benchmark::DoNotOptimize(request);
  });
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = request_text(state.range(0) != 0);
  for (auto _ : state) {
    auto json = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_heap_x_text"] = peak_over_text(text, [&] {
    auto json = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(json);
  });
}

// The floor under any reader built on nlohmann's SAX parser: its lexer, with every event ignored.
struct IgnoreEvents : nlohmann::json_sax<nlohmann::json> {
  // Returning true tells the parser to go on; a false would end the parse at that event and cut
  // the measured work short.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

void BM_NlohmannSaxOnly(benchmark::State& state) {
  const std::string& text = request_text(state.range(0) != 0);
  for (auto _ : state) {
    IgnoreEvents events;
    // Sets no counters of its own, so the reporter keeps only a time for this benchmark.
    benchmark::DoNotOptimize(nlohmann::json::sax_parse(text, &events));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Several repetitions: the first pass of each pays for faulting fresh pages in.
BENCHMARK(BM_ReadFreshRequest)->ArgName("array_form")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_NlohmannParse)->ArgName("array_form")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_NlohmannSaxOnly)->ArgName("array_form")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Keeps each benchmark's best time, and its counters, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    // In milliseconds only because every benchmark here is registered with kMillisecond: the
    // adjusted time comes in the benchmark's own unit.
    double ms = 0;
    double peak = 0;
    double text_mb = 0;
  };
  std::map<std::string, Figures> figures;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregate rows must stay out: a standard deviation is usually far smaller than any time
      // and would win as the minimum.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      // Has to be asked before operator[] inserts an entry whose ms is 0, which no measured time
      // could undercut. Repetitions share one name, so times of 310, 300 and 305 ms leave 300.
      const bool first = !figures.contains(name);
      Figures& f = figures[name];
      if (first || run.GetAdjustedRealTime() < f.ms) f.ms = run.GetAdjustedRealTime();
      if (!run.counters.contains("peak_heap_x_text")) continue;
      // Time keeps the lowest repetition, but memory the highest.
      f.peak = std::max(f.peak, static_cast<double>(run.counters.at("peak_heap_x_text")));
      f.text_mb = run.counters.at("text_MB");
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string summary_path = "models_record_bench.json";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // The option is taken out before Google Benchmark sees the arguments; 10 is the length of
    // "--summary=".
    if (arg.rfind("--summary=", 0) == 0) summary_path = arg.substr(10);
    else args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::ofstream out(summary_path);
  out << "{\n";
  bool first = true;
  for (const char* form : {"array_form:0", "array_form:1"}) {
    const auto read = reporter.figures.find(std::string("BM_ReadFreshRequest/") + form);
    const auto parse = reporter.figures.find(std::string("BM_NlohmannParse/") + form);
    const auto sax = reporter.figures.find(std::string("BM_NlohmannSaxOnly/") + form);
    // A filter on the command line can leave out either benchmark, and without both there is no
    // ratio. A missing SAX run only makes its figure 0.
    if (read == reporter.figures.end() || parse == reporter.figures.end()) continue;
    const double sax_ms = sax == reporter.figures.end() ? 0 : sax->second.ms;
    const double ratio = read->second.ms / parse->second.ms;
    const char* name = std::string(form) == "array_form:0" ? "object" : "array";
    // With the text itself, which the caller holds throughout.
    const double read_total = 1 + read->second.peak;
    const double parse_total = 1 + parse->second.peak;
    std::printf("%s form, %.1f MB: read %.1f ms, nlohmann parse %.1f ms, ratio %.2f (SAX events alone %.1f ms); "
                "peak memory with the text %.2f x text (nlohmann %.2f x)\n",
                name, read->second.text_mb, read->second.ms, parse->second.ms, ratio, sax_ms, read_total, parse_total);
    // The comma goes before an entry, not after it, so a skipped form still leaves valid JSON.
    out << (first ? "" : ",\n") << "  \"" << name << "\": {\"text_mb\": " << read->second.text_mb
        << ", \"read_ms\": " << read->second.ms << ", \"nlohmann_parse_ms\": " << parse->second.ms
        << ", \"nlohmann_sax_only_ms\": " << sax_ms << ", \"read_over_parse\": " << ratio << ", \"read_peak_memory_over_text\": " << read_total
        << ", \"parse_peak_memory_over_text\": " << parse_total << "}";
    first = false;
  }
  out << "\n}\n";
  return 0;
}
