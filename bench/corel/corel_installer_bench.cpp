// `corel_toolbar_scan` on a played machine: 12 CorelDRAW installations (X3 and majors 17 to
// 27), 300 uninstall entries in each registry view (12 of them CorelDRAW's), and all 28 class
// registrations in each view. Target: under 100 ms.
//
// Prints the figures and writes them as JSON to results/corel_installer.json unless
// --benchmark_out is given; Google Benchmark's own flags apply too.

#include <benchmark/benchmark.h>

#include "common/json_results_main.hpp"
#include "corel/installer/discovery.hpp"
#include "corel/installer/installer_commands.hpp"
#include "corel/installer/tests/fake_machine.hpp"

namespace {

using namespace brennholt::corel;
using testing::RegistryView;

constexpr int kUninstallEntries = 300;

// A played machine, filled once in the constructor. `system` is taken from `machine` last, after
// the files and registry entries are in place; `machine` is declared first, so it is destroyed
// after `system`.
struct Machine {
  testing::FakeMachine machine;
  InstallerSystem system;

  Machine() {
    std::vector<std::pair<std::uint32_t, fs::path>> suites;
    const fs::path x3 = machine.program_files_x86 / "Corel" / "CorelDRAW Graphics Suite 13";
    machine.add_exe(x3 / "Programs", ExeArch::x86, 13);
    fs::create_directories(x3 / "Draw" / "GMS");
    suites.emplace_back(13, x3);
    for (std::uint32_t major = 17; major <= 27; ++major) {
      const fs::path suite = machine.program_files / "Corel" / ("CorelDRAW Graphics Suite " + std::to_string(major));
      machine.add_exe(suite / "Programs64", ExeArch::x64, major);
      suites.emplace_back(major, suite);
    }
    for (const auto view : {RegistryView::bits64, RegistryView::bits32}) {
      for (int i = 0; i < kUninstallEntries; ++i) {
        // `i` also indexes `suites`: 0 is major 13, 1 is 17 and 11 is 27; entries 12 to 299 are
        // other programs.
        const bool corel = i < static_cast<int>(suites.size());
        machine.add_uninstall_entry(view, "{entry-" + std::to_string(i) + "}",
                                    corel ? "CorelDRAW Graphics Suite " + std::to_string(suites[i].first) : "Other program " + std::to_string(i),
                                    corel ? suites[i].second.string() : "C:\\Program Files\\Other " + std::to_string(i));
      }
      // Of the 28 majors, 12 point at an executable made above; the other 16 (14 to 16 and 28 to
      // 40) name a missing file. Each major has two digits, which fill the last group of the class
      // id to twelve.
      for (std::uint32_t major = 13; major <= 40; ++major) {
        const auto suite = std::ranges::find(suites, major, &std::pair<std::uint32_t, fs::path>::first);
        const fs::path exe = suite == suites.end() ? fs::path("C:\\Missing\\Programs64\\CorelDRW.exe")
                                                   : suite->second / (major == 13 ? "Programs" : "Programs64") / "CorelDRW.exe";
        machine.register_class(view, major, "{00000000-0000-0000-0000-0000000000" + std::to_string(major) + "}",
                               "\"" + exe.string() + "\" /Automation");
      }
    }
    system = machine.system();
    system.executable = [] { return std::expected<fs::path, std::string>("/opt/brennholt/velmora_desktop"); };
  }
};

void BM_CorelToolbarScan(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the machine is built once, outside the timed loop.
  static Machine played;
  // X3 and majors 17 to 27 make 1 + 11 = 12. Each is registered in both views, so a scan that
  // listed one twice would fail here too, before any timing.
  if (scan_corel_installations(played.system).size() != 12) state.SkipWithError("not every installation was found");
  for (auto _ : state) benchmark::DoNotOptimize(corel_toolbar_scan(played.system));
}

}  // namespace

BENCHMARK(BM_CorelToolbarScan)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return brennholt::bench::run_benchmarks_writing_json(argc, argv, BRENNHOLT_BENCH_RESULTS);
}
