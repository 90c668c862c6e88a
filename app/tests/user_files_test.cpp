#include "app/user_files.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/tests/test_folder.hpp"

namespace brennholt::app {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t files_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(UserFiles, LeftoverSaveTemporariesAreRemovedAndNothingElse) {
  TestFolder folder;
  const char* leftovers[] = {"ui_settings.tmp.a1B2c3", "source_session.tmp.XyZ789", "ui_language.tmp.000000"};
  const char* kept[] = {"ui_settings.json", "ui_settings.tmp.abc", "ui_settings.tmp.abcdefg", "ui_settings.tmp.ab-d_f",
                        "other.tmp.a1B2c3", "ui_settings.tmp", "notes.txt"};
  for (const char* name : leftovers) write(folder.path() / name, "half");
  for (const char* name : kept) write(folder.path() / name, "keep");
  // A folder and a link of a temporary's name are not files of ours.
  fs::create_directory(folder.path() / "source_session.tmp.dir123");
  fs::create_symlink(folder.path() / "notes.txt", folder.path() / "ui_language.tmp.link12");

  EXPECT_EQ(remove_leftover_temporaries(folder.path()), 3u);
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(folder.path() / name)) << name;
  for (const char* name : kept) EXPECT_EQ(read(folder.path() / name), "keep") << name;
  EXPECT_TRUE(fs::is_directory(folder.path() / "source_session.tmp.dir123"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "ui_language.tmp.link12"));
  EXPECT_EQ(remove_leftover_temporaries(folder.path() / "missing"), 0u);
}

TEST(UserFiles, LanguageNormalisation) {
  struct Case {
    std::string_view text, language;
  };
  const Case cases[] = {
      {"en", "en"}, {"EN", "en"}, {" EN\n", "en"}, {"en\r\n", "en"}, {"\u00A0eN\u3000", "en"},
      {"English", "uk"}, {"de", "uk"}, {"", "uk"}, {"fr", "uk"}, {"e n", "uk"}, {"uk", "uk"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_language(c.text), c.language) << c.text;
}

TEST(UserFiles, LanguageFileIsSeededFromTheInstalledDefault) {
  struct Case {
    std::optional<std::string_view> installed;
    std::string_view language;
  };
  const Case cases[] = {{std::nullopt, "uk"}, {" EN\n", "en"}, {"\xff\xfe", "uk"}, {"de", "uk"}};
  for (const Case& c : cases) {
    TestFolder folder;
    if (c.installed) write(folder.path() / "ui_language_default.txt", *c.installed);
    const auto file = folder.path() / "ui_language.txt";
    EXPECT_EQ(read_ui_language(file, folder.path() / "ui_language_default.txt"), std::string(c.language));
    EXPECT_EQ(read(file), c.language);  // exactly the two letters
  }
}

TEST(UserFiles, AStoredLanguageIsReadButNeverRewritten) {
  TestFolder folder;
  const auto file = folder.path() / "ui_language.txt";
  write(folder.path() / "ui_language_default.txt", "en");
  for (std::string_view stored : {"en\r\n", "English", ""}) {
    write(file, stored);
    EXPECT_EQ(read_ui_language(file, folder.path() / "ui_language_default.txt"),
              std::string(stored.starts_with("en\r") ? "en" : "uk"));
    EXPECT_EQ(read(file), stored);
  }
  write(file, "\xc3\x28");
  auto bad = read_ui_language(file, folder.path() / "missing.txt");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("cannot read UI language: ")) << bad.error();
}

TEST(UserFiles, LanguageCommandsUseTheProductFolder) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  auto args = CommandArgs::parse("ui_language_set", R"({"language":"EN"})");
  EXPECT_EQ(ui_language_set(*args), "\"en\"");
  EXPECT_EQ(read(folder.path() / "Brennholt" / "ui_language.txt"), "en");
  EXPECT_EQ(ui_language_get(), "\"en\"");
  auto french = CommandArgs::parse("ui_language_set", R"({"language":"fr"})");
  EXPECT_EQ(ui_language_set(*french), "\"uk\"");
  EXPECT_EQ(files_in(folder.path() / "Brennholt"), 1u);
}

TEST(UserFiles, NoUserFolderAtAll) {
  ScopedEnv local("LOCALAPPDATA", nullptr), xdg("XDG_DATA_HOME", nullptr), home("HOME", nullptr);
  EXPECT_EQ(ui_language_get(), std::unexpected(std::string("LOCALAPPDATA is not available")));
  EXPECT_EQ(ui_settings_load(), std::unexpected(std::string("LOCALAPPDATA is not available")));
}

TEST(UserFiles, DefaultsAnswerWithoutCreatingFiles) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  EXPECT_EQ(nlohmann::json::parse(*ui_settings_load()),
            (nlohmann::json{{"version", 1}, {"values", nlohmann::json::object()}, {"advancedOpen", false}}));
  EXPECT_EQ(nlohmann::json::parse(*source_session_load()),
            (nlohmann::json{{"version", 1}, {"sources", nlohmann::json::array()}, {"selectedId", nullptr},
                            {"viewMode", "all"}, {"freshInstall", true}}));
  EXPECT_EQ(files_in(folder.path() / "Brennholt"), 0u);
}

TEST(UserFiles, SavedJsonHasTheStoredForm) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  auto args = CommandArgs::parse("ui_settings_save",
                                 R"({"state":{"b":{"z":1,"a":[]},"a":"ї \"q\"\n","c":{},"d":1.5}})");
  auto saved = ui_settings_save(*args);
  ASSERT_TRUE(saved) << saved.error();
  const auto path = folder.path() / "Brennholt" / "ui_settings.json";
  EXPECT_EQ(nlohmann::json::parse(*saved), (nlohmann::json{{"ok", true}, {"path", path.string()}}));
  EXPECT_EQ(read(path),
            "{\n  \"a\": \"ї \\\"q\\\"\\n\",\n  \"b\": {\n    \"a\": [],\n    \"z\": 1\n  },\n  \"c\": {},\n  \"d\": 1.5\n}");
  EXPECT_EQ(files_in(folder.path() / "Brennholt"), 1u);  // no temporary left
}

TEST(UserFiles, SessionLoadMarksAStoredObjectAsNotFresh) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  const auto path = folder.path() / "Brennholt" / "source_session.json";
  fs::create_directories(path.parent_path());
  write(path, R"({"freshInstall": true, "sources": [1]})");
  EXPECT_EQ(nlohmann::json::parse(*source_session_load()),
            (nlohmann::json{{"freshInstall", false}, {"sources", {1}}}));
  write(path, "[1, 2]");
  EXPECT_EQ(source_session_load(), "[1,2]");
  write(path, "7");
  EXPECT_EQ(source_session_load(), "7");
}

TEST(UserFiles, StoredJsonThatIsNotOneValueIsAnError) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  const auto path = folder.path() / "Brennholt" / "source_session.json";
  fs::create_directories(path.parent_path());
  const std::string deep_ok = std::string(128, '[') + std::string(128, ']');
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  for (std::string_view bad : {std::string_view("\xEF\xBB\xBF{}"), std::string_view(""),
                               std::string_view("{} x"), std::string_view(too_deep)}) {
    write(path, bad);
    auto loaded = source_session_load();
    ASSERT_FALSE(loaded) << bad;
    EXPECT_TRUE(loaded.error().starts_with("Brennholt source session JSON error: ")) << loaded.error();
    EXPECT_NE(loaded.error().find("line"), std::string::npos) << loaded.error();
  }
  write(path, deep_ok);
  EXPECT_TRUE(source_session_load());
  write(path, "\"\xff\"");
  auto unreadable = source_session_load();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("cannot read Brennholt source session: ")) << unreadable.error();
}

TEST(UserFiles, ASaveTooDeepToLoadAgainIsRefused) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  auto args = CommandArgs::parse("source_session_save", R"({"state":)" + too_deep + "}");
  auto saved = source_session_save(*args);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("cannot serialize Brennholt source session: ")) << saved.error();
  EXPECT_FALSE(fs::exists(folder.path() / "Brennholt" / "source_session.json"));

  const std::string deepest = std::string(128, '[') + std::string(128, ']');
  auto ok = CommandArgs::parse("source_session_save", R"({"state":)" + deepest + "}");
  ASSERT_TRUE(source_session_save(*ok));
  EXPECT_TRUE(source_session_load());
}

TEST(UserFiles, AnUnreadableSessionIsKeptAsideBeforeTheFirstSave) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  const auto brennholt = folder.path() / "Brennholt";
  const auto path = brennholt / "source_session.json";
  fs::create_directories(brennholt);
  write(path, "{\"sources\": [");
  auto args = CommandArgs::parse("source_session_save", R"({"state":{"version":1}})");
  auto saved = source_session_save(*args);
  ASSERT_TRUE(saved) << saved.error();
  const auto answer = nlohmann::json::parse(*saved);
  ASSERT_TRUE(answer.contains("keptAside"));
  const fs::path kept = answer["keptAside"].get<std::string>();
  EXPECT_EQ(kept.parent_path(), brennholt);
  EXPECT_TRUE(kept.filename().string().starts_with("source_session.unreadable-"));
  EXPECT_EQ(read(kept), "{\"sources\": [");
  EXPECT_EQ(nlohmann::json::parse(read(path)), (nlohmann::json{{"version", 1}}));

  // A readable session is replaced as before, with nothing kept aside.
  auto again = source_session_save(*args);
  ASSERT_TRUE(again);
  EXPECT_FALSE(nlohmann::json::parse(*again).contains("keptAside"));
  EXPECT_EQ(files_in(brennholt), 2u);
}

TEST(UserFiles, AnEmptyFolderVariableMeansTheWorkingFolder) {
  TestFolder folder;
  const auto before = fs::current_path();
  fs::current_path(folder.path());
  {
    ScopedEnv local("LOCALAPPDATA", "");
    auto args = CommandArgs::parse("ui_settings_save", R"({"state":1})");
    auto saved = ui_settings_save(*args);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(nlohmann::json::parse(*saved).at("path"), "Brennholt/ui_settings.json");
  }
  EXPECT_EQ(read(folder.path() / "Brennholt" / "ui_settings.json"), "1");
  fs::current_path(before);
}

}  // namespace
}  // namespace brennholt::app
