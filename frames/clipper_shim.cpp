#include "frames/clipper_shim.hpp"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <clipper.hpp>

namespace ClipperLib {
// Not in the library's header: its intersection of two edges.
void IntersectPoint(TEdge& edge1, TEdge& edge2, IntPoint& point);
}  // namespace ClipperLib

namespace brennholt::frames {
namespace {

struct CancelSlot {
  ClipCancelCallback callback = nullptr;
  void* context = nullptr;
};
thread_local CancelSlot slot;
thread_local ClipPolls polls;

// Clears the thread's slot on every way out of an operation.
struct SlotGuard {
  SlotGuard(ClipCancelCallback callback, void* context) { slot = {callback, context}; }
  ~SlotGuard() { slot = {}; }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;
};

// The library's own definition of a symbol this program also defines.
template <class Function>
Function library_definition(const char* symbol) {
  void* found = dlsym(RTLD_NEXT, symbol);
  if (!found) throw std::runtime_error(std::string("clipping library lacks ") + symbol);
  return reinterpret_cast<Function>(found);
}

ClipperLib::Path read_path(const std::int64_t* coordinates, std::size_t count) {
  ClipperLib::Path path;
  path.reserve(count);
  for (std::size_t i = 0; i < count; ++i) path.emplace_back(coordinates[2 * i], coordinates[2 * i + 1]);
  return path;
}

// Adds the paths; whether the library took any (it skips empty and degenerate ones).
bool add_paths(ClipperLib::Clipper& clipper, const std::int64_t* coordinates, const std::size_t* counts,
               std::size_t paths, ClipperLib::PolyType type) {
  bool any = false;
  const std::int64_t* next = coordinates;
  for (std::size_t p = 0; p < paths; ++p) {
    check_clip_cancel();
    any = clipper.AddPath(read_path(next, counts[p]), type, true) || any;
    next += 2 * counts[p];
  }
  return any;
}

}  // namespace

void check_clip_cancel() {
  if (slot.callback && slot.callback(slot.context) != 0) throw std::runtime_error("clipper cancelled");
}

ClipPolls clip_polls_on_this_thread() { return polls; }

ClipResult* clip_paths_cancellable(const std::int64_t* subject, const std::size_t* subject_counts,
                                   std::size_t subject_paths, const std::int64_t* clip,
                                   const std::size_t* clip_counts, std::size_t clip_paths, int clip_type,
                                   int fill_type, ClipCancelCallback cancel, void* context) noexcept {
  SlotGuard guard(cancel, context);
  try {
    auto result = std::make_unique<ClipResult>();
    ClipperLib::Clipper clipper;
    bool any = add_paths(clipper, subject, subject_counts, subject_paths, ClipperLib::ptSubject);
    if (clip_paths > 0) any = add_paths(clipper, clip, clip_counts, clip_paths, ClipperLib::ptClip) || any;
    if (any) {
      ClipperLib::PolyTree tree;
      const auto fill = static_cast<ClipperLib::PolyFillType>(fill_type);
      if (!clipper.Execute(static_cast<ClipperLib::ClipType>(clip_type), tree, fill, fill)) return nullptr;
      // Depth first: each contour, then the contours inside it.
      for (const ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
        auto& path = result->paths.emplace_back();
        path.reserve(2 * node->Contour.size());
        for (const ClipperLib::IntPoint& p : node->Contour) {
          path.push_back(p.X);
          path.push_back(p.Y);
        }
      }
      result->node_total = static_cast<std::size_t>(tree.Total());
      result->outermost = static_cast<std::size_t>(tree.ChildCount());
    }
    check_clip_cancel();
    return result.release();
  } catch (...) {
    return nullptr;
  }
}

std::size_t clip_result_path_count(const ClipResult* result) noexcept { return result->paths.size(); }

std::size_t clip_result_path_len(const ClipResult* result, std::size_t path) noexcept {
  return result->paths[path].size() / 2;
}

void clip_result_point(const ClipResult* result, std::size_t path, std::size_t point, std::int64_t* x,
                       std::int64_t* y) noexcept {
  *x = result->paths[path][2 * point];
  *y = result->paths[path][2 * point + 1];
}

std::size_t clip_result_node_total(const ClipResult* result) noexcept { return result->node_total; }

std::size_t clip_result_outermost(const ClipResult* result) noexcept { return result->outermost; }

void clip_result_free(ClipResult* result) noexcept { delete result; }

}  // namespace brennholt::frames

// The two polls inside the library's sweep. Each polls the thread's callback (raising the
// cancel error through the library, which abandons the operation) and forwards to the
// library's definition. Without a callback they only forward, so other users of the
// library are unaffected.

// Once per scanbeam, at the top of each pass of the sweep loop.
void ClipperLib::Clipper::InsertLocalMinimaIntoAEL(const cInt botY) {
  using Forward = void (*)(ClipperLib::Clipper*, cInt);
  static const Forward forward = brennholt::frames::library_definition<Forward>(
      "_ZN10ClipperLib7Clipper24InsertLocalMinimaIntoAELEx");
  if (brennholt::frames::slot.callback) {
    ++brennholt::frames::polls.scanbeams;
    brennholt::frames::check_clip_cancel();
  }
  forward(this, botY);
}

// Once per intersection, while a scanbeam's intersection list is built.
void ClipperLib::IntersectPoint(TEdge& edge1, TEdge& edge2, IntPoint& point) {
  using Forward = void (*)(TEdge&, TEdge&, IntPoint&);
  static const Forward forward = brennholt::frames::library_definition<Forward>(
      "_ZN10ClipperLib14IntersectPointERNS_5TEdgeES1_RNS_8IntPointE");
  if (brennholt::frames::slot.callback) {
    ++brennholt::frames::polls.intersections;
    brennholt::frames::check_clip_cancel();
  }
  forward(edge1, edge2, point);
}
