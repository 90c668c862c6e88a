// GTK's native file chooser behind `gtk_save_dialog`. GTK may only be touched on the thread
// that runs its main loop, so the request travels there and the caller waits for the answer.

#include <future>
#include <memory>

#include <gtk/gtk.h>

#include "platform/save_dialog.hpp"

namespace brennholt::platform {
namespace {

struct DialogCall {
  SaveDialogRequest request;
  std::promise<SaveDialogAnswer> answer;
};

// The program's window, so that the dialog opens over it and stays in front of it.
GtkWindow* program_window() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
      found = window;
      break;
    }
  }
  g_list_free(toplevels);
  return found;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogCall> call(static_cast<DialogCall*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(dialog));
    if (uri) {
      chosen = uri;
      g_free(uri);
    }
  }
  g_object_unref(dialog);
  call->answer.set_value(chosen);
}

gboolean open_dialog(gpointer data) {
  auto* call = static_cast<DialogCall*>(data);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(call->request.title.c_str(), program_window(),
                                                              GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  gtk_file_chooser_set_current_name(files, call->request.suggested_name.c_str());
  for (const SaveDialogFilter& wanted : call->request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    std::string lower = "*." + wanted.extension;
    std::string upper = lower;
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
    gtk_file_filter_add_pattern(filter, lower.c_str());
    if (upper != lower) gtk_file_filter_add_pattern(filter, upper.c_str());
    gtk_file_chooser_add_filter(files, filter);  // the chooser takes the filter
  }
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return G_SOURCE_REMOVE;
}

}  // namespace

SaveDialog gtk_save_dialog() {
  return [](const SaveDialogRequest& request) -> SaveDialogAnswer {
    auto call = std::make_unique<DialogCall>();
    call->request = request;
    auto answer = call->answer.get_future();
    // The response handler owns the call from here on.
    g_main_context_invoke(nullptr, open_dialog, call.release());
    return answer.get();
  };
}

}  // namespace brennholt::platform
