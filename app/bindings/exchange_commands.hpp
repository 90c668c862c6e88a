#pragma once
// The DXF commands: import and export.

#include "app/command_table.hpp"

namespace brennholt::app {

// `dxf_import`: the preview and audit of one DXF drawing, made on a blocking worker.
CommandAnswer run_dxf_import(const CommandSpec& spec, const CommandArgs& args, AppServices& app);

// `save_dxf`: the conversion on a blocking worker, then the save dialog and the write in the
// command's own task; nothing opens or is written when the conversion fails.
CommandAnswer run_save_dxf(const CommandSpec& spec, const CommandArgs& args, AppServices& app);

}  // namespace brennholt::app
