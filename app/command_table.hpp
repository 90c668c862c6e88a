#pragma once
// Every command the pages can call, by exact name: the argument keys it reads (in reading
// order), where it runs, and the function that does its work.

#include <span>
#include <string_view>

#include "app/app_services.hpp"
#include "app/command_answer.hpp"
#include "app/command_args.hpp"
#include "app/command_tasks.hpp"

namespace brennholt::app {

enum class RunsOn {
  main_thread,      // at once, on the command loop, one call after the other
  task,             // as a task that does its work itself
  blocking_worker,  // as a task that hands its work to a blocking worker
};

enum class ArgKind { text, boolean, json_value, text_list, record };

struct ArgKey {
  std::string_view name;
  ArgKind kind;
};

struct CommandSpec;
using CommandBody = CommandAnswer (*)(const CommandSpec&, const CommandArgs&, AppServices&);

struct CommandSpec {
  std::string_view name;
  std::span<const ArgKey> keys;
  RunsOn runs_on;
  CommandBody body;
  TaskShape shape = TaskShape::none;  // engine commands: how the task claims and runs
  std::string_view worker_label = {};  // engine commands: the text before a worker's failure
};

std::span<const CommandSpec> command_table();
// Exact match: same length, same bytes.
const CommandSpec* find_command(std::string_view name);

// Reads the command's keys in table order; the first failure is answered.
std::expected<void, std::string> read_declared_keys(const CommandSpec& spec, const CommandArgs& args);

}  // namespace brennholt::app
