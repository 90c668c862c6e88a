#pragma once
// The CorelDRAW bridge commands: each reads its request record, then does its file and
// process work in its own task.

#include "app/command_table.hpp"

namespace brennholt::app {

CommandAnswer run_corel_bridge_peek(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_bridge_ack(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_bridge_write_transfer(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_bridge_write_transfer_x3(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_bridge_write_response(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_bridge_status(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_bridge_take_transfer_result(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_x3_auto_import_trigger(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
// The add-in installer's commands, each on a blocking worker.
CommandAnswer run_corel_toolbar_scan(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_toolbar_install(const CommandSpec& spec, const CommandArgs& args, AppServices& app);
CommandAnswer run_corel_toolbar_open(const CommandSpec& spec, const CommandArgs& args, AppServices& app);

}  // namespace brennholt::app
