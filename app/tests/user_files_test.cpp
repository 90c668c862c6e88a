/*
 * Exercises the saving and loading of interface settings, language and source session on real
 * files. Tests of the command functions steer them through LOCALAPPDATA, usually to a temporary
 * folder whose Brennholt subfolder then holds the files; `read_ui_language` is also called
 * directly with paths of the test's choosing. Raw helpers plant bytes before a call or inspect
 * them after it, so both the answer and the stored form can be checked. The environment and the
 * working folder belong to the whole process, so tests that change them must not run side by side
 * in one process.
 */
#include "app/user_files.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/tests/intruders.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::app {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

// Binary mode keeps CR LF and other bytes as stored. A file that cannot be opened reads as an
// empty string, so an empty result does not prove that the file exists.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content, and the file is closed when the statement ends, so the next call
// sees it. The folder must exist already, since the stream creates only the file.
void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Counts direct entries of any kind, subfolders included. The iterator throws when the folder does
// not exist, so a count of 0 also proves the folder is there.
std::size_t files_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(UserFiles, NothingIsWrittenThroughOrWaitedForWhatStandsInAFilesPlace) {
  using brennholt::testing::Intruder;
  for (const Intruder intruder : brennholt::testing::kIntruders) {
    const std::string kind = brennholt::testing::intruder_name(intruder);
    const std::string not_regular = brennholt::testing::not_regular_text(intruder);
    // The outside file lives in the second folder, so a write that followed an intruder out of the
    // Brennholt folder would show up as a change there.
    TestFolder folder, elsewhere;
    ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
    const brennholt::testing::OutsideFile outside(elsewhere.path());
    const fs::path brennholt = folder.path() / "Brennholt";
    fs::create_directories(brennholt);
    const auto place = [&](std::string_view name) {
      brennholt::testing::place_intruder(intruder, brennholt / name, outside.path);
    };
    const auto answer_text = [](const CommandAnswer& answer) { return answer ? *answer : "error: " + answer.error(); };

    place("ui_settings.json");
    EXPECT_EQ(answer_text(ui_settings_load()), "error: cannot read Brennholt UI settings: " + not_regular) << kind;
    auto saved = ui_settings_save(*CommandArgs::parse("ui_settings_save", R"({"state":{"a":1}})"));
    // A folder in the file's place cannot be replaced by publishing the new file, so this save
    // fails. The other kinds give way to a plain file, which then loads.
    if (intruder == Intruder::folder) {
      EXPECT_TRUE(answer_text(saved).starts_with("error: cannot publish Brennholt UI settings: ")) << answer_text(saved);
    } else {
      EXPECT_TRUE(saved) << kind << ": " << answer_text(saved);
      EXPECT_TRUE(brennholt::testing::is_plain_file(brennholt / "ui_settings.json")) << kind;
      EXPECT_EQ(answer_text(ui_settings_load()), R"({"a":1})") << kind;
    }

    place("ui_language.txt");
    EXPECT_EQ(answer_text(ui_language_get()), "error: cannot read UI language: " + not_regular) << kind;
    auto set = ui_language_set(*CommandArgs::parse("ui_language_set", R"({"language":"en"})"));
    if (intruder == Intruder::folder) {
      EXPECT_TRUE(answer_text(set).starts_with("error: cannot save UI language: ")) << answer_text(set);
    } else {
      EXPECT_EQ(answer_text(set), "\"en\"") << kind;
      EXPECT_EQ(read(brennholt / "ui_language.txt"), "en") << kind;
    }
    // The installed default is only a regular file too: anything else counts as missing.
    TestFolder program;
    // The program folder has no `ui_language.txt`, so the read turns to the default; the intruder
    // there yields `uk` and not an error, unlike one in the place of the language file itself.
    brennholt::testing::place_intruder(intruder, program.path() / "ui_language_default.txt", outside.path);
    EXPECT_EQ(read_ui_language(program.path() / "ui_language.txt", program.path() / "ui_language_default.txt"),
              std::string("uk")) << kind;

    // A session that cannot be read is moved aside (never followed), and a regular file saved.
    place("source_session.json");
    EXPECT_EQ(answer_text(source_session_load()), "error: cannot read Brennholt source session: " + not_regular) << kind;
    // A folder needs no exception here: the old entry is moved aside first, which frees the name,
    // so this save succeeds for every kind.
    auto session = source_session_save(*CommandArgs::parse("source_session_save", R"({"state":{"version":1}})"));
    EXPECT_TRUE(session) << kind << ": " << answer_text(session);
    EXPECT_TRUE(brennholt::testing::is_plain_file(brennholt / "source_session.json")) << kind;

    EXPECT_TRUE(outside.untouched()) << kind;
  }
}

TEST(UserFiles, LanguageNormalisation) {
  struct Case {
    std::string_view text, language;
  };
  // Surrounding white space goes, the Unicode spaces U+00A0 and U+3000 included, and case is
  // ignored, but the rest must be exactly `en`. `English` and `e n` therefore fall to `uk`.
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
  // A missing default, one that is not valid UTF-8 and an unsupported language all fall back to
  // `uk`. Invalid bytes in the stored file are an error instead, as the next test shows.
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
  // The default says `en`, so the answer `uk` for `English` and for an empty file shows that an
  // existing file decides whatever it holds, and the default is not consulted.
  write(folder.path() / "ui_language_default.txt", "en");
  for (std::string_view stored : {"en\r\n", "English", ""}) {
    write(file, stored);
    EXPECT_EQ(read_ui_language(file, folder.path() / "ui_language_default.txt"),
              std::string(stored.starts_with("en\r") ? "en" : "uk"));
    EXPECT_EQ(read(file), stored);
  }
  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it, so the file is not valid
  // text and the read fails instead of falling back.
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
  // Loading creates the Brennholt folder itself, or the count would throw, but stores none of the
  // defaults.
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
  // Keys come out sorted and indented by two spaces, with empty containers closed on the same
  // line, `ї` left unescaped and no newline at the end.
  EXPECT_EQ(read(path),
            "{\n  \"a\": \"ї \\\"q\\\"\\n\",\n  \"b\": {\n    \"a\": [],\n    \"z\": 1\n  },\n  \"c\": {},\n  \"d\": 1.5\n}");
  EXPECT_EQ(files_in(folder.path() / "Brennholt"), 1u);  // no temporary left
}

// A save over a file its owner cannot read (mode 000) leaves one the owner can read and write,
// for the settings and the language alike; group and other bits are kept. (An unreadable
// session is kept aside before its save instead.)
TEST(UserFiles, ASaveOverAnUnreadableFileLeavesItReadableToItsOwner) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  const fs::path data = folder.path() / "Brennholt";
  const auto mode_of = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; };
  const struct {
    CommandAnswer (*save)(const CommandArgs&);
    const char* command;
    const char* args;
    const char* file;
  } saves[] = {{ui_settings_save, "ui_settings_save", R"({"state":{"a":1}})", "ui_settings.json"},
               {ui_language_set, "ui_language_set", R"({"language":"en"})", "ui_language.txt"}};
  for (const auto& [save, command, args, file] : saves) {
    // The expected mode is the old one with 0600 added: 0000 becomes 0600 and 0040 becomes 0640.
    for (const auto& [before, after] : {std::pair{fs::perms(0000), fs::perms(0600)}, {fs::perms(0040), fs::perms(0640)}}) {
      fs::create_directories(data);
      // The content must be written before the mode is set, as the mode shuts the owner out; the
      // second pass can write because the first save left the file with 0600.
      write(data / file, "{}");
      fs::permissions(data / file, before);
      const CommandAnswer saved = save(*CommandArgs::parse(command, args));
      ASSERT_TRUE(saved) << command << ": " << saved.error();
      EXPECT_EQ(mode_of(data / file), after) << file;
    }
  }
}

TEST(UserFiles, SessionLoadMarksAStoredObjectAsNotFresh) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  const auto path = folder.path() / "Brennholt" / "source_session.json";
  fs::create_directories(path.parent_path());
  // The stored `true` loses to the `false` that loading sets in an object; the array and the
  // number below come back unchanged except for spacing.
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
  // In turn: a byte order mark, an empty file, text after a complete value, and nesting of 129
  // levels where 128 still loads.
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
  // Bytes that are not UTF-8 fail as a read error and not as a JSON error, hence the other prefix.
  write(path, "\"\xff\"");
  auto unreadable = source_session_load();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("cannot read Brennholt source session: ")) << unreadable.error();
}

TEST(UserFiles, ASaveTooDeepToLoadAgainIsRefused) {
  TestFolder folder;
  ScopedEnv local("LOCALAPPDATA", folder.path().c_str());
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  // The whole request nests 130 levels and still parses; the limit is applied to the value of
  // `state` alone, counted from its own outermost bracket. Were 129 levels saved, the next load
  // would refuse them.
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
  // Cut off in mid-array, so it cannot be parsed. The save must still succeed, yet the old bytes
  // must survive under another name.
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
  // The working folder is process-wide, so the old one is kept and put back at the end. The empty
  // variable makes the data path relative to it, as the answered `Brennholt/ui_settings.json`
  // shows.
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
