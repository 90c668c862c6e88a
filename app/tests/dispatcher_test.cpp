/*
 * Checks the command table and sends page calls along the whole path from a name and an argument
 * text to an answer. call() posts a PageCall to the command loop, which hands it to
 * dispatch_invoke with the services of the test app, and the answer comes back through the future
 * of the reply channel. The test of the table needs no loop.
 */
#include "app/dispatcher.hpp"

#include <set>

#include <gtest/gtest.h>

#include "app/command_loop.hpp"
#include "app/build_settings.hpp"
#include "app/command_table.hpp"
#include "app/tests/test_app.hpp"

namespace brennholt::app {
namespace {

using namespace std::chrono_literals;

struct TestApp : testing::TestApp {
  // The services sit in the base class, so they exist before the loop is built and are still there
  // while it is destroyed.
  CommandLoop loop{[this](platform::PageCall call) { return dispatch_invoke(std::move(call), services); }};

  platform::CallAnswer call(std::string name, std::string args) {
    platform::PageCall page_call{std::move(name), std::move(args), {}};
    // The future has to be taken before the call is moved into the loop, since the reply channel
    // moves with it.
    auto answer = page_call.reply.future();
    loop.post(std::move(page_call));
    // The time limit turns a call without an answer into a failed comparison instead of a hung
    // test.
    if (answer.wait_for(10s) != std::future_status::ready) return {false, "no answer", {}};
    return answer.get();
  }
};

void expect_answer(const platform::CallAnswer& got, bool ok, const std::string& body) {
  EXPECT_EQ(got.ok, ok) << got.body;
  EXPECT_EQ(got.body, body);
}

TEST(CommandTable, HoldsEveryCommandOnceWithItsPlace) {
  std::set<std::string_view> names;
  int main_thread = 0, tasks = 0, job_tasks = 0;
  for (const CommandSpec& spec : command_table()) {
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    spec.runs_on == RunsOn::main_thread ? ++main_thread : ++tasks;
    // A job task is recognised by its first key: it runs off the main thread and takes `jobId`
    // before anything else.
    if (spec.runs_on != RunsOn::main_thread && !spec.keys.empty() && spec.keys[0].name == "jobId") ++job_tasks;
  }
  // The counts fit together: 15 + 68 = 83, and 36 of the 68 tasks take a jobId first. Adding or
  // moving a command means changing them here.
  EXPECT_EQ(names.size(), 83u);
  EXPECT_EQ(main_thread, 15);
  EXPECT_EQ(tasks, 68);
  EXPECT_EQ(job_tasks, 36);
  EXPECT_EQ(find_command("ui_language_get "), nullptr);
  EXPECT_EQ(find_command("UI_LANGUAGE_GET"), nullptr);
  EXPECT_NE(find_command("ui_language_get"), nullptr);
}

TEST(Dispatcher, AnswersByExactNameAndReadsArgumentsFirst) {
  TestApp app;
  // The two spaces before `not found` are right, because the unknown name is echoed with its
  // trailing space.
  expect_answer(app.call("ui_language_get ", "{}"), false, "Command ui_language_get  not found");
  // Keys are read in order: without arguments `jobId` is named, and once it is given, `request`
  // is.
  expect_answer(app.call("native_part_masks", "{}"), false,
                "invalid args `jobId` for command `native_part_masks`: command native_part_masks missing required "
                "key jobId");
  expect_answer(app.call("native_part_masks", R"({"jobId":"a"})"), false,
                "invalid args `request` for command `native_part_masks`: command native_part_masks missing "
                "required key request");
  expect_answer(app.call("request_native_tivver_stop", R"({"batchId":"b","force":"yes"})"), false,
                "invalid args `force` for command `request_native_tivver_stop`: invalid type: string \"yes\", "
                "expected a boolean");
  expect_answer(app.call("corel_toolbar_available", R"({"anything":[1,2]})"), true, "true");
  // The arguments are readable here, so the error is the command's own short word and not an
  // `invalid args` sentence.
  expect_answer(app.call("corel_toolbar_install", R"({"ids":["a"]})"), false, "invalid_selection");
}

// The allow list is no prefix match: the site root opens, but the same root followed by a page
// name is blocked and does not reach app.opened.
TEST(Dispatcher, LinksOpenOnlyFromTheAllowList) {
  TestApp app;
  const std::string site(kSiteRootUrl);
  expect_answer(app.call("open_brennholt_url", nlohmann::json{{"url", site + "/index.html"}}.dump()), false,
                "Blocked external URL");
  expect_answer(app.call("open_brennholt_url", nlohmann::json{{"url", site}}.dump()), true, "null");
  EXPECT_EQ(app.opened, std::vector<std::string>{site});
}

}  // namespace
}  // namespace brennholt::app
