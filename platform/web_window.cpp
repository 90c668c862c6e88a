#include "platform/web_window.hpp"

#include <csignal>
#include <cstdlib>
#include <utility>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace brennholt::platform {

bool display_available() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

namespace {

// A stop signal closes the window as its close button does: the web view's processes finish
// their writes (local storage, cookies) instead of dying with the program. A second signal
// while the window closes ends the program at once.
struct WindowCloser {
  GtkWidget* window = nullptr;
};

gboolean close_on_signal(gpointer data) {
  auto* closer = static_cast<WindowCloser*>(data);
  GtkWidget* window = std::exchange(closer->window, nullptr);
  if (!window) std::_Exit(0);
  gtk_widget_destroy(window);
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::expected<void, std::string> run_web_window(const WebWindowSpec& spec) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
  // The pages are dark; what GTK draws for them (the open list of a drop-down, the save dialog)
  // takes the theme's dark variant, so it reads like the page instead of the light desktop.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  const std::string data = (spec.site_data_folder / "data").string();
  const std::string cache = (spec.site_data_folder / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context);
  webkit_cookie_manager_set_persistent_storage(cookies, (spec.site_data_folder / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  gtk_widget_set_name(window, "main");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  static WindowCloser closer;
  closer.window = window;
  g_unix_signal_add(SIGTERM, close_on_signal, &closer);
  g_unix_signal_add(SIGINT, close_on_signal, &closer);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), spec.url.c_str());
  gtk_widget_show_all(window);
  gtk_main();

  g_object_unref(context);
  g_object_unref(manager);
  return {};
}

}  // namespace brennholt::platform
