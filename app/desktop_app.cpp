#include "app/desktop_app.hpp"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <unistd.h>

#include "app/build_settings.hpp"
#include "app/command_loop.hpp"
#include "app/dispatcher.hpp"
#include "corel/bridge_folder.hpp"
#include "corel/toolbar_helper_mode.hpp"
#include "neon/profile_library.hpp"
#include "platform/big_stack_thread.hpp"
#include "platform/file_saver.hpp"
#include "platform/memory_release.hpp"
#include "platform/page_server.hpp"
#include "platform/regular_file.hpp"
#include "platform/thread_priority.hpp"
#include "platform/user_folders.hpp"
#include "platform/web_window.hpp"
#include "web/web_assets.hpp"

namespace brennholt::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPortFile = "page_port.txt";
// Browser tests name a folder here to answer save dialogs from a file; nothing else sets it.
constexpr const char* kTestSaveDialogVariable = "BRENNHOLT_TEST_SAVE_DIALOG";
// Tests name a file holding the process listing a CorelDRAW query would print, so that the
// bridge commands see CorelDRAW running on a system where it cannot run.
constexpr const char* kTestCorelProcessesVariable = "BRENNHOLT_TEST_COREL_PROCESSES";

// The page origin includes the port, and the pages' local storage belongs to the origin:
// the same port on every start keeps it. Without a per-user folder any free port serves.
std::uint16_t remembered_port(const std::optional<fs::path>& folder) {
  if (!folder) return 0;
  constexpr std::size_t kMaxPortFileBytes = 64;
  auto text = platform::read_regular_file(*folder / kPortFile, kMaxPortFileBytes);
  unsigned port = 0;
  if (!text || std::from_chars(text->data(), text->data() + text->size(), port).ec != std::errc{}) return 0;
  return port > 1024 && port < 65536 ? static_cast<std::uint16_t>(port) : 0;
}

void remember_port(const std::optional<fs::path>& folder, std::uint16_t port) {
  if (folder) (void)platform::write_file_atomically(*folder / kPortFile, std::to_string(port));
}

// Ends the process where it stands: running jobs, engines and watchers are not awaited.
[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

sigset_t stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// A serving program ends on SIGINT or SIGTERM. Every thread must block them for sigwait to
// take them, so this runs before any thread starts.
void block_stop_signals() {
  const sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int wait_for_stop_signal() {
  const sigset_t signals = stop_signals();
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}

// The window's file chooser; without a window the browser's own save dialog, through a
// download of the calling page.
platform::FileSaver chosen_file_saver(bool windowed) {
  if (const char* folder = std::getenv(kTestSaveDialogVariable); folder && *folder)
    return platform::dialog_file_saver(platform::scripted_save_dialog(folder));
  if (windowed) return platform::dialog_file_saver(platform::gtk_save_dialog());
  return platform::page_download_saver();
}

}  // namespace

AppContext build_app_context() {
  auto assets = platform::AssetArchive::open(web::web_asset_blob());
  if (!assets) throw std::runtime_error(assets.error());
  if (!assets->find(kWindowPage)) throw std::runtime_error("the entry page is missing from the embedded assets");
  return AppContext{std::move(*assets)};
}

std::expected<AppContext, std::string> build_context_on_big_stack(std::function<AppContext()> build) {
  std::optional<AppContext> context;
  std::string failure;
  auto started = platform::run_on_thread_with_stack(kContextThreadStack, [&] {
    try {
      context = build();
    } catch (const std::exception& error) {
      failure = std::string("the generated application context panicked during creation: ") + error.what();
    }
  });
  if (!started) return std::unexpected("unable to create thread with 8MiB stack: " + started.error());
  if (!context) return std::unexpected(failure);
  return std::move(*context);
}

int run_desktop_app(EngineTable engines) {
  const bool windowed = platform::display_available();
  if (!windowed) block_stop_signals();
  std::signal(SIGPIPE, SIG_IGN);

  static NativeState native_state;
  static platform::EventHub events;
  static platform::TaskPool tasks;
  static platform::TaskPool engine_workers(platform::lower_current_thread_priority);
  static JobRegistry jobs;
  static RunFlags run_flags;
  static AppServices services{native_state,
                              events,
                              tasks,
                              engine_workers,
                              platform::desktop_url_opener(),
                              jobs,
                              run_flags,
                              std::move(engines),
                              installed_rectangle_engine()};
  services.save_file = chosen_file_saver(windowed);
  if (const char* listing = std::getenv(kTestCorelProcessesVariable); listing && *listing) {
    services.corel_bridge.processes = [file = fs::path(listing)]() -> std::expected<std::string, std::string> {
      std::ifstream in(file, std::ios::binary);
      if (!in) return std::unexpected("cannot read " + file.string());
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
  }
  static CommandLoop command_loop([](platform::PageCall call) { return dispatch_invoke(std::move(call), services); });

  auto context = build_context_on_big_stack(build_app_context);
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return kStartFailureExitCode;
  }
  static AppContext app_context = std::move(*context);

  std::optional<fs::path> data_folder;
  if (auto folder = platform::product_data_folder()) data_folder = *folder;
  // Saves that died before their rename leave temporaries behind; repeated crashes must not
  // fill the disk.
  if (data_folder) {
    platform::remove_leftover_temporaries(*data_folder);
    neon::remove_profile_library_leftover(*data_folder / neon::kProfileLibraryFile);
  }
  corel::remove_bridge_leftovers(services.corel_bridge.identity);
  auto server = platform::PageServer::start({
      .preferred_port = remembered_port(data_folder),
      .assets = &app_context.assets,
      .events = &events,
      .on_call = [](platform::PageCall call) { command_loop.post(std::move(call)); },
  });
  if (!server) {
    std::fprintf(stderr, "error while running Brennholt Desktop: %s\n", server.error().c_str());
    return kStartFailureExitCode;
  }
  remember_port(data_folder, (*server)->port());

  if (!windowed) {
    std::printf("Brennholt serving at %s\n", (*server)->launch_url().c_str());
    std::fflush(stdout);
    return wait_for_stop_signal();
  }
  // Absolute: the web view's own processes resolve the folder, not this one.
  std::error_code ignored;
  const fs::path site_data = fs::absolute(data_folder ? *data_folder / "webview" : fs::temp_directory_path() / "brennholt-webview", ignored);
  auto ran = platform::run_web_window({
      .title = std::string(kWindowTitle),
      .width = kWindowWidth,
      .height = kWindowHeight,
      .url = (*server)->launch_url(),
      .site_data_folder = site_data,
  });
  if (!ran) {
    std::fprintf(stderr, "error while running Brennholt Desktop: %s\n", ran.error().c_str());
    return kStartFailureExitCode;
  }
  return 0;
}

int desktop_main(int argc, char** argv, EngineTable engines) {
  platform::configure_allocator();
  corel::run_toolbar_helper_mode(argc, argv);
  end_process(run_desktop_app(std::move(engines)));
}

}  // namespace brennholt::app
