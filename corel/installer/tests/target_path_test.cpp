/*
 * Checks that spellings of one Windows path share an id, and how a parent is cut from normalised
 * text.
 */
#include "corel/installer/target_path.hpp"

#include <gtest/gtest.h>

namespace brennholt::corel {
namespace {

TEST(TargetId, SameForSlashAndLetterCaseVariantsOfOnePath) {
  const std::string id = target_id("C:\\Program Files\\Corel\\Grafik ÄÖÜ Пакет\\Programs64\\CorelDRW.exe");
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  for (const char* variant : {"c:/program files/corel/grafik äöü пакет/programs64/coreldrw.exe",
                              "\\\\?\\C:\\PROGRAM FILES\\COREL\\GRAFIK ÄÖÜ ПАКЕТ\\PROGRAMS64\\CORELDRW.EXE",
                              "C:/Program Files\\Corel/Grafik äÖü ПаКеТ/Programs64\\CorelDRW.exe"})
    EXPECT_EQ(target_id(variant), id) << variant;
  // Folding case must not strip accents: AOU and ÄÖÜ are different folders.
  EXPECT_NE(target_id("C:\\Program Files\\Corel\\Grafik AOU Пакет\\Programs64\\CorelDRW.exe"), id);
}

TEST(TargetPath, ParentOfNormalisedText) {
  EXPECT_EQ(normalized_parent("c:\\a\\b\\coreldrw.exe"), "c:\\a\\b");
  EXPECT_EQ(normalized_parent("coreldrw.exe"), "");
}

}  // namespace
}  // namespace brennholt::corel
