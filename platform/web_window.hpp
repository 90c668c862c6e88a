#pragma once
// The program's one window: a GTK window holding a web view on the page address.

#include <expected>
#include <filesystem>
#include <string>

namespace brennholt::platform {

struct WebWindowSpec {
  std::string title;
  int width = 0;   // logical pixels of the inner size
  int height = 0;
  std::string url;
  std::filesystem::path site_data_folder;  // cookies, local storage and caches of the web view
};

// True when a graphical display can be reached (X11 or Wayland).
bool display_available();

// Opens the window and runs the event loop on the calling thread until the window closes.
std::expected<void, std::string> run_web_window(const WebWindowSpec& spec);

}  // namespace brennholt::platform
