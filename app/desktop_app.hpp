#pragma once
// Building and running the application: shared state, services, the command loop, the page
// transport and the window (or, without a display, the pages served alone).

#include <expected>
#include <functional>
#include <string>

#include "app/engine_binding.hpp"
#include "platform/embedded_assets.hpp"

namespace brennholt::app {

inline constexpr std::size_t kContextThreadStack = std::size_t{8} << 20;
inline constexpr int kStartFailureExitCode = 101;

// What the application needs before it can open its window: the embedded pages.
struct AppContext {
  platform::AssetArchive assets;
};

AppContext build_app_context();

// Builds the context on its own thread with an 8 MiB stack and waits for it. On failure
// answers the message for the standard error stream.
std::expected<AppContext, std::string> build_context_on_big_stack(std::function<AppContext()> build);

// Runs the application with the given engines until its window closes (or, serving only,
// until it is stopped). Answers the process's exit code.
int run_desktop_app(EngineTable engines);

// The program's main.
int desktop_main(int argc, char** argv, EngineTable engines = built_engines());

}  // namespace brennholt::app
