// GTK's save dialog on a virtual display: a worker thread asks, the GTK loop shows the chooser,
// and the test answers it the way a user would. Skipped where no X server can be started.
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/save_dialog.hpp"
#include "platform/tests/test_folder.hpp"

extern char** environ;

namespace brennholt::platform {
namespace {

// An Xvfb server for the test's lifetime; `display` is empty when none could be started.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    // Xvfb writes its display number and a line feed once it accepts clients.
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    if (!number.empty()) display = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string display;

 private:
  pid_t pid_ = -1;
};

// The file chooser GTK shows for the native dialog, once it is on screen.
GtkFileChooser* shown_chooser() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkFileChooser* found = nullptr;
  for (GList* item = toplevels; item; item = item->next)
    if (GTK_IS_FILE_CHOOSER(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      found = GTK_FILE_CHOOSER(item->data);
  g_list_free(toplevels);
  return found;
}

// Runs the GTK loop for a while, as the chooser loads its folder.
void pump(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs the GTK loop until the chooser shows, lets `fill` set it up and, once the chooser has
// settled, `answer` respond; gives the dialog's answer as the worker received it.
SaveDialogAnswer ask_and_answer(const std::function<void(GtkFileChooser*)>& fill,
                                const std::function<void(GtkFileChooser*)>& answer) {
  auto asked = std::async(std::launch::async, [] {
    return gtk_save_dialog()({"Export Brennholt SVG", "logo.svg", {{"SVG", "svg"}}});
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  GtkFileChooser* chooser = nullptr;
  while (!chooser && std::chrono::steady_clock::now() < deadline) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    chooser = shown_chooser();
    if (!chooser) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!chooser) return std::unexpected("no chooser was shown");
  fill(chooser);
  pump(std::chrono::milliseconds(500));
  // A chooser still loading its folder ignores the click, as it would a user's: like the user,
  // answer again while it stays on screen (a new click replaces the check of the one before).
  // Past the deadline it is cancelled, so the test fails instead of waiting for ever.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto next_answer = std::chrono::steady_clock::now();
  bool gave_up = false;
  while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    g_main_context_iteration(nullptr, FALSE);
    const auto now = std::chrono::steady_clock::now();
    if (shown_chooser() != chooser || now < next_answer) continue;
    if (now > give_up) {
      gave_up = true;
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    } else {
      answer(chooser);
    }
    next_answer = now + std::chrono::seconds(2);
  }
  auto answered = asked.get();
  if (gave_up) return std::unexpected("the chooser did not answer");
  return answered;
}

TEST(GtkSaveDialog, ShowsTheChooserAndAnswersTheUsersChoice) {
  VirtualDisplay virtual_display;
  if (virtual_display.display.empty()) GTEST_SKIP() << "no Xvfb";
  ::setenv("DISPLAY", virtual_display.display.c_str(), 1);
  // No settings daemon and no accessibility bus on the virtual display.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display for GTK";
  testing::TestFolder folder;

  auto chosen = ask_and_answer(
      [&](GtkFileChooser* chooser) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Export Brennholt SVG");
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "logo.svg");
    g_free(name);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 1u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "SVG");
    g_slist_free(filters);
    gtk_file_chooser_set_current_folder(chooser, folder.path().c_str());
    gtk_file_chooser_set_current_name(chooser, "sign.svg");
      },
      // As the user's click: the chooser checks the name before it answers.
      [](GtkFileChooser* chooser) {
        gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT)));
      });
  ASSERT_TRUE(chosen) << chosen.error();
  ASSERT_TRUE(chosen->has_value());
  auto path = local_save_path(**chosen);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, folder.path() / "sign.svg");

  auto cancelled = ask_and_answer([](GtkFileChooser*) {},
                                  [](GtkFileChooser* chooser) { gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL); });
  ASSERT_TRUE(cancelled) << cancelled.error();
  EXPECT_FALSE(cancelled->has_value());
}

}  // namespace
}  // namespace brennholt::platform
