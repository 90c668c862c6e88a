#include "engines/live_watcher.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "platform/tests/test_folder.hpp"

namespace brennholt::engines {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void set_modified(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A drawing that appears at once with its content and time, as the watcher never sees a file
// between its write and its time stamp (a busy machine widens that gap).
void place_drawing(const fs::path& path, const std::string& content, std::int64_t seconds) {
  const fs::path staging = path.parent_path() / "staging.part";
  write_file(staging, content);
  set_modified(staging, seconds);
  fs::rename(staging, path);
}

TEST(NewestSvgFile, TakesTheLatestDrawingOfAnyCaseAndSkipsLinks) {
  brennholt::testing::TestFolder run;
  EXPECT_FALSE(newest_svg_file(run.path()));
  write_file(run.path() / "output" / "sols_a" / "1.svg", "one");
  write_file(run.path() / "data" / "live" / ".live_solution.SVG", "live");
  write_file(run.path() / "output" / "final_a.svgz", "compressed");
  write_file(run.path() / "output" / "notes.txt", "text");
  set_modified(run.path() / "output" / "sols_a" / "1.svg", 1000);
  set_modified(run.path() / "data" / "live" / ".live_solution.SVG", 2000);
  set_modified(run.path() / "output" / "final_a.svgz", 3000);
  set_modified(run.path() / "output" / "notes.txt", 3000);
  std::vector<platform::FolderFile> files;
  collect_svg_files(run.path(), files);
  EXPECT_EQ(files.size(), 2u);
  auto newest = newest_svg_file(run.path());
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->relative, fs::path("data/live/.live_solution.SVG"));

  // A newer drawing behind a link is not seen.
  brennholt::testing::TestFolder outside;
  write_file(outside.path() / "planted.svg", "planted");
  set_modified(outside.path() / "planted.svg", 9000);
  fs::create_directory_symlink(outside.path(), run.path() / "output" / "link");
  fs::create_symlink(outside.path() / "planted.svg", run.path() / "output" / "planted.svg");
  EXPECT_EQ(newest_svg_file(run.path())->relative, fs::path("data/live/.live_solution.SVG"));
}

// A watcher thread over a run folder, with the events it sent.
struct RunningWatcher {
  brennholt::testing::TestFolder run;
  platform::EventHub hub;
  std::shared_ptr<platform::EventSubscription> page = hub.subscribe();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::thread thread;

  void start() {
    thread = std::thread(watch_tivver_live_svg, LiveWatcherInputs{hub, run.path(), "run_1_0", "batch-7", stop});
  }
  ~RunningWatcher() {
    stop->store(true);
    if (thread.joinable()) thread.join();
  }
  std::vector<nlohmann::json> events(std::chrono::milliseconds wait) {
    std::vector<nlohmann::json> seen;
    while (auto text = page->next(wait)) seen.push_back(nlohmann::json::parse(*text));
    return seen;
  }
};

TEST(LiveWatcher, SendsEachChangedDrawingOnceWithRisingRevisions) {
  RunningWatcher watcher;
  watcher.start();
  EXPECT_TRUE(watcher.events(400ms).empty());  // no drawing, no event

  // A half-written drawing that is not valid UTF-8 yet uses up no revision.
  place_drawing(watcher.run.path() / "output" / "sols_a" / "1.svg", "<svg>\xE2\x82", 1000);
  EXPECT_TRUE(watcher.events(400ms).empty());
  place_drawing(watcher.run.path() / "output" / "sols_a" / "1.svg", "<svg>1</svg>", 1000);
  auto first = watcher.events(400ms);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["event"], "velmora-tivver-live-svg");
  const nlohmann::json& payload = first[0]["payload"];
  EXPECT_EQ(payload["batchId"], "batch-7");
  EXPECT_EQ(payload["runId"], "run_1_0");
  EXPECT_EQ(payload["svg"], "<svg>1</svg>");
  EXPECT_EQ(payload["revision"], 1);
  EXPECT_TRUE(payload["elapsedMs"].is_number_unsigned());

  // Rewritten with the same length and time: not sent again. Another file that becomes the
  // newest with exactly that key: not sent either.
  place_drawing(watcher.run.path() / "output" / "sols_a" / "1.svg", "<svg>2</svg>", 1000);
  place_drawing(watcher.run.path() / "output" / "sols_a" / "2.svg", "<svg>3</svg>", 1000);
  EXPECT_TRUE(watcher.events(400ms).empty());

  place_drawing(watcher.run.path() / "data" / "live" / ".live_solution.svg", "<svg>live</svg>", 5000);
  auto second = watcher.events(400ms);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]["payload"]["svg"], "<svg>live</svg>");
  EXPECT_EQ(second[0]["payload"]["revision"], 2);
}

TEST(LiveWatcher, EndsPromptlyOnceStopped) {
  RunningWatcher watcher;
  watcher.start();
  std::this_thread::sleep_for(50ms);
  const auto stopped = std::chrono::steady_clock::now();
  watcher.stop->store(true);
  watcher.thread.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 300ms);
}

}  // namespace
}  // namespace brennholt::engines
