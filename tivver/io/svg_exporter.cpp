/*
 * Writes a run's solutions as SVG files: a live drawing at one fixed path, a numbered series in an
 * intermediate folder, and the final drawing. make_svg_exporter settles the paths and clears old
 * drawings, and must come before the first svg_exporter_submit, which picks the targets by kind.
 * An absent path switches its target off.
 */
#include "tivver/io/svg_exporter.hpp"

#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tivver/io/output_files.hpp"
#include "tivver/io/svg/layout_to_svg.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver {

namespace {

// Joins the message and its causes in order, for example "a: b: c".
std::string error_description(const Error& error) {
  std::string text = error.message;
  for (const std::string& cause : error.causes) text += ": " + cause;
  return text;
}

void clear_stale_drawings(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  // A folder that cannot be listed (normally: it does not exist yet) holds nothing stale.
  if (error) return;
  // Paths are gathered before deletion because removing files during a directory walk leaves it
  // unspecified whether the iterator still meets them.
  std::vector<std::filesystem::path> stale;
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    // A name that is only ".svg" has no extension.
    if (entry->path().extension() == ".svg") stale.push_back(entry->path());
  }
  for (const auto& path : stale) {
    // A file that has vanished in the meantime is no error for remove, so only a real failure to
    // delete ends the run.
    std::filesystem::remove(path, error);
    if (error) fatal_error(fmt::format("could not delete {}: {}", path.string(), error.message()));
  }
}

void draw_and_write(const std::filesystem::path& path, const layout::SPSolution& solution,
                    const layout::SPInstance& instance, std::string_view title,
                    LogLevel message_level, std::string_view failure, bool failure_is_fatal) {
  const svg::SvgElement document =
      svg::svg_document_frame(solution, instance, svg::kDefaultSvgDrawOptions, title);
  const auto written = write_svg_file(document, path, message_level);
  if (written) return;
  const std::string message = fmt::format("{}: {}", failure, error_description(written.error()));
  // Only the final drawing carries the run's result; the others are progress views.
  if (failure_is_fatal) fatal_error(message);
  spdlog::warn("{}", message);
}

}  // namespace

std::string_view svg_export_kind_text(SvgExportKind kind) {
  switch (kind) {
    case SvgExportKind::expl_f: return "expl_f";
    case SvgExportKind::expl_nf: return "expl_nf";
    case SvgExportKind::expl_i: return "expl_i";
    case SvgExportKind::cmpr: return "cmpr";
    case SvgExportKind::final: return "final";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

SvgExporter make_svg_exporter(const std::filesystem::path& output_folder, std::string_view name,
                              bool live_drawings) {
  SvgExporter exporter;
  exporter.final_path = final_svg_path(output_folder, name);
  // Without live drawings both optional paths stay empty, and a submission then writes nothing
  // unless its kind is final.
  if (live_drawings) {
    exporter.intermediate_dir = intermediate_folder(output_folder, name);
    exporter.live_path = std::filesystem::path(kLiveFolder) / kLiveFileName;
    clear_stale_drawings(*exporter.intermediate_dir);
  }
  return exporter;
}

void svg_exporter_submit(SvgExporter& exporter, SvgExportKind kind,
                         const layout::SPSolution& solution, const layout::SPInstance& instance) {
  // Built before the counter moves: count 3, width 12.5 and expl_f give "3_12.500_expl_f". The
  // same text serves as file name and caption title.
  const std::string name = fmt::format("{}_{:.3f}_{}", exporter.n_exported, solution.strip.width(),
                                       svg_export_kind_text(kind));
  if (exporter.live_path) {
    draw_and_write(*exporter.live_path, solution, instance, name, LogLevel::trace,
                   "failed to write live svg", false);
  }
  // Solutions of kind expl_i reach only the live drawing and use up no number, so the series stays
  // consecutive.
  if (exporter.intermediate_dir && kind != SvgExportKind::expl_i) {
    draw_and_write(*exporter.intermediate_dir / (name + ".svg"), solution, instance, name,
                   LogLevel::trace, "failed to write intermediate svg", false);
    // Counts the attempt, even when the write failed with a warning.
    ++exporter.n_exported;
  }
  // The final solution is written here in addition to the live and intermediate drawings.
  if (kind == SvgExportKind::final) svg_exporter_redraw_final(exporter, solution, instance);
}

void svg_exporter_redraw_final(const SvgExporter& exporter, const layout::SPSolution& solution,
                               const layout::SPInstance& instance) {
  // Can also be called on its own, since it leaves the counter and the other drawings alone.
  if (!exporter.final_path) return;
  const std::string title = exporter.final_path->stem().string();
  draw_and_write(*exporter.final_path, solution, instance, title, LogLevel::info,
                 "failed to write final svg", true);
}

}  // namespace tivver
