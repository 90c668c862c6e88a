/*
 * Checks read_exe_version against executables built in memory by pe_fixture and written to a
 * temporary folder. One test reads back the architecture and major version, another has the Python
 * pefile module confirm that the fixtures are well formed, and the last damages single fields to
 * see them refused. Together they keep the reader and the fixture from agreeing on the same
 * mistake.
 */
#include "corel/installer/pe_version.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "corel/installer/install_target.hpp"
#include "corel/installer/tests/fake_machine.hpp"

namespace brennholt::corel {
namespace {

using testing::pe_fixture;
using testing::write_bytes;

// Returns what the shell command prints to standard output, gathered in chunks of up to 255
// characters. If the pipe can't be opened the result is empty, and the command's exit status isn't
// reported.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    ::pclose(pipe);
  }
  return out;
}

TEST(PeVersion, ReadsMachineAndMajorOfGeneratedExecutables) {
  brennholt::testing::TestFolder folder;
  for (const auto arch : {ExeArch::x86, ExeArch::x64}) {
    for (const std::uint32_t major : {13u, 17u, 24u}) {
      const fs::path exe = folder.path() / ("corel-" + std::to_string(major) + std::string(arch_name(arch)) + ".exe");
      write_bytes(exe, pe_fixture(arch, major));
      const auto facts = read_exe_version(exe);
      ASSERT_TRUE(facts) << exe;
      EXPECT_EQ(facts->arch, arch);
      EXPECT_EQ(facts->major, major);
    }
  }
}

// The fixtures are real executables as far as an independent reader can tell.
TEST(PeVersion, FixturesReadTheSameWithPefile) {
  // Without Python or pefile the probe prints nothing to standard output, so the test is skipped
  // instead of failing.
  if (run("/usr/bin/python3 -c 'import pefile; print(1)' 2>/dev/null") != "1\n") GTEST_SKIP() << "python3-pefile is not installed";
  brennholt::testing::TestFolder folder;
  for (const auto arch : {ExeArch::x86, ExeArch::x64}) {
    for (const std::uint32_t major : {13u, 17u, 24u}) {
      const fs::path exe = folder.path() / "fixture.exe";
      fs::remove(exe);
      write_bytes(exe, pe_fixture(arch, major));
      const std::string script =
          "import pefile,sys; p=pefile.PE(sys.argv[1]); "
          "print(hex(p.FILE_HEADER.Machine), p.VS_FIXEDFILEINFO[0].FileVersionMS >> 16)";
      // Joining standard error to the output puts a Python traceback into the failed comparison.
      // For x64 and major 24, FileVersionMS is 24 << 16 | 3, so the expected text is "0x8664 24".
      const std::string out = run("/usr/bin/python3 -c \"" + script + "\" '" + exe.string() + "' 2>&1");
      EXPECT_EQ(out, std::string(arch == ExeArch::x64 ? "0x8664 " : "0x14c ") + std::to_string(major) + "\n");
    }
  }
}

TEST(PeVersion, RefusesWhatIsNoReadableExecutable) {
  brennholt::testing::TestFolder folder;
  const fs::path exe = folder.path() / "x.exe";
  auto machine = pe_fixture(ExeArch::x64, 24);
  // The machine field is little-endian: bytes 0x64, 0xAA read as 0xAA64.
  machine[0x44] = 0x64, machine[0x45] = static_cast<char>(0xAA);  // ARM64
  auto magic = pe_fixture(ExeArch::x64, 24);
  // Clearing the low byte turns 0x20B into 0x200, which is neither the 32-bit nor the 64-bit kind.
  magic[0x58] = 0;  // no optional-header kind
  auto not_mz = pe_fixture(ExeArch::x86, 13);
  not_mz[0] = 'Z';
  const std::string cases[] = {
      pe_fixture(ExeArch::x64, 24, kMaxVersionResourceBytes + 1),  // version resource too large
      machine, magic, not_mz, "MZ", "",
  };
  for (const auto& bytes : cases) {
    fs::remove(exe);
    write_bytes(exe, bytes);
    EXPECT_FALSE(read_exe_version(exe)) << bytes.size();
  }
  fs::remove(exe);
  // Pairs with the first refused case, one byte larger, to pin the limit as inclusive.
  write_bytes(exe, pe_fixture(ExeArch::x64, 24, kMaxVersionResourceBytes));
  EXPECT_TRUE(read_exe_version(exe));  // exactly the limit is read
  EXPECT_FALSE(read_exe_version(folder.path() / "missing.exe"));
}

}  // namespace
}  // namespace brennholt::corel
