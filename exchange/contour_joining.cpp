#include "exchange/contour_joining.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace brennholt::exchange {
namespace {

// Cells twice the gap wide: an end within the gap of another is then at most one cell away,
// even after the rounding of the division at the farthest coordinates an import allows.
constexpr double kCellWidth = 2 * kJoinGap;

struct Cell {
  std::int64_t x, y;
  bool operator==(const Cell&) const = default;
};

struct CellHash {
  std::size_t operator()(Cell cell) const {
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(cell.x) * 0x9E3779B97F4A7C15ULL ^
                                      static_cast<std::uint64_t>(cell.y));
  }
};

// Coordinates past any the reading lets through share the outermost cells.
std::int64_t cell_index(double v) {
  return static_cast<std::int64_t>(std::clamp(std::floor(v / kCellWidth), -4e18, 4e18));
}

Cell cell_of(Vec2 p) { return {cell_index(p.x), cell_index(p.y)}; }

// Any open curve joins, polylines included: drawing programs write a path that mixes straight
// runs and curves as open polylines between splines.
bool can_join(const DxfContour& contour) {
  return !contour.closed && !contour.points.empty() && !ends_meet(contour.points.front(), contour.points.back());
}

// The ends of the joinable contours after `after` that are not joined away, by cell, each
// cell's ends in contour order. Contours are taken in list order and each takes only later
// ones, so the ends of a contour reached or joined away are never wanted again: they are
// skipped once at the front of their cell and then left behind.
class EndGrid {
 public:
  EndGrid(const std::vector<DxfContour>& contours, std::size_t after, const std::vector<char>& joined_away) {
    cells_.reserve(2 * (contours.size() - after));
    for (std::size_t k = after + 1; k < contours.size(); ++k) {
      if (joined_away[k] || !can_join(contours[k])) continue;
      add(contours[k].points.front(), k);
      add(contours[k].points.back(), k);
    }
  }

  // The first contour after `after`, and before `before`, that is not joined away and has an
  // end meeting `p`; `before` when there is none. Every end looked at counts as work.
  std::size_t first_meeting(Vec2 p, std::size_t after, std::size_t before, const std::vector<char>& joined_away,
                            std::size_t& work) {
    // The end's own cell first: ends that meet mostly share it, and what it finds shortens the
    // looks into the cells around.
    static constexpr std::int64_t kAround[9][2] = {{0, 0},  {-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                                   {0, 1},  {1, -1},  {1, 0},  {1, 1}};
    const Cell centre = cell_of(p);
    const auto spent = [&](const End& end) { return end.contour <= after || joined_away[end.contour] != 0; };
    for (const auto& [dx, dy] : kAround) {
      const auto found = cells_.find({centre.x + dx, centre.y + dy});
      if (found == cells_.end()) continue;
      Bucket& bucket = found->second;
      while (bucket.first < bucket.ends.size() && spent(bucket.ends[bucket.first])) {
        ++bucket.first;
        ++work;
      }
      for (std::size_t k = bucket.first; k < bucket.ends.size() && bucket.ends[k].contour < before; ++k) {
        ++work;
        const End& end = bucket.ends[k];
        if (!spent(end) && ends_meet(p, end.at)) {
          before = end.contour;
          break;
        }
      }
    }
    return before;
  }

 private:
  struct End {
    Vec2 at;
    std::size_t contour;
  };
  struct Bucket {
    std::vector<End> ends;
    std::size_t first = 0;  // the ends before it are spent
  };
  void add(Vec2 end, std::size_t contour) { cells_[cell_of(end)].ends.push_back({end, contour}); }

  std::unordered_map<Cell, Bucket, CellHash> cells_;
};

// One contour growing by joins. Its points stay where they are until it is done: the chain
// keeps its pieces (the joined contours) in the order of its points, each forwards or
// backwards, on either side of its first contour, and a reversal of the whole only flips
// `reversed`, so that a chain met at its start again and again costs nothing per point.
class Chain {
 public:
  Chain(const std::vector<DxfContour>& contours, std::size_t first)
      : contours_(contours), first_(first), head_(contours[first].points.front()),
        tail_(contours[first].points.back()) {}

  Vec2 start() const { return reversed_ ? tail_ : head_; }
  Vec2 end() const { return reversed_ ? head_ : tail_; }
  bool closes() const { return ends_meet(head_, tail_); }
  bool grew() const { return !joined_.empty(); }
  const std::vector<std::size_t>& joined() const { return joined_; }

  void reverse() { reversed_ = !reversed_; }

  // Adds `contour` after the chain's end (from its last point to its first when `backwards`).
  void append(std::size_t contour, bool backwards) {
    const std::vector<Vec2>& points = contours_[contour].points;
    const Vec2 new_end = backwards ? points.front() : points.back();
    joined_.push_back(contour);
    const std::size_t rank = joined_.size();
    if (!reversed_) {
      after_.push_back({contour, rank, backwards});
      tail_ = new_end;
    } else {
      // The chain's end lies before its first contour.
      before_.push_back({contour, rank, !backwards});
      head_ = new_end;
    }
  }

  // The chain's points from its start. A joined piece gives up its point at the join to the
  // piece that was there first.
  std::vector<Vec2> points() const {
    std::size_t total = contours_[first_].points.size();
    for (const std::size_t k : joined_) total += contours_[k].points.size();
    std::vector<Vec2> out;
    out.reserve(total);
    const auto add = [&](Piece piece, std::ptrdiff_t skip_first, std::ptrdiff_t skip_last) {
      const std::vector<Vec2>& points = contours_[piece.contour].points;
      if (piece.backwards)
        out.insert(out.end(), points.rbegin() + skip_first, points.rend() - skip_last);
      else
        out.insert(out.end(), points.begin() + skip_first, points.end() - skip_last);
    };
    for (auto piece = before_.rbegin(); piece != before_.rend(); ++piece) add(*piece, 0, 1);
    add({first_, 0, false}, 0, 0);
    for (const Piece& piece : after_) add(piece, 1, 0);
    if (reversed_) std::reverse(out.begin(), out.end());
    return out;
  }

  // The chain's native entities in the order its points run, each with its direction. A piece's
  // natives come after those of the pieces joined before it; a piece of several natives keeps
  // its own path, turned round when the piece lies backwards.
  std::vector<DxfPathPiece> path() const {
    std::vector<std::size_t> first_native = {0};  // of each piece, by the order it joined
    first_native.reserve(joined_.size() + 1);
    std::size_t natives = contours_[first_].natives.size();
    for (const std::size_t k : joined_) {
      first_native.push_back(natives);
      natives += contours_[k].natives.size();
    }
    std::vector<DxfPathPiece> out;
    out.reserve(natives);
    const auto add = [&](Piece piece) {
      const DxfContour& contour = contours_[piece.contour];
      const std::size_t count = contour.path.empty() ? contour.natives.size() : contour.path.size();
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = piece.backwards ? count - 1 - i : i;
        const DxfPathPiece own = contour.path.empty() ? DxfPathPiece{at, false} : contour.path[at];
        out.push_back({first_native[piece.rank] + own.native, own.backwards != piece.backwards});
      }
    };
    for (auto piece = before_.rbegin(); piece != before_.rend(); ++piece) add(*piece);
    add({first_, 0, false});
    for (const Piece& piece : after_) add(piece);
    if (reversed_) {
      std::reverse(out.begin(), out.end());
      for (DxfPathPiece& piece : out) piece.backwards = !piece.backwards;
    }
    return out;
  }

 private:
  struct Piece {
    std::size_t contour;
    std::size_t rank;  // 0 for the first contour, k for the k-th joined
    bool backwards;    // as the piece lies in the chain
  };
  const std::vector<DxfContour>& contours_;
  const std::size_t first_;
  std::vector<Piece> before_;  // the pieces before the first contour, nearest first
  std::vector<Piece> after_;   // the pieces after it, in order
  Vec2 head_, tail_;           // the first and last point of the pieces as they lie
  bool reversed_ = false;
  std::vector<std::size_t> joined_;  // in the order they joined
};

// Joins the contours after `first` that meet its chain, in the order the tests decide.
std::expected<void, std::string> grow(std::vector<DxfContour>& contours, std::size_t first, std::optional<EndGrid>& grid,
                                      std::vector<char>& joined_away, std::size_t& work, std::size_t max_work) {
  Chain chain(contours, first);
  std::size_t nearest = first + 1;  // the first contour after `first` not joined away
  while (!chain.closes()) {
    const Vec2 a_start = chain.start(), a_end = chain.end();
    while (nearest < contours.size() && joined_away[nearest]) ++nearest;
    // A drawing in path order lists the next piece next: when it meets, no later one can come
    // first, and the grid is not asked.
    const auto meets_chain = [&](const DxfContour& b) {
      const Vec2 b_start = b.points.front(), b_end = b.points.back();
      return ends_meet(a_end, b_start) || ends_meet(a_end, b_end) || ends_meet(a_start, b_start) ||
             ends_meet(a_start, b_end);
    };
    std::size_t next = contours.size();
    if (nearest < contours.size() && can_join(contours[nearest]) && meets_chain(contours[nearest])) {
      next = nearest;
      ++work;
    } else {
      if (!grid) grid.emplace(contours, first, joined_away);
      next = grid->first_meeting(a_end, first, next, joined_away, work);
      next = grid->first_meeting(a_start, first, next, joined_away, work);
    }
    if (work > max_work) return std::unexpected("DXF endpoint-joining work limit; simplify or combine source curves");
    if (next == contours.size()) break;
    const Vec2 b_start = contours[next].points.front(), b_end = contours[next].points.back();
    const bool at_end = ends_meet(a_end, b_start) || ends_meet(a_end, b_end);
    if (!at_end) chain.reverse();
    const Vec2 joint = at_end ? a_end : a_start;
    chain.append(next, !ends_meet(joint, b_start));
    joined_away[next] = 1;
  }
  if (!chain.grew()) return {};
  std::vector<Vec2> points = chain.points();
  std::vector<DxfPathPiece> path = chain.path();
  DxfContour& grown = contours[first];
  std::size_t natives = grown.natives.size();
  for (const std::size_t k : chain.joined()) natives += contours[k].natives.size();
  grown.natives.reserve(natives);
  for (const std::size_t k : chain.joined()) {
    grown.natives.insert(grown.natives.end(), std::make_move_iterator(contours[k].natives.begin()),
                         std::make_move_iterator(contours[k].natives.end()));
    contours[k] = {};
  }
  grown.points = std::move(points);
  grown.path = std::move(path);
  if (ends_meet(grown.points.front(), grown.points.back())) close_loop(grown);
  return {};
}

}  // namespace

// Squared, as the joining compares many ends.
bool ends_meet(Vec2 p, Vec2 q) {
  const Vec2 d = p - q;
  return dot(d, d) < kJoinGap * kJoinGap;
}

void close_loop(DxfContour& contour) {
  contour.points.back() = contour.points.front();
  contour.closed = true;
}

// A contour that found no partner when its turn came never finds one later: a join only puts
// at a chain's end an end that was already there, on a later contour. So taking each contour
// in turn, joining until nothing more meets it, makes the joins that scanning the whole list
// again after every join makes, in the same order.
std::expected<std::size_t, std::string> join_open_contours(std::vector<DxfContour>& contours, std::size_t max_work) {
  // Made when a chain first needs it: a drawing in path order may never.
  std::optional<EndGrid> grid;
  std::vector<char> joined_away(contours.size(), 0);
  std::size_t work = 0;
  for (std::size_t k = 0; k < contours.size(); ++k) {
    if (joined_away[k] || !can_join(contours[k])) continue;
    if (auto grown = grow(contours, k, grid, joined_away, work, max_work); !grown) return std::unexpected(grown.error());
  }
  std::size_t kept = 0;
  for (std::size_t k = 0; k < contours.size(); ++k) {
    if (joined_away[k]) continue;
    if (kept != k) contours[kept] = std::move(contours[k]);
    ++kept;
  }
  contours.resize(kept);
  return work;
}

}  // namespace brennholt::exchange
