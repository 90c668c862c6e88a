/*
 * Exercises the folder through which the program and CorelDRAW exchange files: the cleaning of
 * session ids, the choice of the folder, the age at which a waiting file is given up, and
 * publishing. FakeCorel supplies a temporary home, so the tests work on real files and modes.
 * Looking the folder up and creating it are separate calls, and files are published only into a
 * created one. The last test cuts publishing off before its move and checks both ways of clearing
 * what remains.
 */
#include "corel/bridge_folder.hpp"

#include <gtest/gtest.h>

#include "corel/tests/fake_corel.hpp"
#include "platform/tests/killed_save.hpp"

namespace brennholt::corel {
namespace {

using testing::FakeCorel;

TEST(SessionIdRule, KeepsSafeCharactersAndBoundsTheLength) {
  struct Case {
    std::string id;
    std::string expected;
  };
  // Unsafe characters are dropped rather than refused, and an id fails only when nothing is left
  // or more than 120 characters remain. The length is taken after cleaning: 120 letters plus "//"
  // pass, 121 letters are refused and not cut short. Dots and backslashes go too, so an id used in
  // a file name cannot climb out of the folder.
  const Case cases[] = {
      {"a/b. c1", "abc1"},
      {"20240307140509042_3f2a9c01", "20240307140509042_3f2a9c01"},
      {"X3C_20240307_150509_4218", "X3C_20240307_150509_4218"},
      {"..\\..\\evil\\x", "evilx"},
      {"Ключ-7", "-7"},
      {"///", "invalid Corel session id"},
      {"", "invalid Corel session id"},
      {std::string(120, 'a') + "//", std::string(120, 'a')},
      {std::string(121, 'a'), "invalid Corel session id"},
  };
  for (const Case& c : cases) {
    auto cleaned = validate_corel_session_id(c.id);
    EXPECT_EQ(cleaned ? *cleaned : cleaned.error(), c.expected) << c.id;
  }
}

platform::PackageIdentity packaged(std::optional<std::string> family, std::optional<std::string> model_id,
                                   std::expected<fs::path, std::string> local) {
  // The identity is three functions; each captures its value by copy, so it outlives the arguments
  // of this call.
  return {[=] { return family; }, [=] { return model_id; }, [=] { return local; }};
}

TEST(BridgeFolder, PlainFormLiesInThePerUserBaseAndIsNotCreated) {
  FakeCorel corel;
  auto folder = corel_bridge_dir(platform::system_package_identity());
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, corel.home.path() / "VELMORA" / "CorelBridge");
  EXPECT_FALSE(fs::exists(*folder));
  ASSERT_TRUE(create_corel_bridge_dir(platform::system_package_identity()));
  EXPECT_TRUE(fs::is_directory(*folder));
  // Private to the user, both the bridge's own folders; one that exists keeps its mode.
  const auto mode_of = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; };
  EXPECT_EQ(mode_of(folder->parent_path()), fs::perms(0700));
  EXPECT_EQ(mode_of(*folder), fs::perms(0700));
  // A mode differing from 0700 is needed to show that the second create call leaves an existing
  // folder alone.
  fs::permissions(*folder, fs::perms(0750));
  ASSERT_TRUE(create_corel_bridge_dir(platform::system_package_identity()));
  EXPECT_EQ(mode_of(*folder), fs::perms(0750));

  // With all three variables gone there is no base left to fall back on.
  brennholt::testing::ScopedEnv no_local("LOCALAPPDATA", nullptr), no_xdg("XDG_DATA_HOME", nullptr),
      no_home("HOME", nullptr);
  EXPECT_EQ(corel_bridge_dir(platform::system_package_identity()).error(), "LOCALAPPDATA is not available");
}

TEST(BridgeFolder, PackagedFormUsesTheFamilyOfAValidIdentity) {
  const fs::path local = "/users/a/AppData/Local";
  const auto bridge = [&](const platform::PackageIdentity& identity) {
    auto folder = corel_bridge_dir(identity);
    return folder ? folder->string() : folder.error();
  };
  FakeCorel corel;  // the plain form, where the identity counts as none
  const std::string plain = (corel.home.path() / "VELMORA" / "CorelBridge").string();
  EXPECT_EQ(bridge(packaged("Brennholt.Desktop_8wekyb3d8bbwe", "Brennholt.Desktop_8wekyb3d8bbwe!App", local)),
            "/users/a/AppData/Local/Packages/Brennholt.Desktop_8wekyb3d8bbwe/LocalState/CorelBridge");
  // A model id of another family is not used; like a missing one, it is replaced by the family
  // with "!Brennholt" added.
  EXPECT_EQ(current_app_user_model_id(packaged("Fam_1", "Other!App", local)), "Fam_1!Brennholt");
  EXPECT_EQ(current_app_user_model_id(packaged("Fam_1", std::nullopt, local)), "Fam_1!Brennholt");
  // An id of the right family with nothing after the "!" gives no id at all, not the replacement.
  EXPECT_EQ(current_app_user_model_id(packaged("Fam_1", "Fam_1!", local)), std::nullopt);
  // A family with a blank in it is invalid, and a model id without a family is not enough. Both
  // cases count as unpackaged.
  EXPECT_EQ(bridge(packaged("Fam 1", std::nullopt, local)), plain);
  EXPECT_EQ(bridge(packaged(std::nullopt, "Fam_1!App", local)), plain);
  // A valid identity whose local folder cannot be resolved is an error. Falling back to the plain
  // folder would put the two sides in different places.
  EXPECT_EQ(bridge(packaged("Fam_1", std::nullopt, std::unexpected(std::string(platform::kUnresolvedLocalAppData)))),
            "Cannot resolve local application data");

  // Created, only the bridge's own folder is private: the package's folders are the system's.
  const auto made = create_corel_bridge_dir(packaged("Fam_1", std::nullopt, corel.home.path()));
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, corel.home.path() / "Packages" / "Fam_1" / "LocalState" / "CorelBridge");
  EXPECT_EQ(fs::status(*made).permissions() & fs::perms::mask, fs::perms(0700));
  EXPECT_FALSE(fs::exists(corel.home.path() / "VELMORA"));
}

TEST(BridgeFolder, WaitingFilesAreAbandonedAt31Seconds) {
  FakeCorel corel;
  corel.write("transfer_pending.json", "{}");
  // The limit itself counts as abandoned: 30.9 seconds still waits, 31 does not. A negative age is
  // a file time in the future, as after a clock change, and counts as fresh.
  const struct {
    double age;
    bool abandoned;
  } cases[] = {{0, false}, {30.9, false}, {31, true}, {3600, true}, {-5, false}, {-0.5, false}};
  for (const auto& c : cases) {
    corel.age("transfer_pending.json", c.age);
    EXPECT_EQ(waiting_file_abandoned(corel.file("transfer_pending.json")), c.abandoned) << c.age;
  }
  EXPECT_FALSE(waiting_file_abandoned(corel.file("missing.json")));
}

TEST(BridgeFolder, PublishesWholeFilesUnderTheFinalName) {
  FakeCorel corel;
  auto folder = create_corel_bridge_dir(corel.bridge.identity).value();
  auto path = publish_bridge_file(folder, "transfer_pending.json", "{\"a\":1}");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, corel.file("transfer_pending.json"));
  EXPECT_EQ(corel.read("transfer_pending.json"), "{\"a\":1}");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
  // A folder with something in it cannot be replaced by a file, so the write succeeds and the move
  // fails.
  fs::create_directories(folder / "blocked.json" / "inside");
  auto blocked = publish_bridge_file(folder, "blocked.json", "x");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().stage, PublishError::Stage::publish);
  // The two entries are the transfer published before and the blocking folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2) << "no temporary stays";
}

TEST(BridgeFolder, AWriteKilledBeforeItsMoveLeavesNothingAfterTheNextWriteOrTheNextStart) {
  FakeCorel corel;
  const fs::path folder = create_corel_bridge_dir(corel.bridge.identity).value();
  // Ends the publishing after the temporary is written but before it gets its final name.
  const auto kill_publishing = [&](std::string_view name) {
    ASSERT_TRUE(brennholt::testing::killed_before_publish([&] { (void)publish_bridge_file(folder, name, "half"); }));
  };
  const auto files = [&] { return std::distance(fs::directory_iterator(folder), {}); };
  corel.write("pending.json", "{}");  // the receiver's, never ours to remove
  kill_publishing("transfer_pending.json");
  EXPECT_FALSE(corel.has("transfer_pending.json"));
  // One is pending.json, the other the temporary left by the killed write.
  EXPECT_EQ(files(), 2);
  ASSERT_TRUE(publish_bridge_file(folder, "transfer_pending.json", "{}"));
  // The next write of the same name has cleared the old temporary; otherwise there would be three.
  EXPECT_EQ(files(), 2) << "pending.json and the transfer";

  kill_publishing("response_s1.json");
  kill_publishing("x3_auto_import_trigger.vbs");
  // Two more temporaries, for names that are not written again, so only the cleanup at the start
  // can remove them.
  EXPECT_EQ(files(), 4);
  remove_bridge_leftovers(corel.bridge.identity);
  EXPECT_EQ(files(), 2);
  EXPECT_EQ(corel.read("pending.json"), "{}");
}

}  // namespace
}  // namespace brennholt::corel
