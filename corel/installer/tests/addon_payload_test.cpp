/*
 * Checks the list of files that make up the add-in, the comparison of an installed folder with
 * that list, the line that tells the add-in how to start the desktop program, and the removal of
 * such a folder. The folder tests write the payload into a temporary folder, alter it and ask
 * again.
 */
#include "corel/installer/addon_payload.hpp"

#include <gtest/gtest.h>

#include "corel/installer/tests/fake_machine.hpp"

namespace brennholt::corel {
namespace {

using testing::write_bytes;

void write_payload(const fs::path& folder, ExeArch arch, std::string_view line) {
  for (const auto& entry : addon_payload(arch, line)) write_bytes(folder / entry.name, entry.bytes);
}

// Both machines use the same library name, so only the bytes at index 9 tell the two payloads
// apart. The last entry carries the given line unchanged, without a line end.
TEST(AddonPayload, ElevenFilesInOrderWithTheTargetsLibrary) {
  const auto x64 = addon_payload(ExeArch::x64, "exe=/opt/brennholt/velmora_desktop");
  const auto x86 = addon_payload(ExeArch::x86, "exe=/opt/brennholt/velmora_desktop");
  ASSERT_EQ(x64.size(), 11u);
  EXPECT_EQ(x64[3].bytes, "Brennholt Corel Bridge 0.15.25-install\r\n");
  EXPECT_EQ(x64[2].bytes, "");
  EXPECT_EQ(x64[9].name, "BrennholtCorelToolbar.dll");
  EXPECT_EQ(x86[9].name, "BrennholtCorelToolbar.dll");
  EXPECT_NE(x64[9].bytes, x86[9].bytes);
  EXPECT_EQ(x64[10].bytes, "exe=/opt/brennholt/velmora_desktop");
}

TEST(AddonPayload, CurrentOnlyWithEveryFileExactAndTheSameBitnessAndLine) {
  brennholt::testing::TestFolder home;
  const fs::path folder = home.path() / "Brennholt0153";
  write_payload(folder, ExeArch::x86, "exe=/a");
  EXPECT_TRUE(addon_payload_state(folder, ExeArch::x86, "exe=/a"));
  EXPECT_FALSE(addon_payload_state(folder, ExeArch::x64, "exe=/a")) << "the 64-bit library is another";
  EXPECT_FALSE(addon_payload_state(folder, ExeArch::x86, "exe=/moved")) << "the program moved";
  write_bytes(folder / "extra.log", "kept");
  EXPECT_TRUE(addon_payload_state(folder, ExeArch::x86, "exe=/a")) << "other files do not matter";
  fs::remove(folder / "version.txt");
  // The expected text ends in "\r\n" and this one in "\n", so a single missing byte is enough to
  // make the folder out of date.
  write_bytes(folder / "version.txt", "Brennholt Corel Bridge 0.15.25-install\n");
  EXPECT_FALSE(addon_payload_state(folder, ExeArch::x86, "exe=/a"));
}

TEST(AddonPayload, DesktopTargetLine) {
  InstallerSystem system;
  system.identity.application_user_model_id = [] { return std::optional<std::string>("Brennholt_abc!App"); };
  EXPECT_EQ(desktop_target_line(system), "aumid=Brennholt_abc!App");
  // With an application id the line uses "aumid="; without one it falls back to the program's
  // path, and when that is unknown too there is no line.
  system.identity.application_user_model_id = [] { return std::optional<std::string>(); };
  system.executable = [] { return std::expected<fs::path, std::string>("/opt/b/velmora_desktop"); };
  EXPECT_EQ(desktop_target_line(system), "exe=/opt/b/velmora_desktop");
  system.executable = [] { return std::expected<fs::path, std::string>(std::unexpected("gone")); };
  EXPECT_FALSE(desktop_target_line(system));
}

TEST(AddonPayload, RemovesOnlyFoldersOfPayloadFiles) {
  brennholt::testing::TestFolder home;
  const fs::path partial = home.path() / "partial";
  // Two of the eleven files with outdated contents are enough: removal goes by file names, so a
  // partly written or older payload can still be cleared away.
  write_bytes(partial / "AppUI.xslt", "old");
  write_bytes(partial / "icons" / "add.bmp", "old");
  EXPECT_TRUE(remove_addon_payload(partial));
  EXPECT_FALSE(fs::exists(partial));

  const fs::path foreign = home.path() / "foreign";
  write_payload(foreign, ExeArch::x64, "exe=/a");
  // One unknown file, even in a subfolder beside a complete payload, must stop the removal before
  // the first deletion, because a half-deleted folder would be worse than an untouched one.
  write_bytes(foreign / "icons" / "mine.bmp", "user");
  EXPECT_FALSE(remove_addon_payload(foreign));
  EXPECT_TRUE(fs::exists(foreign / "AppUI.xslt")) << "nothing deleted";
  EXPECT_FALSE(remove_addon_payload(home.path() / "missing"));
}

}  // namespace
}  // namespace brennholt::corel
