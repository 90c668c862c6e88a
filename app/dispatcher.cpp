/*
 * Finds the command a page call names, runs it either on the calling thread or on the task pool,
 * and settles the call's reply with the answer. Both routes go through run_command, which notes
 * the memory in use before the arguments are parsed. Memory is released only after answer_command
 * has returned.
 */
#include "app/dispatcher.hpp"

#include "app/command_table.hpp"
#include "platform/memory_release.hpp"

namespace brennholt::app {
namespace {

void answer_command(const CommandSpec& spec, platform::PageCall& call, AppServices& app) {
  auto args = CommandArgs::parse(call.command, std::move(call.args));
  if (!args) {
    call.reply.reject(args.error());
    return;
  }
  args->answer_through(call.reply);
  CommandAnswer answer;
  try {
    // An exception from a body becomes a rejection led by the command's name, as "name: text".
    answer = spec.body(spec, *args, app);
  } catch (const std::exception& error) {
    answer = std::unexpected(std::string(spec.name) + ": " + error.what());
  }
  if (answer) {
    call.reply.resolve(std::move(*answer));
  } else {
    call.reply.reject(std::move(answer.error()));
  }
}

void run_command(const CommandSpec& spec, platform::PageCall& call, AppServices& app) {
  // The size is read first because answer_command moves the arguments out.
  const std::size_t resident_before = platform::resident_bytes(), call_bytes = call.args.size();
  answer_command(spec, call, app);
  // The arguments and what the command built from them are freed by now.
  platform::release_memory_after_call(resident_before, call_bytes);
}

}  // namespace

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

bool dispatch_invoke(platform::PageCall call, AppServices& app) {
  const CommandSpec* spec = find_command(call.command);
  if (!spec) return false;
  if (spec->runs_on == RunsOn::main_thread) {
    run_command(*spec, call, app);
  } else {
    // The task may outlive this call, so it owns the page call; app is only referenced and must
    // outlive the pool's tasks.
    app.tasks.spawn([spec, &app, call = std::move(call)]() mutable { run_command(*spec, call, app); });
  }
  return true;
}

}  // namespace brennholt::app
