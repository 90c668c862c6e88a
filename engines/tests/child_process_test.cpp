/*
 * Runs short /bin/sh scripts and small script files as real child processes and checks what
 * ChildProcess reports about them: output, exit status, signals, refused writes and failed starts.
 * Tests that need no special set-up start their child through shell; the others fill a
 * ChildCommand themselves. Where output matters it is read to its end or limit first, through
 * collect or read_stdout, and wait comes after. The two tests that change signal state of the test
 * process itself put it back, since the later tests run in the same process.
 */
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "engines/tests/script_engine.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::platform {
namespace {

using Stream = ChildProcess::Stream;

struct Collected {
  std::vector<std::string> out, err, errors;
};

// Blocks until read_lines returns and sorts the lines by stream. Order is kept within out and
// within err, but how the two were interleaved is lost. The lines are copied into strings, so they
// outlive the callback's view.
Collected collect(ChildProcess& child) {
  Collected lines;
  child.read_lines(
      [&](Stream stream, std::string_view line) { (stream == Stream::out ? lines.out : lines.err).emplace_back(line); },
      [&](const std::string& error) { lines.errors.push_back(error); });
  return lines;
}

// With sh -c the word after the script becomes $0, here "sh", so the extra arguments start at $1.
std::shared_ptr<ChildProcess> shell(const std::string& script, std::vector<std::string> extra = {}) {
  ChildCommand command;
  command.program = "/bin/sh";
  command.arguments = {"-c", script, "sh"};
  command.arguments.insert(command.arguments.end(), extra.begin(), extra.end());
  auto child = ChildProcess::start(command);
  EXPECT_TRUE(child.has_value()) << child.error();
  return *child;
}

TEST(ChildProcess, ArgumentsReachTheProgramVerbatimWithItsEnvironmentAndFolder) {
  brennholt::testing::TestFolder folder;
  ChildCommand command;
  command.program = "/bin/sh";
  // One printf line per argument would show a split word or an expanded $HOME as a different list.
  // The "sh" after the script is $0, so "$@" leaves it out and it is missing from the expected
  // lines.
  command.arguments = {"-c",        R"(printf '%s\n' "$@"; echo "[$BRENNHOLT_TEST_VALUE]"; pwd; echo oops >&2)",
                       "sh",        "two words",
                       "$HOME",     "; rm -rf x",
                       "\"quoted\""};
  command.environment = {{"BRENNHOLT_TEST_VALUE", "1"}};
  command.working_folder = folder.path();
  auto child = ChildProcess::start(command);
  ASSERT_TRUE(child) << child.error();
  const Collected lines = collect(**child);
  // A shell whose inherited PWD does not name this folder prints the path with links resolved, so
  // the expected path is made canonical too.
  const std::vector<std::string> expected{"two words\n",  "$HOME\n",
                                          "; rm -rf x\n", "\"quoted\"\n",
                                          "[1]\n",        std::filesystem::canonical(folder.path()).string() + "\n"};
  EXPECT_EQ(lines.out, expected);
  EXPECT_EQ(lines.err, std::vector<std::string>{"oops\n"});
  auto status = (*child)->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

// The eight bytes give three pieces: the carriage return stays before its newline, the blank line
// arrives as a lone newline, and "last" is handed over when the output ends.
TEST(ChildProcess, LinesKeepTheirTerminatorsAndALastUnterminatedPieceArrives) {
  auto child = shell(R"(printf 'a\r\n\nlast')");
  const Collected lines = collect(*child);
  EXPECT_EQ(lines.out, (std::vector<std::string>{"a\r\n", "\n", "last"}));
  EXPECT_EQ(child->wait()->code, 0);
}

// A status holds either an exit code or a signal: code is empty after a signal, and signal is 0
// after a normal exit. The shell signals itself through $$, so it is the started process that dies
// and not a child of it.
TEST(ChildProcess, ExitCodesSignalsAndTheIllegalInstruction) {
  struct Case {
    std::string script;
    std::optional<int> code;
    int signal;
  };
  const Case cases[] = {
      {"exit 3", 3, 0}, {"kill -KILL $$", std::nullopt, SIGKILL}, {"kill -ILL $$", std::nullopt, SIGILL}};
  for (const Case& c : cases) {
    auto child = shell(c.script);
    auto status = child->wait();
    ASSERT_TRUE(status) << c.script;
    EXPECT_EQ(status->code, c.code) << c.script;
    EXPECT_EQ(status->signal, c.signal) << c.script;
    EXPECT_EQ(status->illegal_instruction(), c.signal == SIGILL) << c.script;
  }
}

TEST(ChildProcess, KillAfterTheChildWasReapedSignalsNothing) {
  // With exec, sleep takes the place of the shell, so the kill hits the sleeper itself and leaves
  // no grandchild behind.
  auto child = shell("exec sleep 30");
  EXPECT_FALSE(child->has_ended());
  ASSERT_TRUE(child->kill());
  EXPECT_EQ(child->wait()->signal, SIGKILL);
  EXPECT_TRUE(child->has_ended());
  EXPECT_TRUE(child->kill());  // reaped: the id may belong to another process by now
  EXPECT_EQ(child->try_wait()->value().signal, SIGKILL);
}

TEST(ChildProcess, WritingToAChildThatClosedItsInputFailsWithoutSigpipe) {
  // If the signal were ignored here, a write that raises it would go unnoticed and the test would
  // prove nothing.
  const auto previous = std::signal(SIGPIPE, SIG_DFL);  // SIGPIPE would end this test process
  auto child = shell("exec 0<&-; sleep 0.2");
  while (!child->has_ended()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto written = child->write_stdin("BRENNHOLT_SOFT_STOP_V1\n");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Broken pipe");
  std::signal(SIGPIPE, previous);
  (void)child->wait();
}

// The sleeping child never reads, so the pipe fills up. At the usual Linux capacity of 64 KiB that
// takes 16 blocks of 4,096 bytes, far below the 1,000 tried, and the next write must return the
// text of EAGAIN instead of blocking.
TEST(ChildProcess, AFullInputPipeIsAnErrorNotAWait) {
  auto child = shell("exec sleep 30");
  const std::string block(4096, 'x');
  std::expected<void, std::string> written;
  for (int i = 0; i < 1000 && written; ++i) written = child->write_stdin(block);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Resource temporarily unavailable");
  (void)child->kill();
  (void)child->wait();
}

TEST(ChildProcess, TheStartedProgramIsTheOpenFileNotWhatLaterLiesAtItsPath) {
  brennholt::testing::TestFolder folder;
  const auto path = folder.path() / "engine";
  engines::testing::write_script_engine(path, "echo checked");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The second script is written under another name and renamed over the path, because writing to
  // the path itself could change the very file that fd holds open.
  engines::testing::write_script_engine(folder.path() / "swapped", "echo swapped");
  std::filesystem::rename(folder.path() / "swapped", path);
  ChildCommand command;
  // The path now leads to the script that prints "swapped", so the output "checked" can only come
  // from the descriptor.
  command.program = path;
  command.program_descriptor = fd;
  auto child = ChildProcess::start(command);
  ::close(fd);
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(collect(**child).out, std::vector<std::string>{"checked\n"});
  EXPECT_EQ((*child)->wait()->code, 0);
}

// A signal mask survives fork and exec. Were it not cleared for the child, TERM would stay
// pending, the shell would sleep for five seconds and then exit with code 0 and no signal.
TEST(ChildProcess, AChildStartsWithNoSignalBlocked) {
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, &previous);  // as the serving program does
  auto child = shell("kill -TERM $$; sleep 5");
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(child->wait()->signal, SIGTERM);
}

// The one byte beyond the limit lets a caller tell output that was cut from output that just fits:
// a limit of 1,000 gives 1,001 bytes, while five bytes under a limit of 5 come back unchanged.
TEST(ChildProcess, StandardOutputIsCutOneByteBeyondItsLimit) {
  // This is more than a Linux pipe holds by default, so the child may still be blocked in its
  // write when reading stops; it is killed before the wait.
  auto child = shell("head -c 100000 /dev/zero");
  auto bytes = child->read_stdout(1000, [] { return false; });
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 1001u);
  (void)child->kill();
  (void)child->wait();

  auto exact = shell("printf 12345");
  EXPECT_EQ(exact->read_stdout(5, [] { return false; }), "12345");
  (void)exact->wait();
}

// The background sleep inherits standard output and holds the pipe open for five seconds after the
// shell is gone. Reading up to end of file would take that long, so staying under three seconds
// shows that the end of the child ends the reading.
TEST(ChildProcess, ReadingEndsSoonAfterTheChildWhenSomethingElseHoldsItsOutputOpen) {
  auto child = shell("sleep 5 & echo done");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(collect(*child).out, std::vector<std::string>{"done\n"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(child->wait()->code, 0);
}

// The stream creates the file without execute permission, so exec fails with EACCES. That has to
// come out of start as an error, not later as the exit code of a child.
TEST(ChildProcess, AProgramThatCannotRunIsAStartFailure) {
  brennholt::testing::TestFolder folder;
  std::ofstream(folder.path() / "not-executable") << "#!/bin/sh\n";
  ChildCommand command;
  command.program = folder.path() / "not-executable";
  auto child = ChildProcess::start(command);
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), "Permission denied");
}

}  // namespace
}  // namespace brennholt::platform
