// DXF import and export benchmarks. The import, the whole `dxf_to_svg_preview` from base64 to
// SVG text:
//  - 2,000 closed letter outlines (11,900 edges, close to the 12,000-segment audit limit);
//  - 2,000 open LWPOLYLINEs of 300 vertices (600,000 vertices, 15.9 MB): the largest file;
//  - one block CIRCLE of radius 5,000,000 mm inserted 12,000 times: refused by the analysis
//    point limit;
//  - a lettering flattened to 12,000 LINEs, the most entities an import takes, and the same
//    with one LINE more: refused by the entity limit;
//  - one block SPLINE of 100,000 control points inserted 12,000 times: refused by the bound on
//    the points the copies hold, before they take gigabytes;
//  - 3,000 squares as 12,000 LINEs and a 12,000-gon as 12,000 open LWPOLYLINE pieces, in any
//    order and direction, as programs write lines by layer or by creation; and a hatching of
//    12,000 LINEs that never meet;
//  - a 6,000-gon and a 12,000-gon as LINEs listed from the middle of the ring outwards, a piece
//    on each side in turn;
//  - four imports of the 15.9 MB file at once (two run, two wait).
// The export, `svg_to_dxf_export` from the production SVG to the DXF text (R13, R2000, R2018):
//  - 2,000 letters on 10 sheets (about 2 MB of SVG);
//  - 100,000 paths on 10 sheets (just under 32 MiB, the largest SVG accepted).
// The joining of open contours alone, on the 12,000 squares' lines and the ring's pieces, each in
// path order and in any order: its time, the end points it looked at (looks) and the memory it
// took above its input (join_mb).
// The preview's path data of one joined contour alone, `write_svg_path_data` on a 6,000-gon and
// a 12,000-gon of LINEs joined from path order, from any order and direction, and from
// alternating sides: its time and the size of the text (d_mb).
// Each case also reports its peak resident memory, measured once in a forked child
// (peak_rss_mb), and the export its DXF size (dxf_mb). Targets: import letters under 0.5 s;
// the large file under 3 s and 500 MB; the block circles refused under 1 s and 200 MB; the
// 12,000 LINEs under 1 s and 100 MB; the spline copies refused under 1 s and 300 MB; export
// letters under 0.5 s; 100,000 paths under 10 s and 2 GB; the shuffled pieces and the hatching
// under 0.2 s; the joining of 12,000 pieces under 20 ms in any order; the path data of a joined
// ring growing with its pieces, 12,000 in about twice the time of 6,000 in every order.
//
// Prints the figures and writes them as JSON to results/exchange.json unless
// --benchmark_out is given; Google Benchmark's own flags apply too.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/exchange/dxf_inputs.hpp"
#include "bench/exchange/join_inputs.hpp"
#include "bench/exchange/peak_memory.hpp"
#include "bench/exchange/svg_inputs.hpp"
#include "common/json_results_main.hpp"
#include "exchange/base64.hpp"
#include "exchange/contour_joining.hpp"
#include "exchange/dxf_export.hpp"
#include "exchange/dxf_import.hpp"

namespace {

using namespace brennholt;

using Maker = std::string (*)();

struct ImportCase {
  const char* name;
  Maker make;
  const char* expected_error;  // empty: the import succeeds
};

const ImportCase kCases[] = {
    {"letters", bench::letter_outlines_dxf, ""},
    {"open_polylines", bench::open_polylines_dxf, ""},
    {"block_circles", bench::block_circles_dxf, "Curve sampling point limit"},
    {"lettering_12000_lines", [] { return bench::lettering_lines_dxf(); }, ""},
    {"lettering_12001_lines", [] { return bench::lettering_lines_dxf(true); }, "Expanded entity limit: 12000"},
    {"block_spline_copies", bench::block_spline_copies_dxf, "Expanded point limit: 4000000"},
    {"squares_12000_lines_any_order", [] { return bench::pieces_dxf(bench::square_lines(true), false); }, ""},
    {"ring_12000_polyline_pieces_any_order", [] { return bench::pieces_dxf(bench::ring_pieces(true), true); }, ""},
    {"hatching_12000_lines", bench::hatching_dxf, ""},
    {"ring_6000_lines_alternating_sides",
     [] { return bench::pieces_dxf(bench::alternating_sides(bench::ring_pieces(false, 6'000)), false); }, ""},
    {"ring_12000_lines_alternating_sides",
     [] { return bench::pieces_dxf(bench::alternating_sides(bench::ring_pieces(false)), false); }, ""},
};

std::map<std::string, double>& peaks() {
  static std::map<std::string, double> values;
  return values;
}

// Made once before the benchmarks run; the threads only read them.
std::map<std::string, models::ImportRequest>& requests() {
  static std::map<std::string, models::ImportRequest> values;
  return values;
}

const models::ImportRequest& request_of(const ImportCase& c) { return requests().at(c.name); }

bool import_once(const models::ImportRequest& request, const ImportCase& c, benchmark::State* state) {
  auto result = exchange::dxf_to_svg_preview(request);
  const std::string outcome = result ? "" : result.error();
  if (outcome != c.expected_error) {
    if (state) state->SkipWithError(("unexpected outcome: " + outcome).c_str());
    return false;
  }
  if (state && result) state->counters["svg_mb"] = static_cast<double>(result->svg.size()) / 1e6;
  return true;
}

void BM_DxfImport(benchmark::State& state, const ImportCase* c) {
  const models::ImportRequest& request = request_of(*c);
  for (auto _ : state)
    if (!import_once(request, *c, &state)) break;
  state.counters["file_mb"] = static_cast<double>(request.bytes_base64.size()) * 3 / 4 / 1e6;
  state.counters["peak_rss_mb"] = peaks()[c->name];
}

// Four imports of the large file started at once, as four calls would arrive: two run, two
// wait their turn. Time until the last one ends.
void four_imports_at_once(const models::ImportRequest& request, benchmark::State* state) {
  std::vector<std::thread> calls;
  for (int i = 0; i < 4; ++i) calls.emplace_back([&] { import_once(request, kCases[1], state); });
  for (std::thread& call : calls) call.join();
}

void BM_FourImportsAtOnce(benchmark::State& state) {
  const models::ImportRequest& request = request_of(kCases[1]);
  for (auto _ : state) four_imports_at_once(request, nullptr);
  state.counters["peak_rss_mb"] = peaks()["four_at_once"];
}

struct JoinCase {
  const char* name;
  std::vector<bench::Piece> (*pieces)(bool shuffled);
  bool shuffled;
};

const JoinCase kJoins[] = {{"squares_in_path_order", bench::square_lines, false},
                           {"squares_any_order", bench::square_lines, true},
                           {"ring_in_path_order", [](bool shuffled) { return bench::ring_pieces(shuffled); }, false},
                           {"ring_any_order", [](bool shuffled) { return bench::ring_pieces(shuffled); }, true}};

void BM_JoinOpenContours(benchmark::State& state, const JoinCase* c) {
  const std::vector<exchange::DxfContour> contours = bench::line_contours(c->pieces(c->shuffled));
  std::size_t looks = 0, joined = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<exchange::DxfContour> work = contours;
    state.ResumeTiming();
    auto done = exchange::join_open_contours(work);
    if (!done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
    looks = *done;
    joined = work.size();
  }
  state.counters["pieces"] = static_cast<double>(contours.size());
  state.counters["contours"] = static_cast<double>(joined);
  state.counters["looks"] = static_cast<double>(looks);
  state.counters["join_mb"] = peaks()[std::string("join_") + c->name];
}

enum class Listing { path_order, any_order, alternating_sides };

struct PreviewCase {
  const char* name;
  int corners;
  Listing listing;
};

const PreviewCase kPreviews[] = {
    {"ring_6000_in_path_order", 6'000, Listing::path_order},
    {"ring_12000_in_path_order", 12'000, Listing::path_order},
    {"ring_6000_any_order", 6'000, Listing::any_order},
    {"ring_12000_any_order", 12'000, Listing::any_order},
    {"ring_6000_alternating_sides", 6'000, Listing::alternating_sides},
    {"ring_12000_alternating_sides", 12'000, Listing::alternating_sides},
};

std::vector<bench::Piece> preview_pieces(const PreviewCase& c) {
  switch (c.listing) {
    case Listing::path_order: return bench::ring_pieces(false, c.corners);
    case Listing::any_order: return bench::ring_pieces(true, c.corners);
    case Listing::alternating_sides: return bench::alternating_sides(bench::ring_pieces(false, c.corners));
  }
  return {};
}

void BM_PreviewPathData(benchmark::State& state, const PreviewCase* c) {
  std::vector<exchange::DxfContour> contours = bench::line_contours(preview_pieces(*c));
  if (!exchange::join_open_contours(contours) || contours.size() != 1 || !contours[0].closed) {
    state.SkipWithError("the pieces do not join into one closed contour");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto d = exchange::write_svg_path_data(contours[0]);
    if (!d) {
      state.SkipWithError(d.error().c_str());
      break;
    }
    bytes = d->size();
  }
  state.counters["pieces"] = c->corners;
  state.counters["d_mb"] = static_cast<double>(bytes) / 1e6;
}

struct ExportCase {
  const char* name;
  Maker make;
};

const ExportCase kExports[] = {{"letters", bench::production_letters_svg}, {"paths", bench::production_paths_svg}};

const char* const kVersions[] = {"R13", "R2000", "R2018"};

std::string export_key(const ExportCase& c, const char* version) {
  return std::string("export_") + c.name + "_" + version;
}

std::map<std::string, std::string>& svgs() {
  static std::map<std::string, std::string> values;
  return values;
}

void BM_SvgToDxf(benchmark::State& state, const ExportCase* c, const char* version) {
  const std::string& svg = svgs().at(c->name);
  std::size_t dxf_bytes = 0;
  for (auto _ : state) {
    auto dxf = exchange::svg_to_dxf_export(svg, version, "mm");
    if (!dxf) {
      state.SkipWithError(dxf.error().c_str());
      break;
    }
    dxf_bytes = dxf->size();
  }
  state.counters["svg_mb"] = static_cast<double>(svg.size()) / 1e6;
  state.counters["dxf_mb"] = static_cast<double>(dxf_bytes) / 1e6;
  state.counters["peak_rss_mb"] = peaks()[export_key(*c, version)];
}

void measure_peaks() {
  for (const ExportCase& c : kExports) {
    for (const char* version : kVersions) {
      const std::string key = export_key(c, version);
      peaks()[key] = bench::peak_rss_mb([&c, version] {
        const std::string svg = c.make();
        (void)exchange::svg_to_dxf_export(svg, version, "mm");
      });
      std::printf("%s: peak RSS %.1f MB\n", key.c_str(), peaks()[key]);
    }
  }
  for (const ImportCase& c : kCases) {
    peaks()[c.name] = bench::peak_rss_mb([&c] {
      models::ImportRequest request{exchange::encode_base64(c.make()), "auto"};
      exchange::dxf_to_svg_preview(request);
    });
    std::printf("%s: peak RSS %.1f MB\n", c.name, peaks()[c.name]);
  }
  for (const JoinCase& c : kJoins) {
    const std::string key = std::string("join_") + c.name;
    std::vector<exchange::DxfContour> contours = bench::line_contours(c.pieces(c.shuffled));
    peaks()[key] = bench::peak_growth_mb([&contours] { (void)exchange::join_open_contours(contours); });
    std::printf("%s: peak above its input %.1f MB\n", key.c_str(), peaks()[key]);
  }
  peaks()["four_at_once"] = bench::peak_rss_mb([] {
    four_imports_at_once({exchange::encode_base64(kCases[1].make()), "auto"}, nullptr);
  });
  std::printf("four_at_once: peak RSS %.1f MB\n", peaks()["four_at_once"]);
}

}  // namespace

int main(int argc, char** argv) {
  measure_peaks();
  for (const ImportCase& c : kCases) requests()[c.name] = {exchange::encode_base64(c.make()), "auto"};
  for (const ExportCase& c : kExports) svgs()[c.name] = c.make();
  for (const ImportCase& c : kCases)
    benchmark::RegisterBenchmark((std::string("BM_DxfImport/") + c.name).c_str(), BM_DxfImport, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (const JoinCase& c : kJoins)
    benchmark::RegisterBenchmark((std::string("BM_JoinOpenContours/") + c.name).c_str(), BM_JoinOpenContours, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (const PreviewCase& c : kPreviews)
    benchmark::RegisterBenchmark((std::string("BM_PreviewPathData/") + c.name).c_str(), BM_PreviewPathData, &c)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark("BM_FourImportsAtOnce", BM_FourImportsAtOnce)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  for (const ExportCase& c : kExports)
    for (const char* version : kVersions)
      benchmark::RegisterBenchmark((std::string("BM_SvgToDxf/") + c.name + "/" + version).c_str(), BM_SvgToDxf, &c, version)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
