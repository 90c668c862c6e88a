// The import on real files written by ezdxf (fixtures/dxf/make_dxf_fixtures.py), checked
// against what ezdxf itself says about them, on files as drawing programs write them (Inkscape's
// DXF outputs, fixtures/dxf/inkscape/make_inkscape_fixtures.py; comments and closing pieces,
// fixtures/dxf/make_drawing_program_fixtures.py), and its robustness on those files cut short or
// with bytes flipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "exchange/base64.hpp"
#include "exchange/dxf_entity_2d.hpp"
#include "exchange/dxf_import.hpp"
#include "exchange/dxf_reader.hpp"
#include "exchange/dxf_reading.hpp"
#include "exchange/preview_segments.hpp"

namespace brennholt::exchange {
namespace {

// Falls back to the working directory, so without the variable the tests have to run from the
// source root.
std::filesystem::path fixtures() {
  const char* source = std::getenv("BRENNHOLT_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "exchange/tests/fixtures/dxf";
}

// Binary mode keeps line ends and arbitrary bytes as they are on disk. A file that cannot be
// opened is not reported here; it comes back as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Parsed once, on the first call, and kept until the program ends, so loops over items() can refer
// into it. The JSON is const, so a key that is looked up has to exist: operator[] cannot add it.
const nlohmann::json& expected() {
  static const nlohmann::json json = nlohmann::json::parse(read_file(fixtures() / "expected.json"));
  return json;
}

// read_dxf_drawing leaves coordinates in drawing units while the spline samples are in
// millimetres, so the spline test needs this factor. An inch drawing is known by its units entry
// or, failing that, by a name ending in _in.dxf.
double mm_per_unit(const std::string& units, std::string_view name) {
  return units == "inch" || name.ends_with("_in.dxf") ? 25.4 : 1.0;
}

TEST(DxfFixtures, EzdxfDrawingsGiveTheirCountsAndBounds) {
  std::map<std::string, std::array<double, 4>> bounds_by_version;
  for (const auto& [name, want] : expected()["drawings"].items()) {
    SCOPED_TRACE(name);
    const std::string bytes = read_file(fixtures() / name);
    const std::string units = want["units"];
    auto reading = read_dxf_entities(bytes, units);
    ASSERT_TRUE(reading) << reading.error();
    std::size_t holes = 0;
    // One member of a part is its outline and the others are its holes, so a part needs at least
    // one member; with none, the unsigned subtraction would wrap.
    for (const DxfPart& part : reading->parts) holes += part.members.size() - 1;
    EXPECT_EQ(reading->contours.size(), want["contours"]);
    EXPECT_EQ(reading->parts.size(), want["parts"]);
    EXPECT_EQ(holes, want["holes"]);
    EXPECT_EQ(reading->open_contours.size(), want["open"]);
    EXPECT_EQ(reading->version, want["version"]);
    EXPECT_TRUE(reading->units_confirmed);

    auto result = dxf_to_svg_preview({encode_base64(bytes), units});
    ASSERT_TRUE(result) << result.error();
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(result->bounds[k], want["bounds"][k].get<double>(), 0.001) << k;
    // The same drawing in millimetres and in inches imports to the same size.
    auto [other, fresh] = bounds_by_version.emplace(want["version"], result->bounds);
    // emplace keeps the first bounds stored for a version and returns that entry, so later
    // drawings of the same version are measured against the first.
    if (!fresh) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(result->bounds[k], other->second[k], 0.001) << k;
    }
  }
  EXPECT_EQ(bounds_by_version.size(), 4u);
}

// Each cubic of the preview lies on ezdxf's own evaluation of the spline.
TEST(DxfFixtures, PreviewSplineCubicsLieOnEzdxfEvaluation) {
  std::size_t checked = 0;
  for (const auto& [name, want] : expected()["drawings"].items()) {
    SCOPED_TRACE(name);
    auto drawing = read_dxf_drawing(read_file(fixtures() / name));
    ASSERT_TRUE(drawing) << drawing.error();
    const double k = mm_per_unit(want["units"], name);
    // Counts splines only, so it stays in step with the JSON list, which has one entry per SPLINE
    // in drawing order.
    std::size_t index = 0;
    for (const DxfEntityRecord& entity : drawing->entities) {
      if (!std::holds_alternative<DxfSpline>(entity.geometry)) continue;
      auto flat = check_dxf_entity_2d(entity, Affine2D::scaling(k, k));
      ASSERT_TRUE(flat);
      auto segments = convert_entity_for_svg(*flat);
      ASSERT_TRUE(segments) << segments.error();
      const auto& spans = want["splines"][index++];
      // Each expected span needs its own segment; stopping here on a mismatch keeps the indexing
      // by s below in range.
      ASSERT_EQ(segments->size(), spans.size());
      for (std::size_t s = 0; s < spans.size(); ++s) {
        for (const auto& sample : spans[s]) {
          const double t = sample[0];
          const Vec2 at = std::visit(
              [&](const auto& segment) -> Vec2 {
                using S = std::decay_t<decltype(segment)>;
                // The last branch completes the visitor for the remaining segment kinds. It gives
                // the start point whatever t is, so such a segment would miss samples taken away
                // from its start.
                if constexpr (std::is_same_v<S, CubicSegment>) return cubic_point(segment, t);
                else if constexpr (std::is_same_v<S, LineSegment>) return segment.start + t * (segment.end - segment.start);
                else return segment.start();
              },
              (*segments)[s]);
          EXPECT_LT(distance(at, {sample[1], sample[2]}), 1e-6) << "span " << s << " t " << t;
          ++checked;
        }
      }
    }
    // Without this, a file with fewer splines than the JSON lists would go unnoticed.
    EXPECT_EQ(index, want["splines"].size());
  }
  // Keeps the test from passing on empty lists, where none of the comparisons above would run.
  EXPECT_GT(checked, 100u);
}

struct Counts {
  std::size_t parts = 0, holes = 0, open = 0;
};

// Parts of 1 and 3 members give 2 parts and 0 + 2 = 2 holes.
Counts counts_of(const DxfReading& reading) {
  Counts counts{reading.parts.size(), 0, reading.open_contours.size()};
  for (const DxfPart& part : reading.parts) counts.holes += part.members.size() - 1;
  return counts;
}

bool warns(const DxfReading& reading, std::string_view text) {
  return std::any_of(reading.warnings.begin(), reading.warnings.end(),
                     [&](const std::string& warning) { return warning.find(text) != std::string::npos; });
}

// Inkscape's R12 output writes every curve as LINEs (over 2,048 for the lettering), a comment
// first and no units; its R14 output writes curves as SPLINEs between open LWPOLYLINEs and
// closes a path with a one-vertex LWPOLYLINE, and in the oblique lettering ends two polylines
// 0.00001 and 0.00002 mm from the splines they meet. Each gives the parts and holes that shapely
// counts in the SVG it was saved from, the SVG's size, and no open contour.
TEST(DxfFixtures, InkscapeDrawingsGiveThePartsAndHolesOfTheirSvg) {
  const std::filesystem::path folder = fixtures() / "inkscape";
  const nlohmann::json svg_counts = nlohmann::json::parse(read_file(folder / "counts.json"));
  // Three drawings in two versions make six files; a shortened counts.json would otherwise pass
  // with fewer.
  ASSERT_EQ(svg_counts.size(), 3u);
  for (const auto& [name, want] : svg_counts.items()) {
    for (const char* version : {"R12", "R14"}) {
      SCOPED_TRACE(name + "_" + version);
      const std::string bytes = read_file(folder / (name + "_" + version + ".dxf"));
      const bool r12 = std::string_view(version) == "R12";
      // The unit choice is swapped between the two imports. Here R12, which states no units, is
      // told mm and R14 finds its own under auto, so both count as confirmed. The preview below
      // gives R12 auto, which leaves it unconfirmed although its size must still match the SVG in
      // millimetres.
      auto reading = read_dxf_entities(bytes, r12 ? "mm" : "auto");
      ASSERT_TRUE(reading) << reading.error();
      EXPECT_TRUE(reading->units_confirmed);
      const Counts counts = counts_of(*reading);
      EXPECT_EQ(counts.parts, want["parts"]);
      EXPECT_EQ(counts.holes, want["holes"]);
      EXPECT_EQ(counts.open, 0u);
      EXPECT_TRUE(warns(*reading, "single-point entity(ies) dropped"));
      EXPECT_FALSE(warns(*reading, "open contour"));

      auto result = dxf_to_svg_preview({encode_base64(bytes), r12 ? "auto" : "mm"});
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->units_confirmed, !r12);
      EXPECT_EQ(result->open_contours, 0u);
      // R12 cuts curves into chords within 0.1 mm of them; R14 keeps them.
      const double tolerance = r12 ? 0.1 : 0.01;
      EXPECT_NEAR(result->bounds[2] - result->bounds[0], want["width"].get<double>(), tolerance);
      EXPECT_NEAR(result->bounds[3] - result->bounds[1], want["height"].get<double>(), tolerance);
    }
  }
}

TEST(DxfFixtures, CommentsAndOneVertexClosingsAsDrawingProgramsWriteThem) {
  const struct Case {
    const char* name;
    std::size_t parts, holes;
    bool dropped;
  } cases[] = {{"comments_R2000.dxf", 2, 1, false}, {"spline_circle_R2000.dxf", 1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reading = read_dxf_entities(read_file(fixtures() / c.name), "auto");
    ASSERT_TRUE(reading) << reading.error();
    const Counts counts = counts_of(*reading);
    EXPECT_EQ(counts.parts, c.parts);
    EXPECT_EQ(counts.holes, c.holes);
    EXPECT_EQ(counts.open, 0u);
    // Compared with dropped instead of just asserted: the comments file must lack this warning and
    // the spline circle must have it.
    EXPECT_EQ(warns(*reading, "1 single-point entity(ies) dropped: they carry no geometry."), c.dropped);
  }
}

TEST(DxfFixtures, RefusedFilesGiveTheirTexts) {
  for (const auto& [name, text] : expected()["refused"].items()) {
    auto result = dxf_to_svg_preview({encode_base64(read_file(fixtures() / name)), "auto"});
    EXPECT_EQ(result ? "ok" : result.error(), text.get<std::string>()) << name;
  }
}

// Every text the import can end with; the parser's and the type report's texts by their start.
bool known_refusal(const std::string& text) {
  // Compared in full, so a message that is new or reworded fails the damaged-file test until it is
  // listed here.
  static const std::set<std::string> texts = {
      "DXF input exceeds 16 MB", "Invalid DXF bytes", "DXF has zero drawing width or height",
      "DXF contour membership mismatch", "Empty DXF path", "DXF path continuity mismatch",
      "Binary DXF is not supported; export ASCII DXF", "DXF file limit: 16 MB", "Incomplete DXF code pair",
      "Invalid ASCII DXF group code", "DXF is incomplete: EOF marker is missing", "Unsupported unit choice",
      "Expanded entity limit: 12000", "Expanded point limit: 4000000", "Non-finite or 3D coordinates are not supported",
      "Tilted/reflected OCS is not supported in this 2D lab", "Recursive/deep INSERT",
      "Nonuniform/array/attributed INSERT is not supported", "INSERT block not found", "External blocks are not supported",
      "Paper space/elevated geometry is not supported", "3D thickness", "Invalid circle or 3D thickness",
      "Invalid arc or 3D thickness", "Invalid ellipse ratio", "Polyline width/thickness is not supported",
      "Polyline width is not supported", "3D/fitted/wide POLYLINE is not supported",
      "Unsupported DXF entity (no geometry was silently discarded)", "Unsupported entity", "Invalid arc",
      "Invalid bulge", "Polyline has fewer than two vertices",
      "Unsupported/invalid SPLINE: control points, degree or knot vector", "Unsupported/invalid SPLINE: fit points",
      "Invalid SPLINE knots",
      "Invalid rational SPLINE weights", "Curve sampling point limit", "Curve sampling tolerance could not be reached",
      "Invalid/out-of-range geometry", "Entity declares closed but endpoints differ; no automatic repair",
      "DXF endpoint-joining work limit; simplify or combine source curves", "Degenerate closed contour",
      "Topology audit limit: 12000 analysis segments", "Topology audit work limit; simplify analysis input explicitly",
      "Intersecting/touching CUT contours; resolve topology in the source drawing",
      "No supported geometry in model space", "Unsupported DXF geometry",
      "DXF SPLINE: only polynomial degree 1\u20133 can be transferred exactly to the production SVG bridge",
      "Rational DXF SPLINE cannot be transferred exactly to SVG; export polynomial splines or polylines",
      "Discontinuous DXF spline; no automatic bridging"};
  // These texts have a variable part. The type report is pinned at both ends, which leaves only
  // its middle free.
  return texts.contains(text) || text.starts_with("DXF parser: ") ||
         (text.starts_with("Unsupported entity types: ") &&
          text.ends_with(". Convert text to curves / remove annotations explicitly."));
}

// Damaged input may still import. Then the SVG has to run from its opening to its closing tag and
// the drawing has to be wider than zero; otherwise the refusal has to be one that known_refusal
// accepts.
void expect_text_or_result(const std::string& bytes, const std::string& what) {
  auto result = dxf_to_svg_preview({encode_base64(bytes), "auto"});
  if (result) {
    EXPECT_TRUE(result->svg.starts_with("<svg ") && result->svg.ends_with("</svg>")) << what;
    EXPECT_LT(result->bounds[0], result->bounds[2]) << what;
  } else {
    EXPECT_TRUE(known_refusal(result.error())) << what << ": " << result.error();
  }
}

TEST(DxfFixtures, CutOrFlippedFilesGiveATextOrAResult) {
  // The fixed seed repeats the same draws, but they are dealt to the files in directory order,
  // which is unspecified. The failure message names the file and the positions.
  std::mt19937 random(28);
  // The iterator does not descend, so the inkscape subfolder is left out.
  for (const auto& entry : std::filesystem::directory_iterator(fixtures())) {
    if (entry.path().extension() != ".dxf") continue;
    const std::string bytes = read_file(entry.path());
    const std::string name = entry.path().filename().string();
    // The upper end of size() - 1 keeps a flip inside the file and makes each cut lose at least
    // one byte; a cut at 0 gives an empty input. The file itself must not be empty.
    std::uniform_int_distribution<std::size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), flips(1, 8);
    for (int n = 0; n < 50; ++n) {
      const std::size_t cut = position(random);
      expect_text_or_result(bytes.substr(0, cut), name + " cut at " + std::to_string(cut));
      std::string flipped = bytes;
      std::string where;
      // The number of flips, 1 to 8, is drawn once. A position can come up twice and the new byte
      // can equal the old, so a flipped copy may even be unchanged.
      for (int f = flips(random); f > 0; --f) {
        const std::size_t at = position(random);
        flipped[at] = static_cast<char>(byte(random));
        where += " " + std::to_string(at);
      }
      expect_text_or_result(flipped, name + " flipped at" + where);
    }
  }
}

}  // namespace
}  // namespace brennholt::exchange
