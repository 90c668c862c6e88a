#pragma once
// The neon print commands: the profile library and the checked saving of print exports.

#include "app/command_table.hpp"

namespace brennholt::app {

// `neon_print_library`: one library operation on a blocking worker, under the library's lock.
CommandAnswer run_neon_print_library(const CommandSpec& spec, const CommandArgs& args, AppServices& app);

// `neon_print_save`: the export check on a blocking worker, then the save dialog and the write in
// the command's own task; nothing opens or is written for a refused export.
CommandAnswer run_neon_print_save(const CommandSpec& spec, const CommandArgs& args, AppServices& app);

}  // namespace brennholt::app
