/*
 * Follows the list of CorelDRAW processes from the text of the system query to the decisions made
 * on it. Lines are parsed into sorted rows, and each row gets a bitness, an adapter and a version
 * hint. The status answer reports these for all rows, while the choice of a legacy target accepts
 * a single process and compares it with the one the transfer names. FakeCorel supplies the query's
 * text or its failure for the status test; the other tests pass text or rows directly.
 */
#include "corel/corel_processes.hpp"

#include <gtest/gtest.h>

#include "corel/tests/fake_corel.hpp"

namespace brennholt::corel {
namespace {

// Flattens rows into one string, so a single comparison covers their number, order and fields.
std::string rows_text(const std::vector<CorelProcessRow>& rows) {
  std::string text;
  for (const CorelProcessRow& row : rows)
    text += std::to_string(row.pid) + "|" + row.name + "|" + std::to_string(row.major) + "|" + row.path + ";";
  return text;
}

TEST(ProcessListing, ParsesSortsAndSkipsBadLines) {
  const std::string output =
      "0\tCorelDRW.exe\t24\tC:\\a\\CorelDRW.exe\r\n"
      "abc\tCorelDRW.exe\t24\tC:\\a\\CorelDRW.exe\n"
      "-5\tCorelDRW.exe\t24\tC:\\a\\CorelDRW.exe\n"
      "4294967296\tCorelDRW.exe\t24\tC:\\a\\CorelDRW.exe\n"
      "77\tCorelDRW.exe.x\t24\tC:\\a\\CorelDRW.exe\n"
      "78\tCorelPP.exe\t24\tC:\\a\\CorelPP.exe\n"
      " 300 \t corelDRW64.EXE \t x \t D:\\Z\\CorelDRW64.exe\tmore \r\n"
      "200\tCorelDRW.exe\t15\tC:\\B\\CorelDRW.exe\r\n"
      "100\tCorelDRW.exe\t24\tc:\\b\\CorelDRW.exe\n"
      "100\tCorelDRW.exe\t24\tC:\\B\\CorelDRW.exe\n"
      "55\tCorelDRW.exe\n"
      "\n"
      "56\tCorelDRW.exe\t17";
  EXPECT_EQ(rows_text(parse_corel_process_listing(output)),
            "55|CorelDRW.exe|0|;56|CorelDRW.exe|17|;100|CorelDRW.exe|24|c:\\b\\CorelDRW.exe;"
            "200|CorelDRW.exe|15|C:\\B\\CorelDRW.exe;300|corelDRW64.EXE|0|D:\\Z\\CorelDRW64.exe\tmore;");
  EXPECT_TRUE(parse_corel_process_listing("").empty());
  // Bytes that are not UTF-8 become U+FFFD.
  EXPECT_EQ(parse_corel_process_listing("9\tCorelDRW.exe\t20\tC:\\\xFF\\CorelDRW.exe").at(0).path,
            "C:\\\xEF\xBF\xBD\\CorelDRW.exe");
}

TEST(ProcessRows, ClassifyBitnessAdapterAndVersion) {
  struct Case {
    CorelProcessRow row;
    std::string bitness, adapter, hint;
  };
  // The three answers are worked out separately. Bitness comes from a Programs or Programs64
  // folder, or from the name CorelDRW64 when there is no path. The adapter depends on the major
  // version alone: 13 and 16 give x3-gms, 17 and above modern-addon, 0 and 12 unknown. In row 7
  // the hint follows "Graphics Suite 13" in the path, not the year 2024 or the major version 12;
  // in row 4 the path says nothing and version 16 gives X6.
  const Case cases[] = {
      {{"CorelDRW.exe", "C:\\Program Files\\Corel\\CorelDRAW Graphics Suite X7\\PROGRAMS64\\CorelDRW.exe", 1, 17},
       "x64", "modern-addon", "X7"},
      {{"CorelDRW.exe", "C:/Program Files/Corel/CorelDRAW Graphics Suite 2022/Programs64/CorelDRW.exe", 2, 24},
       "x64", "modern-addon", "2022"},
      {{"CorelDRW.exe", "C:\\PROGRAM FILES (X86)\\Corel\\CorelDRAW Graphics Suite 13\\Programs\\CorelDRW.exe", 3, 13},
       "x86", "x3-gms", "X3"},
      {{"CorelDRW.exe", "D:\\Corel\\Programs\\CorelDRW.exe", 4, 16}, "x86", "x3-gms", "X6"},
      {{"CorelDRW64.exe", "", 5, 0}, "x64", "unknown", ""},
      {{"CorelDRW.exe", "", 6, 0}, "unknown", "unknown", ""},
      {{"CorelDRW.exe", "C:\\Graphics Suite 13\\2024\\CorelDRW.exe", 7, 12}, "unknown", "unknown", "X3"},
      {{"CorelDRW.exe", "C:\\CDGS2019-2025\\CorelDRW.exe", 8, 25}, "unknown", "modern-addon", "2025"},
      {{"CorelDRW.exe", "C:\\Corel 18\\CorelDRW.exe", 9, 18}, "unknown", "modern-addon", "X8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_corel_process(c.row), c.bitness) << c.row.pid;
    EXPECT_EQ(corel_adapter(c.row.major), c.adapter) << c.row.pid;
    EXPECT_EQ(corel_version_hint(c.row), c.hint) << c.row.pid;
  }
}

TEST(ProcessStatus, CountsAdaptersAndListsEveryRow) {
  testing::FakeCorel corel;
  // The rows are given in the order 4812, 1200, 9 and must come out by rising process id. The one
  // with version 0 is listed among the instances but adds to neither count.
  corel.listing = std::string(testing::kModernRow) + testing::kX3Row + "9\tCorelDRW64.exe\t0\t\n";
  EXPECT_EQ(corel_bridge_status(corel.bridge.processes),
            R"({"running":true,"process":"CorelDRW.exe","x3Running":true,"modernRunning":true,"x3Count":1,)"
            R"("modernCount":1,"instances":[{"pid":9,"process":"CorelDRW64.exe","path":"","adapter":"unknown",)"
            R"("bitness":"x64","versionHint":""},{"pid":1200,"process":"CorelDRW.exe","path":"C:\\Program )"
            R"(Files (x86)\\Corel\\CorelDRAW Graphics Suite 13\\Programs\\CorelDRW.exe","adapter":"x3-gms",)"
            R"("bitness":"x86","versionHint":"X3"},{"pid":4812,"process":"CorelDRW.exe","path":"C:\\Program Files\\)"
            R"(Corel\\CorelDRAW Graphics Suite 2022\\Programs64\\CorelDRW.exe","adapter":"modern-addon",)"
            R"("bitness":"x64","versionHint":"2022"}]})");
  const std::string none =
      R"({"running":false,"process":"CorelDRW.exe","x3Running":false,"modernRunning":false,"x3Count":0,)"
      R"("modernCount":0,"instances":[]})";
  corel.listing.clear();
  EXPECT_EQ(corel_bridge_status(corel.bridge.processes), none);
  // A failed query gives the same answer as an empty list; the status has no error form.
  corel.query_failure = "powershell.exe: not found";
  EXPECT_EQ(corel_bridge_status(corel.bridge.processes), none);
  EXPECT_EQ(corel_bridge_status(platform::system_corel_process_source()), none);
}

TEST(LegacyTarget, NeedsTheOneReadableX3ProcessTheTransferNames) {
  const std::string x3_path = "C:\\Program Files (x86)\\Corel\\CorelDRAW Graphics Suite 13\\Programs\\CorelDRW.exe";
  // Both values are JSON, so that rows can also pass a wrong type or null.
  const auto transfer = [&](nlohmann::ordered_json id, nlohmann::ordered_json path) {
    return nlohmann::ordered_json{{"target_process_id", id}, {"target_process_path", path}};
  };
  struct Case {
    std::string listing;
    nlohmann::ordered_json transfer;
    std::string expected;
  };
  const std::string modern = testing::kModernRow, x3 = testing::kX3Row;
  const std::string count = std::string(kLegacyTargetCount), changed = std::string(kLegacyTargetChanged);
  // The number of candidates is judged before the transfer is looked at. A modern process
  // alongside does no harm, but a second legacy one does, and so does one with an unknown version,
  // since it might be legacy too. After that the id must be a JSON integer, so "1200" and 1200.0
  // are refused, and the path must agree apart from letter case, without trimming.
  const Case cases[] = {
      {x3, transfer(1200, x3_path), "1200"},
      {x3 + modern, transfer(1200, "c:\\program files (x86)\\corel\\coreldraw graphics suite 13\\programs\\coreldrw.exe"),
       "1200"},
      {"", transfer(1200, x3_path), count},
      {modern, transfer(4812, x3_path), count},
      {x3 + "1300\tCorelDRW.exe\t15\tD:\\X5\\CorelDRW.exe\n", transfer(1200, x3_path), count},
      {x3 + "9\tCorelDRW64.exe\t0\t\n", transfer(1200, x3_path), count},
      {x3, transfer(1201, x3_path), changed},
      {x3, transfer("1200", x3_path), changed},
      {x3, transfer(1200.0, x3_path), changed},
      {x3, transfer(1200, " " + x3_path), changed},
      {x3, transfer(1200, nullptr), changed},
      {x3, nlohmann::ordered_json("not an object"), changed},
  };
  for (const Case& c : cases) {
    auto target = select_legacy_corel_target(c.transfer, parse_corel_process_listing(c.listing));
    EXPECT_EQ(target ? std::to_string(target->pid) : target.error(), c.expected) << c.transfer.dump();
  }
}

}  // namespace
}  // namespace brennholt::corel
