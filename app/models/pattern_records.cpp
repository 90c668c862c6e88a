/*
 * Builds the table-like layout of each pattern record: which JSON key belongs to which C++ member,
 * in what kind it is held, and whether it is declared required, defaulted or optional. Each
 * overload takes an empty `std::type_identity` tag, so the record type alone picks the function,
 * and argument-dependent lookup finds it in the namespace of that record. This is what lets
 * several namespaces reuse names such as `Request` and `Basis` without clashing. The layouts hold
 * no request data; they are made on first use and then shared by reference.
 */
#include "app/models/pattern_records.hpp"

#include "app/models/record_fields.hpp"

namespace brennholt::models {
namespace {
// Passed to every layout below, so changing it alters the strictness of all pattern records at
// once. The unnamed namespace keeps it local to this source file.
constexpr Strictness kStrict = Strictness::strict;
using MaskKind = ListOf<U8>;
}  // namespace

namespace pattern {

const RecordLayout& record_layout(std::type_identity<Trig>) {
  // The static local is built on the first call only, and C++ guards that against concurrent first
  // callers. It also outlives the call, which the returned reference depends on; a plain local
  // would leave it dangling. The other layouts here follow the same pattern.
  static const RecordLayout layout =
      describe_record<Trig>("Trig", kStrict, required<&Trig::c>("c"), required<&Trig::s>("s"),
                            required<&Trig::cc>("cc"), required<&Trig::ss>("ss"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<RawRaster>) {
  // The two sizes name `Usize` explicitly, while `runs` leaves its kind to be derived from the
  // member type.
  static const RecordLayout layout =
      describe_record<RawRaster>("RawRaster", kStrict, required<&RawRaster::w, Usize>("w"),
                                 required<&RawRaster::h, Usize>("h"), required<&RawRaster::runs>("runs"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Variant>) {
  using R = Variant;
  // Members are bound by pointer and keys by string, so renaming `raw_raster` in C++ leaves the
  // key `rawRaster` untouched, while editing the string changes the format that senders must
  // follow. The last three fields are declared defaulted, the five before them required.
  static const RecordLayout layout = describe_record<R>(
      "Variant", kStrict, required<&R::w>("w"), required<&R::h>("h"), required<&R::x>("x"), required<&R::y>("y"),
      required<&R::pad>("pad"), defaulted<&R::raw_raster>("rawRaster"), defaulted<&R::solid>("solid"),
      defaulted<&R::dilated>("dilated"));
  return layout;
}

}  // namespace pattern

namespace pattern_fit {

const RecordLayout& record_layout(std::type_identity<Basis>) {
  // Differs from the `Basis` of the other pattern namespaces by its size fields and the optional
  // `bounds`. The name string is plain "Basis" in all of them, so it does not tell them apart.
  static const RecordLayout layout =
      describe_record<Basis>("Basis", kStrict, required<&Basis::cx>("cx"), required<&Basis::cy>("cy"),
                             required<&Basis::angle>("angle"), required<&Basis::w>("w"), required<&Basis::h>("h"),
                             optional<&Basis::bounds>("bounds"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<RefinementBase>) {
  using R = RefinementBase;
  static const RecordLayout layout =
      describe_record<R>("RefinementBase", kStrict, required<&R::count, Usize>("count"),
                         required<&R::capacity, Usize>("capacity"), required<&R::used_w>("usedW"),
                         required<&R::used_h>("usedH"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // Three ways of leaving a field out meet here: `phases` is defaulted, while `phaseCenter` and
  // `refinementBase` are optional. `phaseGrid` is optional too, but names its kind as
  // `Nullable<Usize>` instead of having it derived.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::part_w>("partW"), required<&R::part_h>("partH"),
      required<&R::family_count, Usize>("familyCount"), required<&R::sheet_w>("sheetW"),
      required<&R::sheet_h>("sheetH"), required<&R::v1>("v1"), required<&R::v2>("v2"), required<&R::basis>("basis"),
      defaulted<&R::phases>("phases"), optional<&R::phase_grid, Nullable<Usize>>("phaseGrid"),
      optional<&R::phase_center>("phaseCenter"), optional<&R::refinement_base>("refinementBase"));
  return layout;
}

}  // namespace pattern_fit

namespace pattern_layout {

const RecordLayout& record_layout(std::type_identity<Request>) {
  // `variants` is defaulted here, whereas the refit request declares the same key required.
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::fit>("fit"),
                               required<&Request::angle>("angle"), defaulted<&Request::variants>("variants"));
  return layout;
}

}  // namespace pattern_layout

namespace pattern_refit {

const RecordLayout& record_layout(std::type_identity<Basis>) {
  // `Basis` resolves to the one in this namespace, which carries a `variant` held as `Usize` where
  // the fit basis has an angle.
  static const RecordLayout layout =
      describe_record<Basis>("Basis", kStrict, required<&Basis::cx>("cx"), required<&Basis::cy>("cy"),
                             required<&Basis::variant, Usize>("variant"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::raw_v1>("rawV1"),
                               required<&Request::raw_v2>("rawV2"), required<&Request::basis>("basis"),
                               required<&Request::variants>("variants"));
  return layout;
}

}  // namespace pattern_refit

namespace pattern_angle {

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // `mask` is declared through `MaskKind`, a list of `U8`, as in the other mask-based requests
  // below. `debug` must be declared by the sender as a required key; `debugAngle` is the only
  // optional one.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::gap_px, Usize>("gapPx"), required<&R::area>("area"),
      required<&R::rel_angles>("relAngles"), required<&R::res_mm>("resMm"), required<&R::window_px>("windowPx"),
      required<&R::baseline_tile>("baselineTile"), required<&R::max_pairs, Usize>("maxPairs"),
      required<&R::free_growth>("freeGrowth"), required<&R::trig>("trig"), required<&R::debug>("debug"),
      optional<&R::debug_angle>("debugAngle"));
  return layout;
}

}  // namespace pattern_angle

namespace pattern_staged {

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::gap_px, Usize>("gapPx"), required<&R::area>("area"),
      required<&R::wide>("wide"), required<&R::baseline_tile>("baselineTile"), required<&R::trig>("trig"));
  return layout;
}

}  // namespace pattern_staged

namespace pattern_growth {

const RecordLayout& record_layout(std::type_identity<Motif>) {
  static const RecordLayout layout =
      describe_record<Motif>("Motif", kStrict, required<&Motif::dcx>("dcx"), required<&Motif::dcy>("dcy"),
                             required<&Motif::angle>("angle"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // `windowPx` is a `Usize` here, but the angle and basis requests leave the kind of the same key
  // to the member type, so the declarations are not interchangeable.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::gap_px, Usize>("gapPx"), required<&R::area>("area"),
      required<&R::window_px, Usize>("windowPx"), required<&R::motifs>("motifs"), required<&R::trig>("trig"));
  return layout;
}

}  // namespace pattern_growth

namespace pattern_basis {

const RecordLayout& record_layout(std::type_identity<Basis>) {
  static const RecordLayout layout =
      describe_record<Basis>("Basis", kStrict, required<&Basis::cx>("cx"), required<&Basis::cy>("cy"),
                             required<&Basis::angle>("angle"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // The area key is `itemArea` in this request, not `area` as in the other mask-based ones.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::gap_px, Usize>("gapPx"),
      required<&R::item_area>("itemArea"), required<&R::basis>("basis"), required<&R::angle>("angle"),
      required<&R::contact>("contact"), required<&R::inter>("inter"), required<&R::window_px>("windowPx"),
      required<&R::res_mm>("resMm"), required<&R::deep>("deep"), required<&R::debug>("debug"));
  return layout;
}

}  // namespace pattern_basis

namespace pattern_pipeline {

const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  // Close to the angle request, but without `windowPx` and `baselineTile`; it has `maxPatterns`
  // and `growthWindowMm` instead. A key added to one is not picked up by the other.
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::gap_px, Usize>("gapPx"), required<&R::area>("area"),
      required<&R::rel_angles>("relAngles"), required<&R::res_mm>("resMm"),
      required<&R::max_pairs, Usize>("maxPairs"), required<&R::max_patterns, Usize>("maxPatterns"),
      required<&R::free_growth>("freeGrowth"), required<&R::trig>("trig"),
      required<&R::growth_window_mm>("growthWindowMm"), required<&R::debug>("debug"),
      optional<&R::debug_angle>("debugAngle"));
  return layout;
}

}  // namespace pattern_pipeline

namespace pattern_policy {

// The span carries names without enumerator values, so a caller can tie a name to a `Mode` only by
// position: "pair_pool" is at 0 and "fit_winners" at 10. Reordering the list therefore changes
// what each name stands for.
std::span<const std::string_view> enum_names(std::type_identity<Mode>) {
  // Static storage keeps the array alive behind the returned span. The size is fixed at 11: a
  // twelfth name would not compile until it is raised, while dropping one name would silently
  // leave an empty entry at the end.
  static constexpr std::array<std::string_view, 11> names = {
      "pair_pool", "angle_local", "angle_portfolio",  "continuation", "merge_angle", "final",
      "preferred", "refit_pool",  "finite_portfolio", "frame_choice", "fit_winners"};
  return names;
}

const RecordLayout& record_layout(std::type_identity<Request>) {
  // `limit` is optional with the kind `Nullable<Usize>`, like `phaseGrid` in the fit request;
  // `relAngles` is defaulted here but required in the angle and pipeline requests.
  static const RecordLayout layout = describe_record<Request>(
      "Request", kStrict, required<&Request::mode>("mode"), required<&Request::list>("list"),
      optional<&Request::limit, Nullable<Usize>>("limit"), defaulted<&Request::rel_angles>("relAngles"));
  return layout;
}

}  // namespace pattern_policy

}  // namespace brennholt::models
