/*
 * Reads SVG path data and writes it as text made of lengths, angles and flags, so the position of
 * the drawing drops out. The data is split into command letters and numbers; PathReader walks
 * these with a current point, the subpath's start and the last curve control, and gathers one
 * token list per subpath. Closed lists are rotated to their smallest form, open ones are joined in
 * drawing order, and the texts are hashed per element and again per part. One element without a
 * text leaves the whole part without one.
 */
#include "nesting/pattern/path_signature.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "nesting/pattern/detail/text_join.hpp"

namespace brennholt::pattern {
namespace {

using detail::join_text;

constexpr std::string_view kCommands = "AaCcHhLlMmQqSsTtVvZz";
constexpr double kMaxCoordinate = 1e12;
// Bounds the product of the two lengths in handle_angle, in path units squared, not each length by
// itself.
constexpr double kNoAngle = 1e-10;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The count of numbers each command takes.
int arity(char command) {
  switch (command | 0x20) {  // lower case
    case 'a':
      return 7;
    case 'c':
      return 6;
    case 'q':
    case 's':
      return 4;
    case 'l':
    case 'm':
    case 't':
      return 2;
    case 'h':
    case 'v':
      return 1;
    default:
      // Z takes no numbers; read() deals with it before it asks for a count.
      return 0;
  }
}

PlanarVector operator-(PlanarVector a, PlanarVector b) { return {a.x - b.x, a.y - b.y}; }
// The point mirrored through `about`: (2, 1) about (4, 0) gives (6, -1).
PlanarVector reflected(PlanarVector point, PlanarVector about) { return {2 * about.x - point.x, 2 * about.y - point.y}; }

// The signed angle of v against the chord, or 0 when either is too short to have one.
std::string handle_angle(PlanarVector chord, PlanarVector handle) {
  return euclidean_length(handle) * euclidean_length(chord) > kNoAngle ? angle_text(chord, handle) : "0";
}

// `closed` decides how the tokens are joined later: a closed list may be rotated, an open one
// keeps its order.
struct Subpath {
  std::vector<std::string> tokens;
  bool closed = false;
};

// Reads one element's path data into its subpaths; false when a command lacks its numbers.
class PathReader {
 public:
  PathReader(double upm, FamilyBudget& budget) : upm_(upm), budget_(budget) {}

  // Nothing, an error text, or the word that the element has no signature.
  std::expected<bool, std::string> read(std::span<const PathToken> tokens) {
    std::size_t next = 0;
    char command = 0;
    // Each round takes one segment. A command letter is used up first; without one, the command
    // left by the round before repeats, so "L 1 1 2 2" draws two lines.
    while (next < tokens.size()) {
      if (auto status = charge_family_budget(budget_, 1); !status) return std::unexpected(status.error());
      if (tokens[next].command) {
        command = tokens[next++].command;
      } else if (!command) {
        break;  // a number with no command to repeat: what was read so far stands
      }
      if ((command | 0x20) == 'z') {
        // The closing edge is measured from the current point to the subpath's start, so it is 0
        // when the outline was already drawn back there.
        add(join_text({"Z:", length_text(euclidean_length(start_ - point_), upm_)}));
        finish(true);
        // Segments that follow Z without a new M begin at the old start point.
        point_ = start_;
        cubic_ = quadratic_ = false;
        // Z cannot be repeated by numbers; with the command cleared, a number here ends the
        // reading.
        command = 0;
        continue;
      }
      double v[7];
      const int count = arity(command);
      for (int k = 0; k < count; ++k, ++next) {
        // The negated comparison turns away NaN as well as values beyond the limit. A letter or
        // the end of the data in the middle of a segment also leaves the element without a
        // signature.
        if (next >= tokens.size() || tokens[next].command || !(std::abs(tokens[next].number) <= kMaxCoordinate))
          return false;
        v[k] = tokens[next].number;
      }
      command = segment(command, v);
    }
    // The last subpath has no M or Z after it to end it.
    if (!current_.tokens.empty()) finish(false);
    return true;
  }

  std::vector<Subpath>& subpaths() { return subpaths_; }

 private:
  void add(std::string token) { current_.tokens.push_back(std::move(token)); }
  // Moves the tokens out and then resets current_, so the next subpath starts empty and open.
  void finish(bool closed) {
    current_.closed = closed;
    subpaths_.push_back(std::move(current_));
    current_ = {};
  }
  std::string length_of(PlanarVector v) const { return length_text(euclidean_length(v), upm_); }

  // Takes one segment of `command` with its numbers; answers the command a following
  // number repeats.
  char segment(char command, double* v) {
    const bool relative = command >= 'a';
    // Relative numbers count from the point before the segment. All points of a curve are worked
    // out while point_ still holds that value, since it changes only once the token is written.
    const auto at = [&](double x, double y) {
      return relative ? PlanarVector{x + point_.x, y + point_.y} : PlanarVector{x, y};
    };
    switch (command | 0x20) {
      case 'm': {
        // An M straight after another M has drawn nothing, so "M0 0 M5 5 L9 5" gives one subpath,
        // not two.
        if (!current_.tokens.empty()) finish(false);
        current_ = {};
        point_ = start_ = at(v[0], v[1]);
        cubic_ = quadratic_ = false;
        // Further number pairs after M are lines: "M0 0 10 0 10 10" is a move and two lines.
        return relative ? 'l' : 'L';
      }
      case 'l':
        line_to(at(v[0], v[1]));
        break;
      case 'h':
        line_to({relative ? v[0] + point_.x : v[0], point_.y});
        break;
      case 'v':
        line_to({point_.x, relative ? v[0] + point_.y : v[0]});
        break;
      case 'c':
        cubic_to(at(v[0], v[1]), at(v[2], v[3]), at(v[4], v[5]));
        break;
      case 's':
        // S mirrors the last cubic control only if the segment before was C or S. After anything
        // else the first control is the current point, which makes that handle zero and its angle
        // "0".
        cubic_to(cubic_ ? reflected(control_, point_) : point_, at(v[0], v[1]), at(v[2], v[3]));
        break;
      case 'q':
        quadratic_to(at(v[0], v[1]), at(v[2], v[3]));
        break;
      case 't':
        // The same rule for T, which looks only at a preceding Q or T.
        quadratic_to(quadratic_ ? reflected(control_, point_) : point_, at(v[0], v[1]));
        break;
      case 'a': {
        const PlanarVector end = at(v[5], v[6]);
        // The token holds both radii, the chord length and the two flags, where any non-zero
        // number counts as 1. The axis rotation v[2] stays out: it is tied to the axes and would
        // change when the part is turned.
        add(join_text({"A:", length_text(v[0], upm_), ",", length_text(v[1], upm_), ",", length_of(end - point_), ",",
                       v[3] != 0 ? "1" : "0", ",", v[4] != 0 ? "1" : "0"}));
        point_ = end;
        cubic_ = quadratic_ = false;
        break;
      }
    }
    return command;
  }

  // Clearing both curve flags keeps a following S or T from mirroring a control that belongs to an
  // earlier curve.
  void line_to(PlanarVector end) {
    add(join_text({"L:", length_of(end - point_)}));
    point_ = end;
    cubic_ = quadratic_ = false;
  }

  void cubic_to(PlanarVector p1, PlanarVector p2, PlanarVector end) {
    // h1 runs from the start to its control and h2 from the end back to its own, so on a nearly
    // straight curve h1 lies along the chord and h2 against it.
    const PlanarVector chord = end - point_, h1 = p1 - point_, h2 = p2 - end;
    add(join_text({"C:", length_of(chord), ",", length_of(h1), ",", length_of(h2), ",", length_of(p2 - p1), ",",
                   handle_angle(chord, h1), ",", handle_angle(chord, h2)}));
    control_ = p2;
    cubic_ = true;
    quadratic_ = false;
    point_ = end;
  }

  void quadratic_to(PlanarVector k, PlanarVector end) {
    const PlanarVector chord = end - point_, h1 = k - point_, h2 = k - end;
    add(join_text({"Q:", length_of(chord), ",", length_of(h1), ",", length_of(h2), ",", handle_angle(chord, h1), ",",
                   handle_angle(chord, h2)}));
    // Kept for a following T, also when k was itself mirrored, so a chain of T segments passes the
    // control on.
    control_ = k;
    quadratic_ = true;
    cubic_ = false;
    point_ = end;
  }

  double upm_;
  FamilyBudget& budget_;
  PlanarVector point_{}, start_{}, control_{};
  bool cubic_ = false, quadratic_ = false;
  Subpath current_;
  std::vector<Subpath> subpaths_;
};

}  // namespace

// Reads a number as far as it goes, so separators are optional: "1-2" gives 1 and -2, and ".5.5"
// gives 0.5 twice. Spaces, commas and unknown characters fall through to the branch without digits
// and are passed over.
std::vector<PathToken> tokenize_path_data(std::string_view d) {
  std::vector<PathToken> tokens;
  std::size_t i = 0;
  while (i < d.size()) {
    const char c = d[i];
    if (kCommands.find(c) != std::string_view::npos) {
      tokens.push_back({c, 0});
      ++i;
      continue;
    }
    std::size_t end = i;
    if (d[end] == '+' || d[end] == '-') ++end;
    const std::size_t digits_start = end;
    while (end < d.size() && is_digit(d[end])) ++end;
    bool digits = end > digits_start;
    if (end < d.size() && d[end] == '.') {
      const std::size_t fraction = ++end;
      while (end < d.size() && is_digit(d[end])) ++end;
      digits = digits || end > fraction;
    }
    // A lone sign or dot is skipped by one character only, so what follows it is still read.
    if (!digits) {
      ++i;
      continue;
    }
    // The exponent belongs to the number only if a digit follows. In "2em" the number ends at 2,
    // the "e" is skipped and "m" is read as a command.
    if (end < d.size() && (d[end] == 'e' || d[end] == 'E')) {
      std::size_t exponent = end + 1;
      if (exponent < d.size() && (d[exponent] == '+' || d[exponent] == '-')) ++exponent;
      const std::size_t exponent_digits = exponent;
      while (exponent < d.size() && is_digit(d[exponent])) ++exponent;
      if (exponent > exponent_digits) end = exponent;
    }
    // from_chars takes no leading '+'; its value is the nearest double to the decimal text.
    const std::size_t from = d[i] == '+' ? i + 1 : i;
    double value = 0;
    std::from_chars(d.data() + from, d.data() + end, value);
    tokens.push_back({0, value});
    i = end;
  }
  return tokens;
}

std::expected<std::optional<std::string>, std::string> path_data_signature(std::string_view d, double upm,
                                                                          FamilyBudget& budget) {
  // Charged by length before the text is split, so an exhausted budget stops the work before any
  // token is stored.
  if (auto status = charge_family_budget(budget, d.size()); !status) return std::unexpected(status.error());
  const std::vector<PathToken> tokens = tokenize_path_data(d);
  if (tokens.empty()) return std::nullopt;
  PathReader reader(upm, budget);
  auto read = reader.read(tokens);
  if (!read) return std::unexpected(read.error());
  if (!*read || reader.subpaths().empty()) return std::nullopt;
  std::vector<std::string> texts;
  for (Subpath& subpath : reader.subpaths()) {
    // An open subpath has a fixed first segment, so its tokens are joined as drawn; the same line
    // drawn from the other end can give another text.
    if (!subpath.closed) {
      std::string text;
      for (std::size_t k = 0; k < subpath.tokens.size(); ++k) {
        if (k > 0) text += ';';
        text += subpath.tokens[k];
      }
      texts.push_back(std::move(text));
      continue;
    }
    auto rotated = min_rotation_text(subpath.tokens, budget);
    if (!rotated) return std::unexpected(rotated.error());
    texts.push_back(std::move(*rotated));
  }
  const std::size_t count = texts.size();
  return hashed_token_text("P:", texts, "||", count);
}

std::expected<std::optional<std::string>, std::string> node_group_signature(
    std::span<const models::pattern_family::Node> nodes, double upm, FamilyBudget& budget) {
  std::vector<std::string> tokens;
  for (const models::pattern_family::Node& node : nodes) {
    // The size limit comes before the tag test, so oversized data on an element that is not a path
    // is an error too.
    if (node.d && node.d->size() > kMaxPathData) return fail(kPathLimit);
    // Ignores case: setting bit 0x20 turns 'P' into 'p', so "PATH" counts as well.
    const bool path = std::ranges::equal(node.tag, std::string_view("path"),
                                         [](char a, char b) { return (a | 0x20) == b; });
    if (!path || !node.d) continue;
    auto text = path_data_signature(*node.d, upm, budget);
    if (!text) return std::unexpected(text.error());
    if (*text) tokens.push_back(std::move(**text));
  }
  // A node skipped above or without a text leaves fewer tokens than nodes, so no signature
  // describes just a part of the elements.
  if (nodes.empty() || tokens.size() < nodes.size()) return std::nullopt;
  return hashed_token_text("SRC:", tokens, "|", nodes.size());
}

}  // namespace brennholt::pattern
