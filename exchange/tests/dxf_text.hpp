/*
 * Builds DXF text by plain concatenation: pairs turns codes and values into lines, the entity
 * helpers call it, and dxf_file puts their output between the section markers. Nothing is
 * validated, so tests can also write broken drawings.
 */
#pragma once
// Small ASCII DXF texts for the tests: entities as code pairs, wrapped in the sections a file
// needs.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exchange/svg_number.hpp"

namespace brennholt::exchange::testing {

// The type of the value picks its text: an int goes through std::to_string, a double through
// plain_number, and a string is written as it stands, which lets a test pass "1,5" or "nan" as a
// coordinate.
struct Pair {
  int code;
  std::string value;
  Pair(int c, std::string v) : code(c), value(std::move(v)) {}
  Pair(int c, const char* v) : code(c), value(v) {}
  Pair(int c, double v) : code(c), value(plain_number(v)) {}
  Pair(int c, int v) : code(c), value(std::to_string(v)) {}
};

inline std::string pairs(std::initializer_list<Pair> list) {
  std::string out;
  // Every pair takes two lines and ends in a newline, so results can be joined with + and n pairs
  // add 2n lines.
  for (const Pair& pair : list) out += std::to_string(pair.code) + "\n" + pair.value + "\n";
  return out;
}

inline std::string line(double x1, double y1, double x2, double y2) {
  return pairs({{0, "LINE"}, {8, "0"}, {10, x1}, {20, y1}, {30, 0.0}, {11, x2}, {21, y2}, {31, 0.0}});
}

inline std::string circle(double x, double y, double r) {
  return pairs({{0, "CIRCLE"}, {10, x}, {20, y}, {30, 0.0}, {40, r}});
}

// Angles are in degrees and run counterclockwise: arc(0, 0, 10, 0, 90) goes from (10, 0) to (0,
// 10).
inline std::string arc(double x, double y, double r, double start, double end) {
  return pairs({{0, "ARC"}, {10, x}, {20, y}, {30, 0.0}, {40, r}, {50, start}, {51, end}});
}

struct Vertex {
  double x, y, bulge = 0;
};

inline std::string lwpolyline(const std::vector<Vertex>& vertices, bool closed) {
  // The cast is needed: a std::size_t would convert equally well to int and double, leaving the
  // Pair constructor ambiguous.
  std::string out = pairs({{0, "LWPOLYLINE"}, {90, static_cast<int>(vertices.size())}, {70, closed ? 1 : 0}});
  for (const Vertex& v : vertices) {
    out += pairs({{10, v.x}, {20, v.y}});
    // The bulge must follow its own 10 and 20, since it applies to the vertex last opened.
    if (v.bulge != 0) out += pairs({{42, v.bulge}});
  }
  return out;
}

// The fourth side comes from the closed flag; the first corner is not repeated.
inline std::string rectangle(double x, double y, double w, double h) {
  return lwpolyline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true);
}

inline std::string insert(const std::string& block, double x, double y, double sx = 1, double sy = 1, double rotation = 0) {
  return pairs({{0, "INSERT"}, {2, block}, {10, x}, {20, y}, {30, 0.0}, {41, sx}, {42, sy}, {50, rotation}});
}

inline std::string block(const std::string& name, const std::string& entities, double base_x = 0, double base_y = 0) {
  return pairs({{0, "BLOCK"}, {2, name}, {70, 0}, {10, base_x}, {20, base_y}, {30, 0.0}}) + entities +
         pairs({{0, "ENDBLK"}});
}

// A whole file; `insunits` writes a $INSUNITS record when given.
inline std::string dxf_file(const std::string& entities, std::optional<int> insunits = 4, const std::string& blocks = "",
                            const std::string& acadver = "AC1015") {
  std::string header = pairs({{9, "$ACADVER"}, {1, acadver}});
  if (insunits) header += pairs({{9, "$INSUNITS"}, {70, *insunits}});
  // Another header record would move the entities down two lines, and with them the line numbers
  // that tests expect in error messages.
  return pairs({{0, "SECTION"}, {2, "HEADER"}}) + header + pairs({{0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}}) +
         blocks + pairs({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) + entities +
         pairs({{0, "ENDSEC"}, {0, "EOF"}});
}

}  // namespace brennholt::exchange::testing
