/*
 * Runs the profile library against real files in fresh folders. A request goes through
 * run_neon_profile_library, which reads the main file, else the backup, else the nine built-ins,
 * and on a change writes a new copy, moves the main file to the backup and renames the copy into
 * place. The Library fixture holds the lock and a rename function that a test can make fail, and
 * the tests compare the answer with what is left on disk. Further tests cover size limits, file
 * modes, foreign objects in a file's place, leftovers and concurrent calls.
 */
#include "neon/profile_library.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "neon/bundled_profiles.hpp"
#include "neon/profile_entry.hpp"
#include "platform/tests/intruders.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::neon {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Binary mode keeps the bytes as they are, which the byte comparisons below rely on. A file that
// cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes in place, without the library's copy-and-rename steps, to set up prepared or broken
// files.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Carries no id: the library assigns one on POST, and on PUT the id of the request counts.
Json entry(std::string name) {
  return {{"name", std::move(name)},
          {"profile", {{"width", 10}, {"height", 8}, {"loops", Json::parse("[[[-5, 0], [5, 0], [5, 8], [-5, 8]]]")}}}};
}

models::LibraryRequest request(std::string method, std::optional<std::string> id = {}, std::optional<Json> body = {}) {
  return {std::move(method), std::move(id), std::move(body)};
}

// A library of its own: a fresh folder, its own lock and a rename that tests can break.
struct Library {
  testing::TestFolder folder;
  // Must be declared before services, which is built from it.
  platform::PoisonableMutex lock;
  int renames_to_fail = -1;  // the index of the rename that fails (counting from 0)
  int renames = 0;
  // The lambda captures this, so a Library must stay where it was built; in a copy it would go on
  // counting renames in the old object.
  ProfileLibraryServices services{lock, [this](const fs::path& from, const fs::path& to) {
                                    // The counter goes up on the failing call too, so just one
                                    // call fails. With renames_to_fail = 1, call 0 works, call 1
                                    // returns io_error without touching the disk, and call 2 works
                                    // again; -1 matches no call.
                                    if (renames++ == renames_to_fail) return std::make_error_code(std::errc::io_error);
                                    std::error_code error;
                                    fs::rename(from, to, error);
                                    return error;
                                  }};
  fs::path main() const { return folder.path() / kProfileLibraryFile; }
  fs::path backup() const { return profile_library_backup(main()); }

  std::expected<Json, std::string> run(const models::LibraryRequest& r) {
    return run_neon_profile_library(main(), r, services);
  }
  // A failed request is recorded as a test failure and yields an empty list, so callers can
  // compare the result at once. An entry without an id shows up as an empty string.
  std::vector<std::string> ids(const models::LibraryRequest& r) {
    auto answer = run(r);
    EXPECT_TRUE(answer) << answer.error();
    std::vector<std::string> out;
    if (answer)
      for (const Json& e : answer->at("profiles")) out.push_back(e.value("id", ""));
    return out;
  }
};

const std::vector<std::string> kBuiltinIds{"builtin-1", "builtin-2", "builtin-3", "builtin-4", "builtin-5",
                                           "builtin-6", "builtin-7", "builtin-8", "builtin-9"};

TEST(ProfileLibrary, SeedHoldsTheNineBuiltInsAsDescribed) {
  const Json seed = Json::parse(bundled_profiles_seed());
  EXPECT_EQ(seed["id"], "profiles-svg-2026-10-17");
  EXPECT_EQ(seed["source"], "samples/profiles.svg");
  const struct {
    double width, height;
    std::size_t points;
  } expected[] = {{15.02, 14.39, 40}, {20.31, 17.30, 12}, {15.50, 16.38, 12}, {15.42, 13.35, 15}, {13.73, 13.61, 17},
                  {14.08, 27.52, 29}, {15.25, 34.57, 47}, {15.01, 24.97, 82}, {12.86, 24.95, 141}};
  ASSERT_EQ(seed["profiles"].size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const Json& profile = seed["profiles"][i]["profile"];
    // The seed carries no ids; builtin-1 to builtin-9 appear in the library's answers.
    EXPECT_FALSE(seed["profiles"][i].contains("id"));
    EXPECT_EQ(profile["width"].get<double>(), expected[i].width);
    EXPECT_EQ(profile["height"].get<double>(), expected[i].height);
    ASSERT_EQ(profile["loops"].size(), 1u);
    const Json& ring = profile["loops"][0];
    EXPECT_EQ(ring.size(), expected[i].points) << i;
    double area = 0, low_x = 1e9, high_x = -1e9, low_y = 1e9, high_y = -1e9;
    for (std::size_t p = 0; p < ring.size(); ++p) {
      const double x = ring[p][0], y = ring[p][1], nx = ring[(p + 1) % ring.size()][0], ny = ring[(p + 1) % ring.size()][1];
      // Shoelace sum: twice the signed area, positive for a counter-clockwise ring. The rectangle
      // from (-5, 0) to (5, 8) gives 0 + 40 + 80 + 40 = 160 for an area of 80. The modulo above
      // joins the last point to the first.
      area += x * ny - nx * y;
      low_x = std::min(low_x, x), high_x = std::max(high_x, x), low_y = std::min(low_y, y), high_y = std::max(high_y, y);
    }
    EXPECT_GT(area, 0) << "counter-clockwise " << i;
    // The ring is centred on x = 0 and stands on y = 0: a width of 15.02 runs from -7.51 to 7.51.
    EXPECT_DOUBLE_EQ(low_x, -high_x);
    EXPECT_DOUBLE_EQ(high_x - low_x, expected[i].width);
    EXPECT_EQ(low_y, 0);
    EXPECT_DOUBLE_EQ(high_y, expected[i].height);
    EXPECT_EQ(profile["scaleWithWidth"], true);
  }
  EXPECT_EQ(seed["profiles"][8]["profile"]["ribCount"], 7);
  // Every built-in passes the entry check.
  for (const Json& profile : seed["profiles"]) EXPECT_TRUE(parse_neon_profile(profile)) << profile["name"];
}

TEST(ProfileLibrary, GetWithoutFilesAnswersTheBuiltInsAndWritesNothing) {
  Library library;
  EXPECT_EQ(library.ids(request("GET")), kBuiltinIds);
  EXPECT_TRUE(fs::is_empty(library.folder.path()));
}

TEST(ProfileLibrary, FirstPostWritesTenEntriesInTheIndentedSortedForm) {
  Library library;
  // The id given with a POST is not used; the entry gets a new one that starts with profile-.
  auto answer = library.run(request("POST", "ignored", entry(" Мій профіль ")));
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(answer->at("profiles").size(), 10u);
  // New entries go to the end, so index 9 is the first place after the nine built-ins.
  const Json& added = answer->at("profiles")[9];
  EXPECT_EQ(added["name"], "Мій профіль");
  EXPECT_TRUE(added["id"].get<std::string>().starts_with("profile-"));
  const std::string bytes = read_file(library.main());
  const Json file = Json::parse(bytes);
  EXPECT_EQ(file["schema"], kProfileLibrarySchema);
  EXPECT_EQ(file["profiles"], answer->at("profiles"));
  // This Json type keeps object keys in a sorted map, so parsing and dumping again gives the same
  // bytes only if the file was written sorted and with an indent of 2.
  EXPECT_EQ(bytes, file.dump(2));
  EXPECT_TRUE(bytes.starts_with("{\n  \"profiles\": [\n    {\n      \"id\": \"builtin-1\",\n      \"name\": \"Круглий"));
  // There was no main file before this save, so there is nothing to keep as a backup.
  EXPECT_FALSE(fs::exists(library.backup()));
  EXPECT_FALSE(fs::exists(profile_library_new_copy(library.main())));
}

// The written file is byte for byte what Python's own JSON writer makes of it.
TEST(ProfileLibrary, FileIsByteEqualToPythonsSortedIndentedDump) {
  Library library;
  Json odd = entry("Знаки \"лапки\" \\ \x01 🙂 é");
  // Values on which number writers can differ: small exponents, negative zero and 16-digit
  // decimals. One different digit or another exponent form fails the comparison.
  odd["profile"]["loops"] = Json::parse("[[[0.1, 1e-05], [-0.0, 5], [999.9999999999999, 1e-300], [2.5e-7, 123.456]]]");
  odd["profile"]["foot"] = {{"top", 3}};
  odd["profile"]["sectionSettings"] = Json::parse(R"({"type": "custom",
    "flex": {"neonWidth": 6, "neonHeight": 9.5, "depth": 8, "base": 2, "wall": 1.6},
    "diffuser": {"size": 12, "clearancePerSide": 0.30000000000000004, "housingWidth": 14.2, "housingHeight": 10}})");
  ASSERT_TRUE(library.run(request("POST", {}, odd)));
  const fs::path script = library.folder.path() / "dump.py";
  // The script loads the file, dumps it again with the same indent and key order, and exits with 0
  // only if the bytes agree.
  write_file(script,
             "import json, sys\n"
             "data = open(sys.argv[1], 'rb').read()\n"
             "again = json.dumps(json.loads(data), indent=2, sort_keys=True, ensure_ascii=False).encode('utf-8')\n"
             "sys.exit(0 if again == data else 1)\n");
  const std::string command = "/usr/bin/python3 " + script.string() + " " + library.main().string();
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(library.main()).substr(0, 400);
}

TEST(ProfileLibrary, PutAndDeleteKeepTheOrderAndRefuseBuiltIns) {
  Library library;
  ASSERT_TRUE(library.run(request("POST", {}, entry("A"))));
  ASSERT_TRUE(library.run(request("POST", {}, entry("B"))));
  auto ids = library.ids(request("GET"));
  ASSERT_EQ(ids.size(), 11u);
  EXPECT_NE(ids[9], ids[10]);
  const std::string a = ids[9], b = ids[10];

  auto put = library.run(request("PUT", a, entry("A2")));
  ASSERT_TRUE(put) << put.error();
  EXPECT_EQ(put->at("profiles")[9]["name"], "A2");
  EXPECT_EQ(put->at("profiles")[9]["id"], a);
  // A DELETE answers with the shortened list, in which b has moved up from index 10 to 9.
  ids = library.ids(request("DELETE", a));
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_EQ(ids.back(), b);
  // The backup holds the version before the last change.
  EXPECT_EQ(Json::parse(read_file(library.backup()))["profiles"].size(), 11u);

  // A PUT without a body on an existing id says Profile missing, while an unknown id says Profile
  // not found. Methods are compared with their case, so get is unknown.
  const struct Case {
    models::LibraryRequest request;
    std::string expected;
  } cases[] = {
      {request("DELETE", "builtin-3"), "Built-in profiles are read-only"},
      {request("PUT", "builtin-3", entry("x")), "Built-in profiles are read-only"},
      {request("DELETE", "profile-1-1"), "Profile not found"},
      {request("DELETE"), "Profile ID missing"},
      {request("PUT", b), "Profile missing"},
      {request("POST"), "Profile missing"},
      {request("POST", {}, entry("")), "Invalid profile name"},
      {request("get"), "Unknown profile operation"},
      {request("PATCH", b, entry("x")), "Unknown profile operation"},
  };
  const std::string before = read_file(library.main());
  for (const Case& c : cases) EXPECT_EQ(library.run(c.request).error(), c.expected) << c.request.method;
  EXPECT_EQ(read_file(library.main()), before) << "a refused request writes nothing";
}

TEST(ProfileLibrary, ReadsTheBackupWhenTheMainFileIsMissing) {
  Library library;
  // The list counts as it stands: a different schema value is accepted, and no built-ins are added
  // to it.
  write_file(library.backup(), R"({"profiles": [{"id": "profile-5-0", "name": "B"}], "schema": "other"})");
  EXPECT_EQ(library.ids(request("GET")), std::vector<std::string>{"profile-5-0"});
  // A change publishes from the backup's list; the library now has a main file again.
  ASSERT_TRUE(library.run(request("POST", {}, entry("C"))));
  // One entry from the backup plus C. Starting from the built-ins instead would give ten.
  EXPECT_EQ(Json::parse(read_file(library.main()))["profiles"].size(), 2u);
}

TEST(ProfileLibrary, RefusesBrokenOrOversizedFilesForEveryMethod) {
  Library library;
  // Entries with an id and nothing else: reading accepts them, so it does not put each stored
  // profile through the entry check.
  const auto many = [](std::size_t count) {
    Json file = {{"profiles", Json::array()}};
    for (std::size_t i = 0; i < count; ++i) file["profiles"].push_back({{"id", "profile-0-" + std::to_string(i)}});
    return file.dump();
  };
  // 8,000,001 spaces would fail as JSON too, so the answer shows that the size is checked before
  // parsing. Texts are compared by their beginning because a JSON error goes on with the parser's
  // details.
  const struct Case {
    std::string file;
    std::string expected;
  } cases[] = {
      {std::string(8'000'001, ' '), "Profile library too large"},
      {R"({"profiles": {}})", "Invalid profile library"},
      {R"([1, 2])", "Invalid profile library"},
      {"{", "Profile library JSON: "},
      {"{\"profiles\": [" + std::string(100'000, '[') + std::string(100'000, ']') + "]}",
       "Profile library JSON: JSON nested deeper than 128 levels"},
      {many(1001), "Profile library limit: 1000"},
  };
  for (const Case& c : cases) {
    write_file(library.main(), c.file);
    for (const char* method : {"GET", "POST", "DELETE"}) {
      // The id and the body are filled in for each method, so a refusal comes from the file and
      // not from the request.
      auto answer = library.run(request(method, "profile-0-1", entry("x")));
      ASSERT_FALSE(answer) << method;
      EXPECT_TRUE(answer.error().starts_with(c.expected)) << answer.error();
    }
  }
  // 8,000,000 bytes are read; 1000 entries answer a GET, and refuse a POST before its entry is looked at.
  write_file(library.main(), many(1000));
  EXPECT_EQ(library.ids(request("GET")).size(), 1000u);
  EXPECT_EQ(library.run(request("POST")).error(), "Profile library limit: 1000");
  std::string padded = R"({"profiles": []})";
  // Trailing spaces are legal JSON white space, so this stays a valid library of exactly the
  // permitted size.
  padded.resize(8'000'000, ' ');
  write_file(library.main(), padded);
  // A file with an empty list is an empty library; the built-ins do not come back.
  EXPECT_TRUE(library.ids(request("GET")).empty());
}

// Each save writes a new copy and renames it over the library: the copy takes the library's
// mode, so that a library its user made private stays private (and one its owner could not
// read becomes readable to its owner again).
TEST(ProfileLibrary, ASaveKeepsTheLibrarysMode) {
  const auto mode_of = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; };
  // Owner read and write are the least a saved file gets: 0640 stays 0640, while 0000 becomes
  // 0600.
  const struct {
    fs::perms before, after;
  } cases[] = {{fs::perms(0600), fs::perms(0600)}, {fs::perms(0640), fs::perms(0640)}, {fs::perms(0000), fs::perms(0600)}};
  for (const auto& [before, after] : cases) {
    Library library;
    ASSERT_TRUE(library.run(request("POST", {}, entry("first"))));
    fs::permissions(library.main(), before);
    // Two saves, because the second starts from a file that a save has produced, and that file,
    // now the backup, must carry the mode as well.
    for (int save = 0; save < 2; ++save) {
      ASSERT_TRUE(library.run(request("POST", {}, entry("more"))));
      EXPECT_EQ(mode_of(library.main()), after) << static_cast<int>(before);
    }
    EXPECT_EQ(mode_of(library.backup()), after) << "the previous version keeps its mode";
  }
}

TEST(ProfileLibrary, AFailedLastRenameLeavesTheBackupAsTheMainFile) {
  Library library;
  ASSERT_TRUE(library.run(request("POST", {}, entry("first"))));
  const std::string first = read_file(library.main());
  // Counting starts anew, since the first POST has already moved the counter.
  library.renames = 0;
  library.renames_to_fail = 1;  // main -> backup succeeds, new -> main fails
  auto answer = library.run(request("POST", {}, entry("second")));
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Cannot publish profile library: ")) << answer.error();
  // The first rename had moved this content to the backup's name, so it must have been put back
  // under the main name.
  EXPECT_EQ(read_file(library.main()), first);
  EXPECT_FALSE(fs::exists(profile_library_new_copy(library.main()))) << "the new copy goes with the failure";
  EXPECT_EQ(library.ids(request("GET")).size(), 10u);
  // A failure of the first rename leaves the files as they were.
  library.renames = 0;
  // Now main -> backup itself fails, while the main file is still in its place.
  library.renames_to_fail = 0;
  EXPECT_FALSE(library.run(request("POST", {}, entry("third"))));
  EXPECT_EQ(read_file(library.main()), first);
}

TEST(ProfileLibrary, NeverWritesThroughNorWaitsOnWhatStandsInAFilesPlace) {
  using testing::Intruder;
  for (const Intruder intruder : testing::kIntruders) {
    const std::string kind = testing::intruder_name(intruder);
    // The outside file lives in a folder of its own, so a write that followed a link out of the
    // library would show up there.
    testing::TestFolder elsewhere;
    const testing::OutsideFile outside(elsewhere.path());
    const auto place = [&](const fs::path& path) { testing::place_intruder(intruder, path, outside.path); };

    // In the main file's place: every method answers at once, and the lock is free again.
    Library library;
    place(library.main());
    // The last GET must give the same text as the first, which it would not if the refused POST
    // had left the lock poisoned.
    for (const char* method : {"GET", "POST", "GET"})
      EXPECT_EQ(library.run(request(method, {}, entry("x"))).error(),
                "neon_print_profiles.json: " + testing::not_regular_text(intruder))
          << kind;
    testing::remove_intruder(library.main());
    EXPECT_EQ(library.ids(request("GET")), kBuiltinIds) << kind;

    // In the new copy's place: replaced, never followed; a folder there is reported.
    place(profile_library_new_copy(library.main()));
    auto posted = library.run(request("POST", {}, entry("first")));
    // A folder is not replaced, so this POST fails with no main file published. The folder is then
    // removed and the POST repeated, which gives the next step a library of ten entries.
    if (intruder == Intruder::folder) {
      EXPECT_EQ(posted.error(), "neon_print_profiles.new.json: not a regular file (a folder)") << kind;
      EXPECT_FALSE(fs::exists(library.main()));
      testing::remove_intruder(profile_library_new_copy(library.main()));
      ASSERT_TRUE(library.run(request("POST", {}, entry("first"))));
    } else {
      EXPECT_TRUE(posted) << kind << ": " << posted.error();
    }
    EXPECT_TRUE(testing::is_plain_file(library.main())) << kind;
    EXPECT_FALSE(testing::entry_exists_at(profile_library_new_copy(library.main()))) << kind;

    // In the backup's place: replaced by the previous version; a folder with files is reported.
    place(library.backup());
    auto second = library.run(request("POST", {}, entry("second")));
    if (intruder == Intruder::folder) {
      EXPECT_TRUE(second.error().starts_with("neon_print_profiles.backup.json: ")) << second.error();
      // A refused change must leave the nine built-ins plus first, 10 in all; in the other branch
      // second is added and makes 11.
      EXPECT_EQ(library.ids(request("GET")).size(), 10u);
    } else {
      EXPECT_TRUE(second) << kind << ": " << second.error();
      EXPECT_TRUE(testing::is_plain_file(library.backup())) << kind;
      EXPECT_EQ(library.ids(request("GET")).size(), 11u);
    }
    // Holds after success and failure alike: neither may leave the new copy behind.
    EXPECT_FALSE(testing::entry_exists_at(profile_library_new_copy(library.main()))) << kind;

    // With no main file, the backup is read only as a regular file.
    Library fallback;
    // With main absent the read falls to the backup. A foreign object there is an error and does
    // not lead on to the built-ins.
    place(fallback.backup());
    EXPECT_EQ(fallback.run(request("GET")).error(), "neon_print_profiles.backup.json: " + testing::not_regular_text(intruder));
    EXPECT_TRUE(outside.untouched()) << kind;
  }
}

TEST(ProfileLibrary, TheStartRemovesTheNewCopyOfAKilledSaveAndNothingElse) {
  using testing::Intruder;
  for (const Intruder intruder : testing::kIntruders) {
    const std::string kind = testing::intruder_name(intruder);
    testing::TestFolder elsewhere;
    const testing::OutsideFile outside(elsewhere.path());
    Library library;
    // Two saves are needed for both files to exist: the first writes main alone, the second moves
    // it to the backup.
    ASSERT_TRUE(library.run(request("POST", {}, entry("first"))));
    ASSERT_TRUE(library.run(request("POST", {}, entry("second"))));
    const std::string main = read_file(library.main()), backup = read_file(library.backup());
    const fs::path fresh = profile_library_new_copy(library.main());
    testing::place_intruder(intruder, fresh, outside.path);

    remove_profile_library_leftover(library.main(), library.services);
    // One comparison covers both outcomes: a folder must still be there, the other kinds must be
    // gone.
    EXPECT_EQ(testing::entry_exists_at(fresh), intruder == Intruder::folder) << kind;
    EXPECT_EQ(read_file(library.main()), main) << kind;
    EXPECT_EQ(read_file(library.backup()), backup) << kind;
    // Removal acts on the entry itself; nothing outside the library's folder may change.
    EXPECT_TRUE(outside.untouched()) << kind;
    if (intruder == Intruder::folder) testing::remove_intruder(fresh);
  }
  // The killed save's own copy, a plain file of the whole library.
  Library library;
  ASSERT_TRUE(library.run(request("POST", {}, entry("first"))));
  // Even a complete and valid copy is removed: only the rename would have made it the library, so
  // the interrupted save counts as not done.
  write_file(profile_library_new_copy(library.main()), read_file(library.main()));
  remove_profile_library_leftover(library.main(), library.services);
  EXPECT_FALSE(fs::exists(profile_library_new_copy(library.main())));
  EXPECT_EQ(library.ids(request("GET")).size(), 10u);
}

TEST(ProfileLibrary, AHolderThatFailedPoisonsTheLock) {
  Library library;
  // The rename runs while the lock is held, so the exception leaves through the holder and marks
  // the lock as poisoned.
  library.services.rename = [](const fs::path&, const fs::path&) -> std::error_code { throw std::runtime_error("disk"); };
  EXPECT_THROW((void)library.run(request("POST", {}, entry("x"))), std::runtime_error);
  // Later calls, reads included, answer with an error text instead of throwing or reading the
  // files.
  EXPECT_EQ(library.run(request("GET")).error(), "Profile library lock");
}

TEST(ProfileLibrary, ConcurrentPostsAllLandWithDistinctIds) {
  Library library;
  std::vector<std::thread> threads;
  // The library is shared by reference, while t is copied because the loop changes it while the
  // threads run.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&library, t] { ASSERT_TRUE(library.run(request("POST", {}, entry("p" + std::to_string(t))))); });
  for (auto& thread : threads) thread.join();
  const auto ids = library.ids(request("GET"));
  // 9 built-ins + 8 posts = 17. If two posts had worked from the same old list, one entry would be
  // lost and the count lower.
  ASSERT_EQ(ids.size(), 17u);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 17u);
}

TEST(ProfileLibrary, FindsOnlyStringIds) {
  const Json entries = Json::parse(R"([{"id": 5}, "x", {"id": "a"}, {"id": "a"}])");
  // The first of two equal ids wins, here index 2. The number 5 and the bare string are passed
  // over without an error, and the text "5" does not match the number.
  EXPECT_EQ(find_profile_index(entries, "a"), 2u);
  EXPECT_EQ(find_profile_index(entries, "5"), std::nullopt);
}

}  // namespace
}  // namespace brennholt::neon
