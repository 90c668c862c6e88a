#pragma once
// What commands receive from the application besides their arguments.

#include "app/engine_binding.hpp"
#include "app/job_registry.hpp"
#include "app/native_state.hpp"
#include "app/rectangle_engine_file.hpp"
#include "app/run_flags.hpp"
#include "corel/corel_bridge.hpp"
#include "corel/installer/installer_system.hpp"
#include "engines/engine_file.hpp"
#include "platform/event_hub.hpp"
#include "platform/file_saver.hpp"
#include "platform/task_pool.hpp"
#include "platform/url_opener.hpp"

namespace brennholt::app {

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
  // Where every save command's file goes: through the window's file chooser (or the tests'
  // scripted dialog), or, without a window, to the calling page as a browser download. A
  // command saves through `save_file_for_call(app.save_file, args.reply())`.
  platform::FileSaver save_file = platform::page_download_saver();
  // What the CorelDRAW bridge commands use of the system; tests replace its parts.
  corel::CorelBridge corel_bridge{};
  // What the add-in installer's commands use of the system; tests replace its parts.
  corel::InstallerSystem corel_installer = corel::system_installer();
};

}  // namespace brennholt::app
