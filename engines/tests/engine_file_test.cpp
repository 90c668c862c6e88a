/*
 * Checks how CPU features become a level and a line of text, and how an engine file is matched
 * against its expected digest. The integrity tests share EngineFolders, which holds two search
 * folders and a map from engine name to digest; a test puts script files into the folders, fills
 * the map and compares the returned path or the exact error. The refusals tell apart a name
 * without a digest, a file that is not there, one that cannot be read and one whose content
 * differs.
 */
#include "engines/engine_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "engines/tests/script_engine.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::engines {
namespace {

namespace fs = std::filesystem;

// One missing feature is enough to lose the level: without MOVBE the answer is false and the text
// says V3=false, although the other six are still listed as true.
TEST(CpuProfile, TextAndTheCurrentLevel) {
  platform::CpuFeatures all{true, true, true, true, true, true, true};
  platform::CpuFeatures no_movbe = all;
  no_movbe.movbe = false;
  struct Case {
    platform::CpuFeatures cpu;
    bool modern;
    std::string text;
  };
  const Case cases[] = {
      {all, true, "x64 \u00b7 V3=true AVX2=true FMA=true BMI1=true BMI2=true F16C=true LZCNT=true MOVBE=true"},
      {no_movbe, false, "x64 \u00b7 V3=false AVX2=true FMA=true BMI1=true BMI2=true F16C=true LZCNT=true MOVBE=false"},
      {{}, false, "x64 \u00b7 V3=false AVX2=false FMA=false BMI1=false BMI2=false F16C=false LZCNT=false MOVBE=false"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cpu_supports_modern_tivver(c.cpu), c.modern);
    EXPECT_EQ(describe_cpu_profile(c.cpu), c.text);
  }
}

TEST(CpuProfile, DetectionAgreesWithTheCompiler) {
  const platform::CpuFeatures cpu = platform::detect_cpu_features();
  __builtin_cpu_init();
  // The builtin returns some nonzero integer for a supported feature, not necessarily 1, so it is
  // turned into a bool before the comparison.
  EXPECT_EQ(cpu.avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(cpu.bmi2, __builtin_cpu_supports("bmi2") != 0);
  EXPECT_EQ(cpu.fma, __builtin_cpu_supports("fma") != 0);
}

// Two engine folders: beside the program and the build's.
struct EngineFolders {
  // Declared first because members are initialised in order of declaration, and the paths below
  // are built from it.
  brennholt::testing::TestFolder root;
  fs::path beside = root.path() / "beside", built = root.path() / "built";
  // The order of the folders is the order of the search, so a file in beside hides one of the same
  // name in built. The digest map starts empty and is filled by the tests.
  EngineFiles files{{beside, built}, {}};

  EngineFolders() {
    fs::create_directories(beside);
    fs::create_directories(built);
  }
};

// At first the file lies only in built, so the search passes over the empty beside folder. Once a
// copy lies in beside, that copy alone decides: its failed check is final and the search does not
// fall back to built.
TEST(SidecarIntegrity, OnlyTheFirstExistingFileIsCheckedAgainstItsDigest) {
  EngineFolders engines;
  const std::string digest = testing::write_script_engine(engines.built / "tivver_legacy_match", "exit 0");
  engines.files.sha256["tivver_legacy_match"] = digest;

  auto verified = verify_sidecar_integrity(engines.files, "tivver_legacy_match");
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_EQ(verified->path(), engines.built / "tivver_legacy_match");

  // A digest compared in upper case matches.
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  engines.files.sha256["tivver_legacy_match"] = upper;
  EXPECT_TRUE(verify_sidecar_integrity(engines.files, "tivver_legacy_match"));

  // A changed file beside the program is refused although the build's copy would match.
  fs::copy_file(engines.built / "tivver_legacy_match", engines.beside / "tivver_legacy_match");
  {
    // Opening for reading and writing keeps the existing content, where writing alone would empty
    // the file. One byte is overwritten in place, so the file keeps its size and differs only in
    // content.
    std::fstream file(engines.beside / "tivver_legacy_match", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(12);
    file.put('#');
  }
  EXPECT_EQ(verify_sidecar_integrity(engines.files, "tivver_legacy_match"),
            std::unexpected(std::string("INTEGRITY CHECK FAILED")));
}

TEST(SidecarIntegrity, UnknownAndMissingBuilds) {
  EngineFolders engines;
  engines.files.sha256["tivver_legacy_live_match"] = std::string(64, '0');
  // No folder holds a file of this name either, yet the error is about the name: a missing digest
  // is reported ahead of a missing file.
  EXPECT_EQ(verify_sidecar_integrity(engines.files, "tivver_turbo"),
            std::unexpected(std::string("unknown Tivver sidecar for integrity check: tivver_turbo")));
  EXPECT_EQ(verify_sidecar_integrity(engines.files, "tivver_legacy_live_match"),
            std::unexpected(std::string("Tivver integrity check: tivver_legacy_live_match not found")));
  // A folder of that name counts as found, so the error moves on from "not found" to "cannot
  // read".
  fs::create_directory(engines.built / "tivver_legacy_live_match");
  auto folder = verify_sidecar_integrity(engines.files, "tivver_legacy_live_match");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("cannot read ")) << folder.error();
}

// An empty entry still counts as an entry: the file is refused by the comparison, not reported as
// an unknown engine and not let through unchecked.
TEST(SidecarIntegrity, AnEmptyDigestMatchesNothing) {
  EngineFolders engines;
  testing::write_script_engine(engines.built / "tivver_legacy_match", "exit 0");
  engines.files.sha256["tivver_legacy_match"] = "";
  EXPECT_EQ(verify_sidecar_integrity(engines.files, "tivver_legacy_match"),
            std::unexpected(std::string("INTEGRITY CHECK FAILED")));
}

}  // namespace
}  // namespace brennholt::engines
