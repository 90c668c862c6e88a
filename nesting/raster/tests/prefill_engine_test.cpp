/*
 * Runs the prefill engine on small made-up sheets and checks its reply with a second, slower
 * implementation of the moves. The actions of a reply are replayed in order on a copy of the
 * requested parts; the result must equal the states in the reply, and its pixels must keep the
 * hole and gap rules. The replay uses full bit grids and linear searches in place of the engine's
 * step functions, so that the two can disagree. Further tests cover refusals, a stop during a run
 * and the step functions on their own.
 */
#include "nesting/raster/prefill_engine.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "records/record_writer.hpp"
#include "nesting/raster/detail/prefill_steps.hpp"
#include "nesting/raster/tests/prefill_fixtures.hpp"

namespace brennholt::raster {
namespace {

using testing::engine_part;
using testing::picture_part;
namespace engine = models::prefill_engine;
using Pixel = std::pair<std::int64_t, std::int64_t>;
using models::Run;
using models::RunRows;

const CancelFlag kRunning{false};

// --- An independent replay of the actions -------------------------------------------------

std::vector<std::vector<bool>> grid_of(const RunRows& rows, std::uint64_t w) {
  // Runs include their end pixel, and cells are written without a bounds check, so w must exceed
  // the largest end.
  std::vector<std::vector<bool>> grid(rows.row_count(), std::vector<bool>(w, false));
  for (std::size_t y = 0; y < rows.row_count(); ++y)
    for (const Run& run : rows.row(y))
      for (std::int32_t x = run.start; x <= run.end; ++x) grid[y][static_cast<std::size_t>(x)] = true;
  return grid;
}

// One clockwise quarter turn on screen (y down), as numpy's rot90(m, -1) turns an image.
RunRows turned_clockwise(const RunRows& rows, std::uint64_t w) {
  const auto grid = grid_of(rows, w);
  const std::size_t h = grid.size();
  // The turned picture has w rows of h characters, and pixel (x, y) moves to row x, column h - 1 -
  // y. With h = 2, "#.." over "###" becomes "##", "#.", "#.".
  std::vector<std::string> picture(w, std::string(h, '.'));
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      if (grid[y][x]) picture[x][h - 1 - y] = '#';
  return testing::rows_of(picture);
}

// Finds the whole cluster by climbing from every slot towards the root, so nesting of any depth is
// included, and the root itself too. Each parent index has to exist in the list, since the slot
// found for it is used directly.
std::vector<std::size_t> members_of(const std::vector<engine::Part>& parts, std::size_t root) {
  std::vector<std::size_t> members;
  for (std::size_t slot = 0; slot < parts.size(); ++slot) {
    std::size_t current = slot;
    // A chain without a cycle has fewer links than there are parts, so the guard matters only for
    // a cycle, where it ends the climb.
    for (std::size_t guard = 0; guard <= parts.size(); ++guard) {
      if (current == root) {
        members.push_back(slot);
        break;
      }
      if (!parts[current].parent) break;
      current = static_cast<std::size_t>(
          std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.index == *parts[current].parent; }) -
          parts.begin());
    }
  }
  return members;
}

std::size_t slot_of(const std::vector<engine::Part>& parts, std::uint64_t index) {
  return static_cast<std::size_t>(
      std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.index == index; }) - parts.begin());
}

// Later actions can move a cluster that earlier ones formed, so the order of the actions matters
// and the members are collected afresh each time.
std::vector<engine::Part> replay(const engine::Request& request, const engine::Reply& reply) {
  std::vector<engine::Part> parts = request.parts;
  for (const engine::Action& action : reply.actions) {
    const std::size_t root = slot_of(parts, action.root_index), host = slot_of(parts, action.host_index);
    const auto members = members_of(parts, root);
    // The box spans the unpadded w and h of the members; its top left corner is what target_x and
    // target_y place.
    std::int64_t min_x = INT64_MAX, min_y = INT64_MAX, max_x = INT64_MIN, max_y = INT64_MIN;
    for (const std::size_t m : members) {
      min_x = std::min(min_x, parts[m].x);
      min_y = std::min(min_y, parts[m].y);
      max_x = std::max(max_x, parts[m].x + static_cast<std::int64_t>(parts[m].w));
      max_y = std::max(max_y, parts[m].y + static_cast<std::int64_t>(parts[m].h));
    }
    std::int64_t box_w = max_x - min_x, box_h = max_y - min_y;
    std::vector<std::pair<std::int64_t, std::int64_t>> offsets;
    for (const std::size_t m : members) offsets.push_back({parts[m].x - min_x, parts[m].y - min_y});
    const int turns = static_cast<int>(std::llround(action.angle / 90)) % 4;
    for (int t = 0; t < turns; ++t) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        engine::Part& m = parts[members[i]];
        // In a box 10 wide and 6 high, a member 2 wide and 3 high at (4,1) lands at (6 - 1 - 3, 4)
        // = (2,4). Both box_h and m.h must be the values from before the turn, so m is swapped
        // further down and the box only after its last member.
        offsets[i] = {box_h - offsets[i].second - static_cast<std::int64_t>(m.h), offsets[i].first};
        m.runs = turned_clockwise(m.runs, m.w);
        m.dilated_runs = turned_clockwise(m.dilated_runs, m.dw);
        m.hole_runs = turned_clockwise(m.hole_runs, m.dw);
        std::swap(m.w, m.h);
        std::swap(m.dw, m.dh);
      }
      std::swap(box_w, box_h);
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      parts[members[i]].x = action.target_x + offsets[i].first;
      parts[members[i]].y = action.target_y + offsets[i].second;
    }
    parts[root].parent = parts[host].index;
    ++parts[host].rev;
  }
  return parts;
}

// Pixels come out in sheet coordinates; for padded rasters the caller passes the part's position
// less its pad.
std::set<Pixel> sheet_pixels(const RunRows& rows, std::int64_t x0, std::int64_t y0) {
  std::set<Pixel> pixels;
  for (std::size_t y = 0; y < rows.row_count(); ++y)
    for (const Run& run : rows.row(y))
      for (std::int32_t x = run.start; x <= run.end; ++x) pixels.insert({x0 + x, y0 + static_cast<std::int64_t>(y)});
  return pixels;
}

// Every cluster nested in a host lies on hole pixels of the host, clear of the grown rasters
// of the other clusters in it. Answers "" or the first fault.
std::string nesting_fault(const std::vector<engine::Part>& parts) {
  for (std::size_t host = 0; host < parts.size(); ++host) {
    const engine::Part& h = parts[host];
    std::vector<std::size_t> children;
    // Only direct children are listed; what lies deeper is picked up by members_of, since it
    // travels with its child.
    for (std::size_t slot = 0; slot < parts.size(); ++slot)
      if (parts[slot].parent == h.index) children.push_back(slot);
    if (children.empty()) continue;
    const auto holes =
        sheet_pixels(h.hole_runs, h.x - static_cast<std::int64_t>(h.pad), h.y - static_cast<std::int64_t>(h.pad));
    for (const std::size_t child : children) {
      for (const std::size_t m : members_of(parts, child)) {
        const auto material = sheet_pixels(parts[m].runs, parts[m].x, parts[m].y);
        for (const Pixel& p : material)
          if (!holes.contains(p))
            return "part " + std::to_string(parts[m].index) + " off the holes of " + std::to_string(h.index);
        // Each pair of children is tested both ways, one's material against the other's grown
        // raster, so the gap has to hold from either side.
        for (const std::size_t other : children) {
          if (other == child) continue;
          for (const std::size_t o : members_of(parts, other)) {
            const auto grown = sheet_pixels(parts[o].dilated_runs, parts[o].x - static_cast<std::int64_t>(parts[o].pad),
                                            parts[o].y - static_cast<std::int64_t>(parts[o].pad));
            for (const Pixel& p : material)
              if (grown.contains(p))
                return "part " + std::to_string(parts[m].index) + " within the gap of " +
                       std::to_string(parts[o].index);
          }
        }
      }
    }
  }
  return "";
}

struct Outcome {
  std::expected<engine::Reply, std::string> reply;
  std::vector<PrefillProgress> progress;
};

Outcome run(const engine::Request& request, const CancelFlag& stop = kRunning) {
  Outcome result;
  result.reply = run_prefill_engine(request, stop, [&](const PrefillProgress& p) { result.progress.push_back(p); });
  return result;
}

TEST(PrefillEngine, FillsALetteringSheetAndItsReplayGivesTheStates) {
  for (const bool fast : {true, false}) {
    const engine::Request request = testing::lettering_sheet(5, 60, fast);
    const Outcome outcome = run(request);
    ASSERT_TRUE(outcome.reply) << outcome.reply.error();
    const engine::Reply& reply = *outcome.reply;
    EXPECT_GT(reply.actions.size(), 10u) << fast;
    const auto replayed = replay(request, reply);
    ASSERT_EQ(replayed.size(), reply.states.size());
    for (std::size_t i = 0; i < replayed.size(); ++i) {
      const auto& p = replayed[i];
      EXPECT_EQ(reply.states[i], (engine::State{p.index, p.parent, p.rev, p.x, p.y, p.w, p.h, p.dw, p.dh})) << i;
    }
    EXPECT_EQ(nesting_fault(replayed), "") << fast;

    std::uint64_t accepted = 0;
    // Each action must be counted under exactly one angle, so the counts add up to the number of
    // actions.
    for (const auto& [angle, count] : reply.stats.accepted_by_angle.items()) accepted += count.get<std::uint64_t>();
    EXPECT_EQ(accepted, reply.actions.size());
    EXPECT_EQ(reply.stats.search_mode, fast ? "fast" : "full");
    EXPECT_GE(reply.stats.passes, 2u);
    ASSERT_GE(outcome.progress.size(), 2u);  // the first host-loop round and the end
    EXPECT_EQ(outcome.progress.back().formed, reply.actions.size());
    EXPECT_EQ(outcome.progress.back().position_tests, reply.stats.position_tests);
    if (fast) {
      EXPECT_GT(reply.stats.component_windows, 0u);
    }
  }
}

TEST(PrefillEngine, AFormedClusterTravelsWhole) {
  engine::Request request = testing::lettering_sheet(0, 0, true);
  request.parts.push_back(engine_part(1, 0, 0, 100, 100, testing::ring_rows(100, 100, 5), 2));
  request.parts.push_back(engine_part(2, 200, 0, 30, 40, testing::ring_rows(30, 40, 4), 2));
  request.parts.push_back(engine_part(3, 212, 15, 6, 6, testing::disc_rows(6), 2));
  request.parts.back().parent = 2;
  const Outcome outcome = run(request);
  ASSERT_TRUE(outcome.reply) << outcome.reply.error();
  ASSERT_FALSE(outcome.reply->actions.empty());
  EXPECT_EQ(outcome.reply->actions.front().root_index, 2u);
  EXPECT_EQ(outcome.reply->actions.front().host_index, 1u);
  const auto replayed = replay(request, *outcome.reply);
  // A turn may change the distance between ring and disc, so it is compared with the replay and
  // not with the 12 pixels of the request.
  EXPECT_EQ(replayed[2].x - replayed[1].x, outcome.reply->states[2].x - outcome.reply->states[1].x);
  EXPECT_EQ(outcome.reply->states[2].parent, 2u);
  EXPECT_EQ(nesting_fault(replayed), "");
}

// An empty callback is passed here, which the engine has to accept. Counts and refusals share one
// string, so the table needs only one expected column.
std::string outcome_of(const engine::Request& request) {
  auto reply = run_prefill_engine(request, kRunning, {});
  if (!reply) return reply.error();
  return std::to_string(reply->actions.size()) + " actions, " + std::to_string(reply->stats.passes) + " passes";
}

TEST(PrefillEngine, ChecksBeforeAnyWork) {
  // The base request passes the checks, and each row changes a copy of it, so the named change
  // alone accounts for the result.
  const engine::Request sheet = testing::lettering_sheet(1, 3, true);
  auto with = [&](auto change) {
    engine::Request request = sheet;
    change(request);
    return request;
  };
  struct Case {
    const char* name;
    engine::Request request;
    std::string expected;
  };
  // The cosine of 90 degrees computed in floating point is about 6.1e-17, so the angle check has
  // to allow a small error. 360 and -90 are quarter turns in effect but are refused, as is a
  // repeated angle. From 2^53 on a double no longer tells all neighbouring integers apart, and an
  // index of that size is refused. A rev is refused about 11,000 below it, which leaves room for
  // the step up that a host gets per action.
  const Case cases[] = {
      {"no part has holes", with([](auto& r) { r.parts.erase(r.parts.begin()); }), "0 actions, 1 passes"},
      {"no parts", with([](auto& r) { r.parts.clear(); }), "0 actions, 1 passes"},
      {"no angles", with([](auto& r) { r.angles.clear(); }), "0 actions, 1 passes"},
      {"90 with c = 6.1e-17", with([](auto& r) {
         r.angles = {{90, 6.1e-17, 1}};
       }),
       "3 actions, 2 passes"},
      {"45", with([](auto& r) {
         r.angles = {{45, 0.7071067811865476, 0.7071067811865476}};
       }),
       "Prefill engine requires orthogonal angles"},
      {"360", with([](auto& r) {
         r.angles = {{360, 1, 0}};
       }),
       "Prefill engine requires orthogonal angles"},
      {"-90", with([](auto& r) {
         r.angles = {{-90, 0, -1}};
       }),
       "Prefill engine requires orthogonal angles"},
      {"a repeated 90", with([](auto& r) {
         r.angles = {{90, 0, 1}, {90, 0, 1}};
       }),
       "Prefill engine requires orthogonal angles"},
      {"90 with the cosine and sine of 0", with([](auto& r) {
         r.angles = {{90, 1, 0}};
       }),
       "Prefill engine requires orthogonal angles"},
      {"a part its own parent", with([](auto& r) { r.parts[1].parent = r.parts[1].index; }),
       "Cyclic Prefill membership"},
      {"two parts naming each other", with([](auto& r) {
         r.parts[1].parent = r.parts[2].index;
         r.parts[2].parent = r.parts[1].index;
       }),
       "Cyclic Prefill membership"},
      {"an unknown parent", with([](auto& r) { r.parts[1].parent = 7; }), "Unknown Prefill parent"},
      {"hole pixels off by one", with([](auto& r) { ++r.parts[0].hole_pixels; }), "Invalid Prefill pixel counts"},
      {"count off by one", with([](auto& r) { --r.parts[1].count; }), "Invalid Prefill pixel counts"},
      {"a repeated index", with([](auto& r) { r.parts[2].index = r.parts[1].index; }), "Invalid Prefill part"},
      {"index 2^53", with([](auto& r) { r.parts[1].index = 9'007'199'254'740'992; }), "Invalid Prefill part"},
      {"rev above its limit", with([](auto& r) { r.parts[1].rev = 9'007'199'254'730'001; }), "Invalid Prefill part"},
      {"x beyond 1e9", with([](auto& r) { r.parts[1].x = 1'000'000'001; }), "Invalid Prefill part"},
      {"pad above 32768", with([](auto& r) { r.parts[1].pad = 32769; }), "Invalid Prefill part"},
      {"resMm above 1000", with([](auto& r) { r.res_mm = 1000.0001; }), "Invalid Prefill request"},
      {"resMm 0", with([](auto& r) { r.res_mm = 0; }), "Invalid Prefill request"},
      {"rows unlike the height", with([](auto& r) { r.parts[1].h += 1; }), "Invalid Prefill dimensions"},
      {"overlapping runs", with([](auto& r) {
         // w and h are set to suit the new row, so the dimension check passes and the pixel 2
         // shared by both runs is what is refused.
         r.parts[1].runs = RunRows{{{0, 2}, {2, 4}}};
         r.parts[1].w = 5;
         r.parts[1].h = 1;
       }),
       "Invalid Prefill intervals"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome_of(c.request), c.expected) << c.name;

  // Runs 0 to 2 and 3 to 3 touch without sharing a pixel, which is allowed.
  engine::Request touching = testing::lettering_sheet(0, 0, true);
  touching.parts.push_back(engine_part(1, 0, 0, 5, 1, RunRows{{{0, 2}, {3, 3}}}));
  EXPECT_EQ(outcome_of(touching), "0 actions, 1 passes");
  EXPECT_EQ(outcome_of(with([](auto& r) { r.res_mm = 1000; })).find("actions") != std::string::npos, true);
  const CancelFlag stopped{true};
  // The request is invalid as well, so the text shows that the stop is read before the checks.
  EXPECT_EQ(run_prefill_engine(with([](auto& r) { r.res_mm = 0; }), stopped, {}).error(), "RARO DODI stopped");
}

TEST(PrefillEngine, LimitsOfItsLists) {
  engine::Request many;
  many.res_mm = 1;
  // The 10,001 parts are defaults with equal indexes, yet the answer blames the request and not a
  // part: the length is checked before the contents.
  many.parts.resize(10'001);
  EXPECT_EQ(outcome_of(many), "Invalid Prefill request");
  engine::Request angles;
  angles.res_mm = 1;
  angles.angles.resize(721);
  EXPECT_EQ(outcome_of(angles), "Invalid Prefill request");
}

TEST(PrefillEngine, AStopEndsARun) {
  CancelFlag stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = true;
  });
  // The sheet has to keep the engine busy for more than 30 ms; a much smaller one could finish
  // before the flag is set.
  const Outcome outcome = run(testing::lettering_sheet(8, 200, false), stop);
  // The thread writes to the local flag, so it must end before that goes out of scope, and
  // destroying a thread that was not joined would terminate the program.
  stopper.join();
  EXPECT_EQ(outcome.reply.error(), "RARO DODI stopped");
}

TEST(PrefillSteps, OccupancyOffsetsMembershipAndTurns) {
  std::vector<engine::Part> parts = {picture_part(1, 0, 0, {"###", "#.#", "###"}, 0),
                                     picture_part(2, 2'147'483'648, 0, {"#"}, 0),
                                     picture_part(3, -2'147'483'648, 0, {"#"}, 0)};
  // Offsets are measured from the host at 0. -2^31 is the smallest value a signed 32-bit integer
  // holds and passes; 2^31 is one more than the largest and overflows.
  EXPECT_EQ(detail::gather_occupancy_placements(parts, std::vector<std::size_t>{2}, parts[0]).value().front().x,
            -2'147'483'648);
  EXPECT_EQ(detail::gather_occupancy_placements(parts, std::vector<std::size_t>{1}, parts[0]).error(),
            "Prefill occupancy x overflow");
  parts[2].y = 2'147'483'648;
  EXPECT_EQ(detail::gather_occupancy_placements(parts, std::vector<std::size_t>{2}, parts[0]).error(),
            "Prefill occupancy y overflow");

  // A root without nested parts summarises as itself.
  parts = {picture_part(1, 5, 7, {"##.", "###"}, 1), picture_part(2, 0, 0, {"#"}), picture_part(3, 0, 0, {"#"}),
           picture_part(4, 0, 0, {"#"})};
  // Part 4 sits in part 3 and that in part 1, so getting from slot 3 to slot 0 takes two links.
  parts[2].parent = 1;
  parts[3].parent = 3;
  parts[1].parent = 1;
  const detail::Membership membership = detail::membership_of(parts);
  EXPECT_EQ(detail::cluster_member_positions(membership, 0), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_TRUE(detail::descends_from(membership, 3, 0));
  // A part is not its own descendant, although the cluster list above includes its root.
  EXPECT_FALSE(detail::descends_from(membership, 0, 0));
  const auto alone = detail::cluster_bounds(parts, std::vector<std::size_t>{0});
  EXPECT_EQ(std::vector<std::int64_t>({alone.min_x, alone.min_y, alone.width(), alone.height()}),
            std::vector<std::int64_t>({5, 7, 3, 2}));
  EXPECT_EQ(alone.pixels, 5u);
  // Fractions are cut towards zero. NaN and values out of range need their own handling, since
  // casting them to an integer is undefined.
  EXPECT_EQ(detail::whole_pixels(12.7), 12);
  EXPECT_EQ(detail::whole_pixels(-12.7), -12);
  EXPECT_EQ(detail::whole_pixels(NAN), 0);
  EXPECT_EQ(detail::whole_pixels(1e300), INT64_MAX);

  // Quarter turns move pixels as a clockwise turn on screen does.
  const RunRows l = testing::rows_of({"#..", "###"});
  // The L shape looks different after each turn, so a turn the wrong way or one too many would
  // show.
  for (int k = 1; k < 4; ++k) {
    RunRows expected = l;
    std::uint64_t w = 3, h = 2;
    for (int t = 0; t < k; ++t) {
      expected = turned_clockwise(expected, w);
      std::swap(w, h);
    }
    EXPECT_EQ(detail::rotate_runs_quarter(l, 3, 2, k, kRunning).value(), expected) << k;
  }
}

}  // namespace
}  // namespace brennholt::raster
