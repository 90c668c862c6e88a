/*
 * Checks the SVG to DXF export from text in to file on disk. One half feeds small SVG documents to
 * svg_to_dxf_export, then either reads the DXF back with the DXF reader to compare coordinates or
 * compares the returned error text. The other half hands DXF text to save_dxf_file with a scripted
 * dialog and inspects a temporary folder for what was written or left behind.
 */
#include "exchange/dxf_export.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "exchange/dxf_reader.hpp"
#include "exchange/dxf_save.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::exchange {
namespace {

std::string svg(const std::string& attributes, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

// Folds success and failure into one string so a table row can hold either; on success the DXF
// text is dropped.
std::string outcome(const std::string& content, std::string_view version = "R2000", std::string_view units = "mm") {
  auto dxf = svg_to_dxf_export(content, version, units);
  return dxf ? "ok" : dxf.error();
}

// The first LINE's end points in the exported drawing.
std::pair<DxfPoint, DxfPoint> exported_line(const std::string& content) {
  auto dxf = svg_to_dxf_export(content, "R2000", "mm");
  EXPECT_TRUE(dxf) << dxf.error();
  auto drawing = read_dxf_drawing(*dxf);
  // An SVG line is looked up as an LWPOLYLINE, whose first and last vertices are returned with z
  // set to 0. If none is found the result is two zero points, which the caller notices because
  // each of its cases has a nonzero end point.
  for (const DxfEntityRecord& e : drawing->entities)
    if (const auto* polyline = std::get_if<DxfLwPolyline>(&e.geometry))
      return {{polyline->vertices.front().x, polyline->vertices.front().y, 0},
              {polyline->vertices.back().x, polyline->vertices.back().y, 0}};
  return {};
}

TEST(DxfExport, TheRootPlacesUserUnitsInMillimetresWithYUp) {
  // Without a viewBox, user units are 96 to the inch: 377.95 * 25.4 / 96 = 100 mm. With one, its
  // origin is subtracted, so (10, 20) lands at the top left, (0, 100). With preserveAspectRatio
  // none the axes scale apart: y = 300 becomes 300 * 297 / 300 = 297 mm below the top, which is 0
  // in DXF.
  const struct Case {
    std::string attributes, line;
    DxfPoint start, end;
  } cases[] = {
      {"width=\"100mm\" height=\"50mm\"", "<line x2=\"377.9527559055118\" y2=\"188.9763779527559\"/>", {0, 50}, {100, 0}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"10 20 100 100\"", "<line x1=\"10\" y1=\"20\" x2=\"110\" y2=\"120\"/>",
       {0, 100}, {100, 0}},
      {"width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 300\" preserveAspectRatio=\"none\"",
       "<line x2=\"210\" y2=\"300\"/>", {0, 297}, {210, 0}},
      {"width=\"100\" height=\"100\" viewBox=\"0 0 100 100\"", "<line x2=\"100\"/>", {0, 26.458333333333336},
       {26.458333333333336, 26.458333333333336}},
      {"width=\"2in\" height=\"1in\" viewBox=\"0 0 2 1\"", "<line x2=\"2\" y2=\"1\"/>", {0, 25.4}, {50.8, 0}},
  };
  for (const Case& c : cases) {
    const auto [start, end] = exported_line(svg(c.attributes, c.line));
    EXPECT_NEAR(start.x, c.start.x, 1e-9) << c.attributes;
    EXPECT_NEAR(start.y, c.start.y, 1e-9) << c.attributes;
    EXPECT_NEAR(end.x, c.end.x, 1e-9) << c.attributes;
    EXPECT_NEAR(end.y, c.end.y, 1e-9) << c.attributes;
  }
}

TEST(DxfExport, BadInputGivesItsTextBeforeAnythingIsWritten) {
  const std::string mm = "width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\"";
  const std::string square = "<path d=\"M0 0L10 0L10 10Z\"/>";
  std::string padded = svg(mm, square);
  // The comment's markers take 4 + 3 = 7 bytes, so the padding brings the document to exactly
  // kMaxExportSvgBytes. That row must pass and the next, one space longer, must not.
  padded += "<!--" + std::string(kMaxExportSvgBytes - padded.size() - 7, ' ') + "-->";
  std::string commands = "M0 0";
  // With the opening M this makes 250,001 commands in about 1 MB of text, so the command limit
  // answers and not the 32 MB one.
  for (int i = 0; i < 250'000; ++i) commands += "L1 1";
  std::string nested;
  for (int i = 0; i < 129; ++i) nested += "<g>";
  nested += square;
  for (int i = 0; i < 129; ++i) nested += "</g>";
  // Character positions count from 1: in "10 mm" the m is character 4. Offset 99 counts from 0: 91
  // bytes of opening svg tag, 6 of path tag and 2 for the bracket and slash of the closing tag.
  // The row with an image, r2000 and inch must report the image, so content is examined before the
  // options.
  const struct Case {
    std::string content, version, units, expected;
  } cases[] = {
      {padded, "R2000", "mm", "ok"},
      {padded + " ", "R2000", "mm", "SVG output exceeds 32 MB"},
      {svg("width=\"100%\" height=\"100mm\"", square), "R2000", "mm", "SVG physical units required"},
      {svg("height=\"100mm\"", square), "R2000", "mm", "SVG physical size missing"},
      {svg("width=\"10mm\" height=\"2em\"", square), "R2000", "mm", "SVG physical units required"},
      {svg("width=\"10 mm\" height=\"10mm\"", square), "R2000", "mm",
       "Invalid SVG length \"10 mm\": unexpected text at character 4"},
      {svg("width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 300\"", square), "R2000", "mm",
       "DXF output requires a resolved SVG viewport aspect ratio"},
      {svg("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10\"", square), "R2000", "mm", "Invalid SVG output size"},
      {svg("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 -10 10\"", square), "R2000", "mm", "Invalid SVG output size"},
      {svg("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 a 10\"", square), "R2000", "mm",
       "Invalid SVG number list: expected a number at character 5"},
      {svg(mm, "<image href=\"logo.png\"/>"), "R2000", "mm", "DXF export cannot preserve SVG <image>; convert to curves first"},
      {svg(mm, "<g transform=\"scale(0)\">" + square + "</g>"), "R2000", "mm", "Invalid/singular SVG transform"},
      {svg(mm, "<path d=\"M 0 0 A 5 5 0 0 1 10 0 A 5 5 0 0 1 0 0\"/>"), "R2000", "mm",
       "An explicitly open arc chain has coincident endpoints; DXF output would lose its open-contour status"},
      {svg(mm, square), "r2000", "mm", "Export supports R13 / R2000 / R2018"},
      {svg(mm, square), "R2000", "inch", "Export units must be mm / in"},
      {svg(mm, "<image/>"), "r2000", "inch", "DXF export cannot preserve SVG <image>; convert to curves first"},
      {svg(mm, "<g display=\"none\">" + square + "</g><defs>" + square + "</defs>"), "R2000", "mm",
       "No DXF geometry to export"},
      {svg(mm, "<path d=\"" + commands + "\"/>"), "R2000", "mm", "SVG path command limit"},
      {svg(mm, nested), "R2000", "mm", "SVG export complexity limit"},
      {"<!DOCTYPE svg [<!ENTITY a \"b\">]>" + svg(mm, square), "R2000", "mm",
       "SVG XML: document type declarations are not allowed"},
      {svg(mm, "<path>"), "R2000", "mm", "SVG XML: Start-end tags mismatch at offset 99"},
      {"<html/>", "R2000", "mm", "Expected SVG root"},
      {svg(mm, "<path d=\"M0 0L1e9 0\"/>"), "R2000", "mm", "Invalid/out-of-range geometry"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(c.content, c.version, c.units), c.expected) << c.content.substr(0, 160);
}

// A dialog that answers one fixed location, or cancels.
platform::SaveFile dialog_answering(std::optional<std::string> answer, std::vector<platform::SaveDialogRequest>* asked) {
  // The callback holds asked as a plain pointer, so the vector has to outlive the returned saver.
  return platform::save_file_for_call(
      platform::dialog_file_saver([answer, asked](const platform::SaveDialogRequest& request) -> platform::SaveDialogAnswer {
        asked->push_back(request);
        return answer;
      }),
      {});
}

TEST(DxfExport, SaveProposesTheNameUnchangedAndWritesWholeFilesOnly) {
  testing::TestFolder folder;
  std::vector<platform::SaveDialogRequest> asked;
  // Cancelling is a success with saved false, not an error, and the name's leading space has to
  // reach the dialog untrimmed.
  auto cancelled = save_dxf_file("0\r\nEOF\r\n", " logo_R2000-mm.dxf", dialog_answering(std::nullopt, &asked));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(save_result_json(*cancelled), R"({"saved":false,"path":""})");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Export Brennholt DXF");
  EXPECT_EQ(asked[0].suggested_name, " logo_R2000-mm.dxf");
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_EQ(asked[0].filters[0].name, "DXF");
  EXPECT_EQ(asked[0].filters[0].extension, "dxf");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  const auto target = folder.path() / "out.dxf";
  // An answer in file URL form must come back as a plain path. The 8 bytes on disk (1 + 2 + 3 + 2)
  // show that CR LF is written as it stands.
  auto saved = save_dxf_file("0\r\nEOF\r\n", "", dialog_answering("file://" + target.string(), &asked));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->path, target.string());
  EXPECT_EQ(std::filesystem::file_size(target), 8u);

  // A name that is taken by a folder: the temporary file is written, the rename fails, and the
  // temporary file goes again.
  const auto taken = folder.path() / "taken.dxf";
  std::filesystem::create_directory(taken);
  std::filesystem::remove(target);
  auto refused = save_dxf_file("0\r\nEOF\r\n", "", dialog_answering(taken.string(), &asked));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Cannot save DXF: ")) << refused.error();
  // out.dxf was removed above, so the one entry left is the taken folder; a leftover temporary
  // file beside it would make this 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  EXPECT_TRUE(std::filesystem::is_empty(taken));
  auto missing = save_dxf_file("x", "", dialog_answering((folder.path() / "none" / "a.dxf").string(), &asked));
  EXPECT_EQ(missing.error(), "Cannot save DXF: No such file or directory");
  if (::geteuid() != 0) {  // root writes anywhere
    // Mode 0500 lets the owner list and enter the folder but not create entries in it, which
    // forces the permission error.
    const auto locked = folder.path() / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    auto unwritable = save_dxf_file("x", "", dialog_answering((locked / "a.dxf").string(), &asked));
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(unwritable.error(), "Cannot save DXF: Permission denied");
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  }

  auto relative = save_dxf_file("x", "", dialog_answering("relative.dxf", &asked));
  EXPECT_FALSE(relative.error().starts_with("cannot resolve")) << relative.error();
}

}  // namespace
}  // namespace brennholt::exchange
