/*
 * Builds the layouts that tie the members of the Finish records to their JSON keys. Overloads are
 * told apart by their std::type_identity argument, and each builds its layout in a local static on
 * the first call, so later calls return the same object and frames can hold its address. Every key
 * is required and the layouts are strict, so a missing or an undeclared key fails the read.
 * Changing a key or the order of entries changes the format.
 */
#include "records/finish_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {
constexpr Strictness kStrict = Strictness::strict;
}

namespace finish_obstacles {

const RecordLayout& record_layout(std::type_identity<FinishObstacles>) {
  static const RecordLayout layout =
      describe_record<FinishObstacles>("FinishObstacles", kStrict, required<&FinishObstacles::blocked_runs>("blockedRuns"));
  return layout;
}

}  // namespace finish_obstacles

namespace finish_policy {

const RecordLayout& record_layout(std::type_identity<Placement>) {
  using R = Placement;
  // The name given here is the one shown in errors: a two-value array fails with "invalid length
  // 2, expected struct FinishPlacement with 5 elements".
  static const RecordLayout layout =
      describe_record<R>("FinishPlacement", kStrict, required<&R::area>("area"), required<&R::w>("w"),
                         required<&R::h>("h"), required<&R::x>("x"), required<&R::y>("y"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Candidate>) {
  static const RecordLayout layout =
      describe_record<Candidate>("FinishCandidate", kStrict, required<&Candidate::placed>("placed"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout =
      describe_record<R>("FinishPolicyRequest", kStrict, required<&R::res_mm>("resMm"),
                         required<&R::direction>("direction"), required<&R::gh>("gh"),
                         required<&R::candidates>("candidates"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Metric>) {
  using R = Metric;
  static const RecordLayout layout = describe_record<R>("FinishMetric", kStrict, required<&R::moment>("moment"),
                                                        required<&R::max_x>("maxX"), required<&R::max_y>("maxY"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Choice>) {
  using R = Choice;
  static const RecordLayout layout = describe_record<R>("FinishChoice", kStrict, required<&R::index, U64>("index"),
                                                        required<&R::metric>("metric"));
  return layout;
}

}  // namespace finish_policy

}  // namespace brennholt::models
