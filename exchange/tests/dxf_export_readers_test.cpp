// Exported files read by independent readers (check_dxf_export.py: ezdxf and LibreCAD) and by
// our own import, for every version and unit: sign lettering made from fonts and a production
// drawing of two sheets with every SVG shape.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "exchange/base64.hpp"
#include "exchange/dxf_export.hpp"
#include "exchange/dxf_import.hpp"
#include "platform/tests/test_folder.hpp"

namespace brennholt::exchange {
namespace {

// Fixtures and the checking script are found from here; without the variable the tests have to run
// in the source folder.
std::filesystem::path source_dir() {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return source ? source : ".";
}

// A file that cannot be opened gives an empty string and no error, so the failure only shows where
// the text is used.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Three versions and two units for each of four drawings, the production one and three letterings,
// make the 24 files that the tests count.
const char* const kVersions[] = {"R13", "R2000", "R2018"};
const char* const kUnits[] = {"mm", "in"};
const char* const kLettering[] = {"brennholt_dejavu_bold", "baeckerei_liberation_bold", "oelmuehle_dejavu_serif"};

// Two sheets: an outline, the CUT parts of every shape kind, and GROOVE parts on sheet 2.
const std::string kProduction = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="400mm" height="300mm" viewBox="0 0 400 300">
  <g data-brennholt-sheet="1" data-brennholt-role="sheet-outline"><rect width="200" height="300" stroke="#000"/></g>
  <g data-brennholt-sheet="1" data-brennholt-role="cut-group">
    <path d="M 10 10 L 60 10 L 60 60 Z"/>
    <rect x="70" y="10" width="40" height="30" rx="5"/>
    <circle cx="150" cy="50" r="20" stroke="blue"/>
    <path d="M 10 100 Q 20 120 30 100 Z"/>
    <ellipse cx="100" cy="100" rx="20" ry="10" style="stroke: #00ff00"/>
    <polyline points="10 200 50 220 90 200"/>
  </g>
  <g data-brennholt-sheet="2" data-brennholt-role="groove-group" transform="translate(200 0)">
    <polygon points="10,10 50,10 30,40"/>
    <circle cx="100" cy="100" r="30" transform="scale(1 0.99)"/>
  </g>
</svg>)svg";

// Keeps the folder beside the report, because some tests also look at the written files
// themselves.
struct Exported {
  std::filesystem::path folder;
  nlohmann::json report;  // what check_dxf_export.py found
};

// Every drawing in every version and unit, read once by the independent readers.
const Exported& exported() {
  // Declared before `result`, whose initialiser writes into it. Both are static, so the first test
  // that asks does the exporting and the later ones share its files and report.
  static testing::TestFolder folder;
  static const Exported result = [] {
    std::map<std::string, std::string> sources{{"production", kProduction}};
    for (const char* name : kLettering)
      sources[name] = read_file(source_dir() / "tests/e2e/fixtures/lettering" / (std::string(name) + ".svg"));
    for (const auto& [name, svg] : sources)
      for (const char* version : kVersions)
        for (const char* units : kUnits) {
          auto dxf = svg_to_dxf_export(svg, version, units);
          // An EXPECT, because gtest's ASSERT macros need a function that returns void and this
          // lambda returns a value. The error is only streamed when the export failed, so error()
          // is not called on a result that holds a value.
          EXPECT_TRUE(dxf) << name << " " << version << " " << units << ": " << dxf.error();
          if (dxf)
            std::ofstream(folder.path() / (name + "_" + version + "-" + units + ".dxf"), std::ios::binary) << *dxf;
        }
    const std::string command = "/usr/bin/python3 '" + (source_dir() / "exchange/tests/check_dxf_export.py").string() +
                                "' '" + folder.path().string() + "'";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[65536];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
      ::pclose(pipe);
    }
    // The last argument turns off parse exceptions. Output that is not JSON becomes a discarded
    // value, and the tests fail later when at() throws on it.
    return Exported{folder.path(), nlohmann::json::parse(output, nullptr, false)};
  }();
  return result;
}

// Must build names exactly as the loop in exported() does: they serve both as keys of the report
// and as file names in the folder.
std::string file_name(const std::string& drawing, std::string_view version, std::string_view units) {
  return drawing + "_" + std::string(version) + "-" + std::string(units) + ".dxf";
}

TEST(DxfExportReaders, EzdxfReadsEveryFileWithoutErrors) {
  // Comes before the first call of exported(), which would otherwise start an interpreter that is
  // not there.
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const nlohmann::json& files = exported().report.at("files");
  ASSERT_EQ(files.size(), 24u);
  for (const auto& [name, file] : files.items()) {
    SCOPED_TRACE(name);
    const bool r13 = name.find("_R13-") != std::string::npos;
    const bool inches = name.ends_with("-in.dxf");
    EXPECT_EQ(file["errors"], nlohmann::json::array());
    // ezdxf upgrades R13 to R2000 as it loads it, and may note what it changed; the others load as written.
    if (!r13) {
      EXPECT_EQ(file["fixes"], nlohmann::json::array());
    }
    // The version is looked up in the raw text, since ezdxf has already upgraded an R13 file by
    // the time it reports on it.
    const std::string text = read_file(exported().folder / name);
    const std::string acadver = r13 ? "AC1012" : name.find("R2000") != std::string::npos ? "AC1015" : "AC1032";
    EXPECT_NE(text.find("$ACADVER\r\n  1\r\n" + acadver + "\r\n"), std::string::npos);
    // Millimetres in R13 are the one combination written without unit variables; R13 in inches
    // does carry them.
    if (r13 && !inches) {
      EXPECT_EQ(text.find("$INSUNITS"), std::string::npos);
      EXPECT_EQ(text.find("$MEASUREMENT"), std::string::npos);
    } else {
      EXPECT_EQ(file["insunits"], inches ? 1 : 4);
      EXPECT_EQ(file["measurement"], inches ? 0 : 1);
    }
    // The extents lie 0.01 mm outside the analysis points, which lie within 0.005 mm of the curves.
    const double mm = inches ? 25.4 : 1;
    for (int k = 0; k < 2; ++k) {
      // `bbox` holds two minima and then two maxima, hence k and k + 2, and is in file units like
      // the extents. The gap is 0.01 mm less at most 0.005 mm, so it lies between 0.005 and 0.01;
      // the bounds leave another 0.0001 mm on each side.
      const double low = file["bbox"][k].get<double>() * mm - file["extmin"][k].get<double>() * mm;
      const double high = file["extmax"][k].get<double>() * mm - file["bbox"][k + 2].get<double>() * mm;
      EXPECT_GT(low, 0.0049) << k;
      EXPECT_LT(low, 0.0101) << k;
      EXPECT_GT(high, 0.0049) << k;
      EXPECT_LT(high, 0.0101) << k;
    }
    const std::string version = r13 ? "R13" : name.find("R2000") != std::string::npos ? "R2000" : "R2018";
    for (const auto& entity : file["entities"]) {
      EXPECT_EQ(entity[4], r13 ? nlohmann::json() : nlohmann::json(-3)) << entity;
      // Index 3 is the true colour, expected in R2018 files only. Older versions carry just the
      // colour number at index 2.
      if (version != "R2018") {
        EXPECT_TRUE(entity[3].is_null()) << entity;
      }
    }
    EXPECT_EQ(text.find("370\r\n"), r13 ? std::string::npos : text.find("370\r\n"));
  }
}

TEST(DxfExportReaders, LayersColoursAndEntitiesAreAsTheProductionDrawingSays) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  for (const char* version : kVersions) {
    for (const char* units : kUnits) {
      const std::string name = file_name("production", version, units);
      SCOPED_TRACE(name);
      const nlohmann::json& file = exported().report.at("files").at(name);
      // The 13 cut entities are 8 from the rounded rectangle (4 lines and 4 arcs) and one each
      // from the triangle, the circle, the curved path, the ellipse and the open polyline.
      EXPECT_EQ(file["layers"], nlohmann::json::parse(R"({"S001_SHEET": 1, "S001_CUT": 13, "S002_GROOVE": 2})"));
      std::map<std::string, int> kinds;
      for (const auto& entity : file["entities"]) {
        const std::string kind = entity[0];
        const std::string layer = entity[1];
        ++kinds[kind];
        int colour = 7;
        std::uint32_t rgb = 0;
        // The layer is tested first because the circle on sheet 2, squashed by scale(1 0.99), also
        // arrives as an ELLIPSE and must be red like its layer, not green. Parts without a stroke
        // of their own on the other layers keep colour 7 and black.
        if (layer == "S002_GROOVE") colour = 1, rgb = 0xFF0000;
        else if (kind == "CIRCLE") colour = 5, rgb = 0x0000FF;
        else if (kind == "ELLIPSE") colour = 3, rgb = 0x00FF00;
        EXPECT_EQ(entity[2], colour) << entity;
        if (std::string_view(version) == "R2018") {
          EXPECT_EQ(entity[3], rgb) << entity;
        }
      }
      const bool r13 = std::string_view(version) == "R13";
      // The four polylines are the sheet outline, the triangle, the open polyline and the polygon.
      // R13 has no LWPOLYLINE, so there they are written as POLYLINE.
      const std::map<std::string, int> expected{{r13 ? "POLYLINE" : "LWPOLYLINE", 4}, {"LINE", 4}, {"ARC", 4},
                                                {"CIRCLE", 1}, {"SPLINE", 1}, {"ELLIPSE", 2}};
      EXPECT_EQ(kinds, expected);
    }
  }
}

TEST(DxfExportReaders, LibreCadDrawsEveryFile) {
  const nlohmann::json& librecad = exported().report.at("librecad");
  if (librecad.is_null()) GTEST_SKIP() << "LibreCAD or pdftoppm is not installed";
  // Counted first, since the loop below would pass on an empty report without checking anything.
  ASSERT_EQ(librecad.size(), 24u);
  for (const auto& [name, dark] : librecad.items()) EXPECT_GT(dark.get<int>(), 100) << name;
}

// The exported lettering imports again with its contours and parts, where ezdxf puts it.
TEST(DxfExportReaders, ExportedLetteringImportsAgainUnchanged) {
  const nlohmann::json lettering = nlohmann::json::parse(read_file(source_dir() / "tests/e2e/fixtures/lettering/expected.json"));
  for (const char* drawing : kLettering) {
    const nlohmann::json& want = lettering.at(std::string(drawing) + ".svg");
    // Holds the bounds from the first version and unit of this drawing; every other combination
    // must agree with them to 0.01 mm.
    std::optional<std::array<double, 4>> first;
    for (const char* version : kVersions) {
      for (const char* units : kUnits) {
        const std::string name = file_name(drawing, version, units);
        SCOPED_TRACE(name);
        // An R13 file in millimetres carries no units: the user names them.
        const std::string choice = std::string_view(version) == "R13" && std::string_view(units) == "mm" ? "mm" : "auto";
        auto result = dxf_to_svg_preview({encode_base64(read_file(exported().folder / name)), choice});
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->units_label, std::string_view(units) == "mm" ? "mm" : "inch");
        EXPECT_EQ(result->parts, want["parts"].get<std::size_t>());
        // Each part has one outer contour and each hole adds another, so a letter O counts as one
        // part and two contours.
        EXPECT_EQ(result->contours, want["parts"].get<std::size_t>() + want["holes"].get<std::size_t>());
        EXPECT_EQ(result->open_contours, 0u);
        if (!first) first = result->bounds;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(result->bounds[k], (*first)[k], 0.01) << k;
        const nlohmann::json& file = exported().report.at("files").at(name);
        // The import gives its bounds in millimetres whatever the file's unit, while ezdxf's bbox
        // is in file units, so inches are multiplied by 25.4 before the two are compared.
        const double mm = std::string_view(units) == "in" ? 25.4 : 1;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(result->bounds[k], file["bbox"][k].get<double>() * mm, 0.01) << k;
      }
    }
  }
}

}  // namespace
}  // namespace brennholt::exchange
