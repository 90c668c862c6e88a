#pragma once
// What commands receive from the application besides their arguments.

#include "app/engine_binding.hpp"
#include "app/job_registry.hpp"
#include "app/native_state.hpp"
#include "app/rectangle_engine_file.hpp"
#include "app/run_flags.hpp"
#include "engines/engine_file.hpp"
#include "platform/event_hub.hpp"
#include "platform/save_dialog.hpp"
#include "platform/task_pool.hpp"
#include "platform/url_opener.hpp"

namespace brennholt::app {

inline constexpr std::string_view kNoSaveDialog = "no window to show the save dialog in";

struct AppServices {
  NativeState& native_state;
  platform::EventHub& events;  // the application handle: events to every page
  platform::TaskPool& tasks;           // command tasks
  platform::TaskPool& engine_workers;  // blocking workers that run the engines, at low priority
  platform::UrlOpener open_url;
  JobRegistry& jobs;
  RunFlags& run_flags;
  EngineTable engines;
  EngineFileSpec rectangle_engine;
  // Where the irregular-nesting engines are, their digests, the processor and the folder for
  // run folders; tests replace it.
  engines::EngineSetup engine_setup = installed_engine_setup();
  // Where exports go: the window's file chooser, or the tests' scripted dialog.
  platform::SaveDialog save_dialog = platform::unavailable_save_dialog(std::string(kNoSaveDialog));
};

}  // namespace brennholt::app
