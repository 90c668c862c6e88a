/*
 * Carries one run from the input path to the written solution: read the text, parse it, import the
 * instance and any warm start, optimise, export, and write the JSON file. Each step returns its
 * error to the caller, and the first failure ends the run. One terminator, set up before the input
 * is read, is shared by the import and the optimiser, so reading and importing use up the same
 * time budget as the search.
 */
#include "tivver/app/run_flow.hpp"

#include "tivver/io/export_solution.hpp"
#include "tivver/io/instance_json.hpp"
#include "tivver/io/output_files.hpp"
#include "tivver/io/separate_placements.hpp"
#include "tivver/io/svg_exporter.hpp"
#include "tivver/io/warm_start.hpp"
#include "tivver/layout/sp_problem.hpp"
#include "tivver/optimizer/optimize.hpp"
#include "tivver/util/logger.hpp"
#include "tivver/util/stop_controls.hpp"
#include "tivver/util/utf8.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tivver {
namespace {

constexpr char kReadError[] = "could not read input file";
constexpr char kParseError[] = "could not parse instance from input file";
constexpr char kTimeSpentRefusal[] = "no layout within the time limit";
constexpr char kStoppedRefusal[] = "no layout: the run was stopped before its first layout was complete";

// The user's limit covers the whole run. A limit of 0 asks for the starting layout only, so
// the steps that build it run to their end.
void start_run_budget(Terminator& terminator, const EngineConfig& config) {
  const Duration budget = saturating_sum(config.exploration.time_limit, config.compression.time_limit);
  if (budget > Duration{}) terminator.start_run(budget);
}

// A step cut short before a first layout existed: the refusal says why and names the step.
Error refusal(const Terminator& terminator, std::string step) {
  return make_error(terminator.run_time_spent() ? kTimeSpentRefusal : kStoppedRefusal,
                    std::move(step));
}

// Counts copies, not entries: demands of 2, 5 and 1 give 8.
std::uint64_t total_copies(const layout::SPInstance& instance) {
  std::uint64_t copies = 0;
  for (const layout::ItemDemand& entry : instance.items) copies += entry.demand;
  return copies;
}

}  // namespace

std::expected<std::string, Error> read_input_text(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(make_error(kReadError, std::strerror(errno)));
  std::string text;
  std::array<char, 1 << 16> buffer{};
  // A read may return fewer bytes than asked for, so the loop goes on until it returns 0, the end
  // of the file.
  for (;;) {
    const auto got = read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal interrupted the call before any data arrived; nothing is lost by asking again.
      if (errno == EINTR) continue;
      // `close` may overwrite errno, so it is saved first to keep the message about the failed
      // read.
      const int read_errno = errno;
      close(fd);
      return std::unexpected(make_error(kReadError, std::strerror(read_errno)));
    }
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  close(fd);
  // Checked on the whole text and not per block, because a multi-byte character may lie across two
  // 64 KiB blocks.
  if (!is_valid_utf8(text)) {
    return std::unexpected(make_error(kReadError, "the file is not valid UTF-8"));
  }
  return text;
}

std::expected<InputDocument, Error> read_input_document(std::string_view text) {
  // The output form is tried first, and its error is dropped, since failing here may just mean
  // that the text is a plain instance.
  if (auto output = read_ext_output(text)) {
    return InputDocument{std::move(output->instance), std::move(output->solution)};
  }
  auto instance = read_ext_instance(text);
  if (!instance) return std::unexpected(make_error(kParseError, std::move(instance.error())));
  return InputDocument{std::move(*instance), std::nullopt};
}

ImportSettings import_settings(const EngineConfig& config) {
  ImportSettings settings;
  settings.cde = config.cde;
  settings.poly_simplification_tolerance = config.poly_simplification_tolerance;
  // Half on each item adds up to the full distance between two of them: a separation of 3 grows
  // each by 1.5. Without a separation the offset keeps its default.
  if (config.min_item_separation) settings.shape_offset = *config.min_item_separation * 0.5f;
  settings.narrow_concavity_cutoff = config.narrow_concavity_cutoff;
  settings.narrow_concavity_max_area = config.narrow_concavity_max_area;
  return settings;
}

std::expected<void, Error> run_flow(const EngineConfig& config, const MainCli& cli,
                                    Xoshiro256PlusPlus& rng, const BuildProfile& build) {
  // From here every step polls the stop controls and the run's time budget.
  Terminator terminator = install_stop_controls();
  start_run_budget(terminator, config);
  // The check holds a reference to the terminator, so it must not be used after this function
  // returns.
  const StopCheck stop = [&terminator] { return terminator.should_stop(); };

  auto text = read_input_text(cli.input);
  if (!text) return std::unexpected(std::move(text.error()));
  auto document = read_input_document(*text);
  if (!document) return std::unexpected(std::move(document.error()));
  // A copy, because the instance is moved into the output document at the end while the name is
  // still needed for the file path.
  const std::string name = document->instance.name;
  // The name becomes part of every output path; it is checked before any path is formed.
  if (auto checked = check_run_name(name); !checked) return std::unexpected(checked.error());

  auto instance = import_instance(document->instance, import_settings(config), stop);
  // A failed import is reported as a stop only if a stop is in force; otherwise the input itself
  // is at fault and the import's error is passed on as it is.
  if (!instance && terminator.should_stop()) {
    return std::unexpected(refusal(terminator, std::move(instance.error())));
  }
  if (!instance) return std::unexpected(Error{std::move(instance.error()), {}});
  std::optional<layout::SPSolution> warm_start;
  // The solution is imported against the instance just built; one that does not import ends the
  // run instead of falling back to a start without it.
  if (document->warm_start) {
    auto imported = import_warm_start(*instance, *document->warm_start);
    if (!imported) return std::unexpected(Error{std::move(imported.error()), {}});
    warm_start = std::move(*imported);
  }
  spdlog::info("[MAIN] loaded instance {} with #{} items", name, total_copies(*instance));

  SvgExporter exporter = make_svg_exporter(kOutputFolder, name, build.live_drawings);

  // Once the starting layout exists a stop request only shortens the phases: the final
  // files are written all the same.
  auto final_solution = optimizer::optimize(*instance, rng, exporter, terminator,
                                            config.exploration, config.compression, warm_start);
  // Failure here means that no starting layout was completed, so it gets the same refusal as an
  // interrupted import.
  if (!final_solution) return std::unexpected(refusal(terminator, std::move(final_solution.error())));

  ExtSPSolution solution = export_solution(*instance, *final_solution, epoch());
  const PlacementSeparation separation = separate_placements(document->instance, solution);
  // When separating has changed the exported placements, the layout is rebuilt from them and the
  // final drawing is redone, so that it agrees with the solution file. With both counts at 0 the
  // existing drawing already fits.
  if (separation.moved_items > 0 || separation.items_moved_to_end > 0) {
    auto separated = import_warm_start(*instance, solution);
    if (!separated) return std::unexpected(Error{std::move(separated.error()), {}});
    svg_exporter_redraw_final(exporter, *separated, *instance);
  }
  // Both parts are moved from, so this has to follow the last use of the document's instance and
  // of the solution.
  const ExtSPOutput output{std::move(document->instance), std::move(solution)};
  if (auto written = write_json_file(output, final_json_path(kOutputFolder, name)); !written) {
    return std::unexpected(written.error());
  }
  return {};
}

}  // namespace tivver
