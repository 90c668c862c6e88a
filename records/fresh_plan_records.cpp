/*
 * Maps one sheet's placed items and the run's counters to their answer keys, as two layouts picked
 * by the tag type of the argument. Each layout is a function-local static: the first call builds
 * it, with thread-safe initialisation, and later calls return a reference to the same object.
 */
#include "records/fresh_plan_records.hpp"

#include "records/record_fields.hpp"

namespace brennholt::models::fullnest_fresh {

const RecordLayout& record_layout(std::type_identity<Placement>) {
  using R = Placement;
  static const RecordLayout layout = describe_record<R>(
      "Placement", Strictness::strict, required<&R::item_index, U64>("itemIndex"),
      required<&R::variant_index, U64>("variantIndex"), required<&R::x>("x"), required<&R::y>("y"),
      required<&R::w>("w"), required<&R::h>("h"), required<&R::angle>("angle"), required<&R::area>("area"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<FreshPlan>) {
  using R = FreshPlan;
  // The last three members are optionals and lose their key while unset: without a value in
  // `remnant_moves` the answer has no `remnantMoves` at all.
  static const RecordLayout layout =
      describe_record<R>("FreshPlan", Strictness::strict, required<&R::placed>("placed"), required<&R::used_w>("usedW"),
                         required<&R::tests, U64>("tests"), required<&R::run, U64>("run"), required<&R::kind>("kind"),
                         required<&R::complete>("complete"), required<&R::frontier>("frontier"),
                         required<&R::placed_area>("placedArea"), required<&R::placed_count, U64>("placedCount"),
                         omitted_when_unset<&R::remnant_moves, Nullable<U64>>("remnantMoves"),
                         omitted_when_unset<&R::remnant_group_attempts, Nullable<U64>>("remnantGroupAttempts"),
                         omitted_when_unset<&R::remnant_left_moment>("remnantLeftMoment"));
  return layout;
}

}  // namespace brennholt::models::fullnest_fresh
