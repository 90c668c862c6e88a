#pragma once
// The application's services for tests: real registry, flags and events, with engines and
// the link opener supplied by the test.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app_services.hpp"
#include "app/command_table.hpp"
#include "app/dispatcher.hpp"

namespace brennholt::app::testing {

struct TestApp {
  NativeState state;
  platform::EventHub events;
  platform::TaskPool tasks;
  platform::TaskPool engine_workers;
  JobRegistry jobs;
  RunFlags run_flags;
  std::vector<std::string> opened;
  AppServices services{state,
                       events,
                       tasks,
                       engine_workers,
                       [this](const std::string& url) -> std::expected<void, std::string> {
                         opened.push_back(url);
                         return {};
                       },
                       jobs,
                       run_flags,
                       {},
                       {}};

  // Runs one command to its answer on the calling thread, as its task would.
  CommandAnswer run(std::string_view name, std::string args) {
    const CommandSpec* spec = find_command(name);
    auto parsed = CommandArgs::parse(std::string(name), std::move(args));
    if (!parsed) return std::unexpected(parsed.error());
    return spec->body(*spec, *parsed, services);
  }
};

// Polls until `done` holds or two seconds pass.
template <class Predicate>
bool eventually(Predicate done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace brennholt::app::testing
