#pragma once
// Turns the solutions the optimiser reports along the way into drawings: one live drawing
// rewritten at every report, a numbered series of intermediate drawings, and the final
// drawing. The builds without live drawings write only the final one.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tivver/layout/sp_instance.hpp"
#include "tivver/layout/sp_problem.hpp"

namespace tivver {

enum class SvgExportKind : std::uint8_t {
  expl_f,   // exploration: its start and every feasible solution at a new narrowest width
  expl_nf,  // exploration: an attempt that left overlap
  expl_i,   // separator: an improvement while overlap remains (live drawing only)
  cmpr,     // compression: a successful attempt
  final,    // compression: its result, once
};

// "expl_f", "expl_nf", "expl_i", "cmpr", "final".
std::string_view svg_export_kind_text(SvgExportKind kind);

struct SvgExporter {
  std::optional<std::filesystem::path> final_path;
  std::optional<std::filesystem::path> intermediate_dir;
  std::optional<std::filesystem::path> live_path;
  std::uint64_t n_exported = 0;  // intermediate drawings written so far
};

// The final drawing's path, and with live drawings also the intermediate folder and the live
// drawing. Deletes the ".svg" files an earlier run left in the intermediate folder; a file
// that cannot be deleted is fatal. `name` must have passed check_run_name.
SvgExporter make_svg_exporter(const std::filesystem::path& output_folder, std::string_view name,
                              bool live_drawings);

// Draws and writes what is due for one solution of this kind: the live drawing, the next
// intermediate drawing (not for expl_i) and, for `final`, the final drawing. A live or
// intermediate drawing that cannot be written is logged as a warning and skipped; a final
// drawing that cannot be written is fatal.
void svg_exporter_submit(SvgExporter& exporter, SvgExportKind kind,
                         const layout::SPSolution& solution, const layout::SPInstance& instance);

// Draws the final drawing again from a solution that changed after the optimiser ended (items
// separated at export), so that the drawing, which the caller takes as the result, and the
// written solution agree. Failing to write it is fatal, as for the first final drawing.
void svg_exporter_redraw_final(const SvgExporter& exporter, const layout::SPSolution& solution,
                               const layout::SPInstance& instance);

}  // namespace tivver
