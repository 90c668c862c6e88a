/*
 * Checks the records for native runs, imports, the library, saving and exports, and the text
 * written for a DXF import result. Tables of cases compare "ok" or the error wording, then single
 * reads look at the members. Much of it concerns absence: a key may be required, fall back to a
 * default or stay unset, and null is treated differently in each of these.
 */
#include "records/run_and_file_records.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "records/record_reader.hpp"
#include "records/tests/read_outcome.hpp"

namespace brennholt::models {
namespace {

using testing::Case;
using testing::read_outcome;

// A valid run request left open, so that a case can append optional keys or repeat one with a
// faulty last value.
const std::string kRun = R"({"input": {"items": []}, "timeLimit": 30, "workers": 4, "seed": "7")";

TEST(RunAndFileRecords, ReadKindsAndPresenceSkippingOtherKeys) {
  // 4294967296 is one more than u32 can hold, and `30.0` is refused for an integer although it is
  // whole. Null for `units` is refused because that key has a default for its absence and is not
  // an optional. The undeclared `runId` may have a value of whatever shape.
  const Case cases[] = {
      {read_outcome<NativeRunRequest>(kRun + R"(, "runId": [1, {"a": 2}]})"), "ok"},
      {read_outcome<NativeRunRequest>(R"({"input": null, "timeLimit": 30, "workers": 4})"), "missing field `seed`"},
      {read_outcome<NativeRunRequest>(R"({"timeLimit": 30, "workers": 4, "seed": "7"})"), "missing field `input`"},
      {read_outcome<NativeRunRequest>(kRun + R"(, "workers": 4294967296})"),
       "invalid value: integer `4294967296`, expected u32"},
      {read_outcome<NativeRunRequest>(kRun + R"(, "timeLimit": 30.0})"),
       "invalid type: floating point `30.0`, expected u64"},
      {read_outcome<NativeRunRequest>(kRun + R"(, "minItemSeparation": "1"})"),
       "invalid type: string \"1\", expected f32"},
      {read_outcome<NativeRunRequest>(R"([null, null, 30, 4, "7", null, null, null])"), "ok"},
      {read_outcome<ImportRequest>(R"({"bytesBase64": "QUJD", "units": null})"), "invalid type: null, expected a string"},
      {read_outcome<LibraryRequest>(R"({"method": "list"})"), "ok"},
      {read_outcome<SaveRequest>(R"({"suggestedName": "a.stl"})"), "missing field `contentBase64`"},
      {read_outcome<SaveSvgRequest>(R"({"content": 5, "suggestedName": "a.svg"})"),
       "invalid type: integer `5`, expected a string"},
      {read_outcome<SaveSvgRequest>("\"<svg/>\""), "invalid type: string \"<svg/>\", expected struct SaveSvgRequest"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);

  auto run = read_record<NativeRunRequest>(kRun + R"(, "minItemSeparation": 2, "live": null})").value();
  // The integer 2 is accepted for a floating-point member, the reverse of the refused `30.0`
  // above.
  EXPECT_EQ(run.min_item_separation, 2.0f);
  EXPECT_FALSE(run.live.has_value());
  EXPECT_FALSE(run.batch_id.has_value());
  EXPECT_EQ(run.input, nlohmann::json::parse(R"({"items": []})"));
  EXPECT_EQ(run.time_limit, 30u);
  // `input` must be present, but null is a value for it and is kept as JSON null. Leaving the key
  // out is an error, as in the table above.
  auto null_input = read_record<NativeRunRequest>(R"({"input": null, "timeLimit": 1, "workers": 1, "seed": ""})");
  ASSERT_TRUE(null_input) << null_input.error();
  EXPECT_TRUE(null_input->input.is_null());
  EXPECT_FALSE(read_record<NativeRunRequest>(kRun + "}").value().min_item_separation.has_value());

  EXPECT_EQ(read_record<ImportRequest>(R"({"bytesBase64": "QUJD"})").value().units, "auto");
  EXPECT_EQ(read_record<ImportRequest>(R"(["QUJD"])").value().units, "auto");
  // Here null for `entry` means unset, unlike `input` in a run request. Code using either member
  // has to keep these two meanings apart.
  auto library = read_record<LibraryRequest>(R"({"method": "put", "id": "p1", "entry": null})").value();
  EXPECT_EQ(library.id, "p1");
  EXPECT_FALSE(library.entry.has_value());
  EXPECT_EQ(read_record<LibraryRequest>(R"(["put", null, {"w": 1}])").value().entry->at("w"), 1);
}

TEST(RunAndFileRecords, ExportRequestReadsFourTextsOrThreeWithMillimetres) {
  // `units` is the fourth element and may be left off, yet the length error still counts it. When
  // several keys are missing, the first in declaration order is named, so `content` comes before
  // `suggestedName`.
  const Case cases[] = {
      {read_outcome<ExportRequest>(R"({"content": "<svg/>", "suggestedName": "a.dxf", "version": "R13", "x": [1]})"), "ok"},
      {read_outcome<ExportRequest>(R"({"version": "R13"})"), "missing field `content`"},
      {read_outcome<ExportRequest>(R"({"content": "", "version": "R13"})"), "missing field `suggestedName`"},
      {read_outcome<ExportRequest>(R"({"content": "", "suggestedName": ""})"), "missing field `version`"},
      {read_outcome<ExportRequest>(R"(["<svg/>", "a.dxf"])"), "invalid length 2, expected struct ExportRequest with 4 elements"},
      {read_outcome<ExportRequest>(R"(["<svg/>", "a.dxf", "R13", "in", "x"])"), "invalid length 5, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // Three elements are enough, and the units then fall back to millimetres; a fourth element
  // overrides that.
  EXPECT_EQ(read_record<ExportRequest>(R"(["<svg/>", "a.dxf", "R13"])").value().units, "mm");
  EXPECT_EQ(read_record<ExportRequest>(R"(["<svg/>", "a.dxf", "R13", "in"])").value().units, "in");
}

TEST(RunAndFileRecords, DxfImportResultIsWrittenInItsKeyOrder) {
  // The members are filled by position. The counts 3, 2 and 1 differ so that swapped keys would
  // show, and the NaN bound must become null without shifting the other three.
  DxfImportResult result{"<svg/>", true, "mm", {0, -1.5, NAN, 10}, "R2000", 3, 2, 1, {"a", "b"}};
  EXPECT_EQ(serialize_dxf_import_result(result),
            R"({"svg":"<svg/>","unitsConfirmed":true,"unitsLabel":"mm","bounds":[0.0,-1.5,null,10.0],)"
            R"("version":"R2000","contours":3,"parts":2,"openContours":1,"warnings":["a","b"]})");
}

}  // namespace
}  // namespace brennholt::models
