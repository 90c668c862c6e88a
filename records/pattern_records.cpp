/*
 * Ties each pattern record to its JSON form through a table that names the record and pairs every
 * JSON key with a struct member and a presence rule. The std::type_identity argument carries no
 * data and only selects the overload, which lets the many types called Request, Basis or Result
 * live side by side in their namespaces. Keys are spelled out as text, so renaming a member leaves
 * the JSON unchanged, while changing a key changes the format. Two functions at the edges go
 * further and turn whole records into a JSON value or text through write_json.
 */
#include "records/pattern_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {
// Every describe_record call below passes this one constant, so changing it alters how all of
// those records are treated at once.
constexpr Strictness kStrict = Strictness::strict;
using MaskKind = ListOf<U8>;
}  // namespace

namespace pattern {

const RecordLayout& record_layout(std::type_identity<Trig>) {
  // The table is built on the first call. The language runs this initialization once even when
  // several threads arrive together, and the returned reference stays valid for later calls.
  static const RecordLayout layout =
      describe_record<Trig>("Trig", kStrict, required<&Trig::c>("c"), required<&Trig::s>("s"),
                            required<&Trig::cc>("cc"), required<&Trig::ss>("ss"));
  return layout;
}

// w and h name the kind Usize explicitly, while runs leaves the kind to be chosen from the
// member's type. The same convention holds in the tables below: a second template argument
// overrides that choice.
const RecordLayout& record_layout(std::type_identity<RawRaster>) {
  static const RecordLayout layout =
      describe_record<RawRaster>("RawRaster", kStrict, required<&RawRaster::w, Usize>("w"),
                                 required<&RawRaster::h, Usize>("h"), required<&RawRaster::runs>("runs"));
  return layout;
}

// Position, size and pad must be present, but the three rasters are defaulted. Code that takes a
// Variant therefore has to cope with one that carries none of them.
const RecordLayout& record_layout(std::type_identity<Variant>) {
  using R = Variant;
  static const RecordLayout layout = describe_record<R>(
      "Variant", kStrict, required<&R::w>("w"), required<&R::h>("h"), required<&R::x>("x"), required<&R::y>("y"),
      required<&R::pad>("pad"), defaulted<&R::raw_raster>("rawRaster"), defaulted<&R::solid>("solid"),
      defaulted<&R::dilated>("dilated"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Vector>) {
  static const RecordLayout layout =
      describe_record<Vector>("Vector", kStrict, required<&Vector::dx>("dx"), required<&Vector::dy>("dy"));
  return layout;
}

// dx and dy are listed again beside the scores instead of nesting a Vector, so the JSON object
// stays flat.
const RecordLayout& record_layout(std::type_identity<PairVector>) {
  using R = PairVector;
  static const RecordLayout layout = describe_record<R>(
      "PairVector", kStrict, required<&R::dx>("dx"), required<&R::dy>("dy"), required<&R::density>("density"),
      required<&R::inter>("inter"), required<&R::pre>("pre"), required<&R::contact>("contact"),
      required<&R::score>("score"));
  return layout;
}

// All thirteen fields are required, so there is no shortened form of a pattern. A member added to
// the struct has no JSON key until it is listed here, and listing it as required makes it
// mandatory in patterns stored or sent earlier.
const RecordLayout& record_layout(std::type_identity<Pattern>) {
  using R = Pattern;
  static const RecordLayout layout = describe_record<R>(
      "Pattern", kStrict, required<&R::v1>("v1"), required<&R::v2>("v2"), required<&R::density>("density"),
      required<&R::contact>("contact"), required<&R::score>("score"), required<&R::base_score>("baseScore"),
      required<&R::cell_area>("cellArea"), required<&R::source>("source"), required<&R::tile_density>("tileDensity"),
      required<&R::tile_density_avg>("tileDensityAvg"), required<&R::tile_density_min>("tileDensityMin"),
      required<&R::tile_densities>("tileDensities"), required<&R::tile_boxes>("tileBoxes"));
  return layout;
}

// Each call costs a full write and a full parse. The ordered JSON type keeps the keys in the order
// in which they stand in the text, which the plain type would sort.
nlohmann::ordered_json pattern_to_value(const Pattern& pattern) {
  // Parsed back from the writer's text, so that values and texts have one written form.
  return nlohmann::ordered_json::parse(write_json(pattern));
}

}  // namespace pattern

namespace pattern_learn {

// The mask is given the kind MaskKind, a list of U8 elements, as in the other requests with a
// mask. Each entry describes one field by itself, and none relates the mask's length to w and h.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::gap_px, Usize>("gapPx"), required<&R::area>("area"),
      required<&R::max_pairs, Usize>("maxPairs"));
  return layout;
}

// The three counters are described as U64, whereas sizes in the request use Usize. The field
// raw_pairs is a counter too and not a list like pairs.
const RecordLayout& record_layout(std::type_identity<LearnResult>) {
  using R = LearnResult;
  static const RecordLayout layout = describe_record<R>(
      "LearnResult", kStrict, required<&R::pairs>("pairs"), required<&R::macro_patterns>("macroPatterns"),
      required<&R::checks, U64>("checks"), required<&R::lattice_tests, U64>("latticeTests"),
      required<&R::raw_pairs, U64>("rawPairs"));
  return layout;
}

}  // namespace pattern_learn

namespace pattern_relative {

// The same two keys open the Motif record of pattern_growth, which adds an angle to them.
const RecordLayout& record_layout(std::type_identity<Seed>) {
  static const RecordLayout layout =
      describe_record<Seed>("Seed", kStrict, required<&Seed::dcx>("dcx"), required<&Seed::dcy>("dcy"));
  return layout;
}

// Two masks travel in one request, each with its own width and height: w and h go with mask,
// variantW and variantH with variantMask. Of the fourteen fields only seed may be absent, so its
// user must handle the unset case.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::variant_w, Usize>("variantW"),
      required<&R::variant_h, Usize>("variantH"), required<&R::variant_mask, MaskKind>("variantMask"),
      required<&R::angle>("angle"), required<&R::area>("area"), required<&R::gap_px, Usize>("gapPx"),
      optional<&R::seed>("seed"), required<&R::radius>("radius"), required<&R::xy_step, Usize>("xyStep"),
      required<&R::loose>("loose"), required<&R::limit, Usize>("limit"));
  return layout;
}

}  // namespace pattern_relative

namespace pattern_fit {

// Only bounds is optional. The records named Basis in pattern_refit and pattern_basis share cx and
// cy with this one but differ in the rest, so they are not interchangeable.
const RecordLayout& record_layout(std::type_identity<Basis>) {
  static const RecordLayout layout =
      describe_record<Basis>("Basis", kStrict, required<&Basis::cx>("cx"), required<&Basis::cy>("cy"),
                             required<&Basis::angle>("angle"), required<&Basis::w>("w"), required<&Basis::h>("h"),
                             optional<&Basis::bounds>("bounds"));
  return layout;
}

// The four keys are spelled as in the Result below, so those figures of an earlier result fit in
// here. The counts are Usize on this side and U64 in the result.
const RecordLayout& record_layout(std::type_identity<RefinementBase>) {
  using R = RefinementBase;
  static const RecordLayout layout =
      describe_record<R>("RefinementBase", kStrict, required<&R::count, Usize>("count"),
                         required<&R::capacity, Usize>("capacity"), required<&R::used_w>("usedW"),
                         required<&R::used_h>("usedH"));
  return layout;
}

// The first eight fields must be given and the last four fall back to defaults, so a short request
// is valid. The kind of phaseGrid is Nullable around Usize, which separates an explicit null from
// a number.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::part_w>("partW"), required<&R::part_h>("partH"),
      required<&R::family_count, Usize>("familyCount"), required<&R::sheet_w>("sheetW"),
      required<&R::sheet_h>("sheetH"), required<&R::v1>("v1"), required<&R::v2>("v2"), required<&R::basis>("basis"),
      defaulted<&R::phases>("phases"), defaulted<&R::phase_grid, Nullable<Usize>>("phaseGrid"),
      defaulted<&R::phase_center>("phaseCenter"), defaulted<&R::refinement_base>("refinementBase"));
  return layout;
}

// The record name given here is PatternPlacement, not the C++ type name. Searching for the struct
// name alone will miss it.
const RecordLayout& record_layout(std::type_identity<Placement>) {
  using R = Placement;
  static const RecordLayout layout =
      describe_record<R>("PatternPlacement", kStrict, required<&R::x>("x"), required<&R::y>("y"),
                         required<&R::angle>("angle"), required<&R::cx>("cx"), required<&R::cy>("cy"));
  return layout;
}

// The last three fields leave no key at all when unset, instead of a null. Whoever reads the
// result must take a missing phaseFu, phaseFv or refinementAccepted as unset.
const RecordLayout& record_layout(std::type_identity<Result>) {
  using R = Result;
  static const RecordLayout layout = describe_record<R>(
      "PatternFitResult", kStrict, required<&R::placed>("placed"), required<&R::count, U64>("count"),
      required<&R::capacity, U64>("capacity"), required<&R::used_w>("usedW"), required<&R::used_h>("usedH"),
      required<&R::phase_index, U64>("phaseIndex"), omitted_when_unset<&R::phase_fu>("phaseFu"),
      omitted_when_unset<&R::phase_fv>("phaseFv"), omitted_when_unset<&R::refinement_accepted>("refinementAccepted"));
  return layout;
}

}  // namespace pattern_fit

namespace pattern_layout {

// The complete fit request is nested under one key, so its own required and defaulted fields apply
// inside it. The angle beside it is a separate value from the one in the fit's basis.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::fit>("fit"),
                               required<&Request::angle>("angle"), defaulted<&Request::variants>("variants"));
  return layout;
}

// The first nine entries repeat those of pattern_fit::Result with the same keys, kinds and
// presence rules. The two lists are not linked, so a change to a shared field has to be made in
// both. The three fields added at the end are required and appear even when no refit was applied.
const RecordLayout& record_layout(std::type_identity<Result>) {
  using R = Result;
  static const RecordLayout layout = describe_record<R>(
      "LayoutResult", kStrict, required<&R::placed>("placed"), required<&R::count, U64>("count"),
      required<&R::capacity, U64>("capacity"), required<&R::used_w>("usedW"), required<&R::used_h>("usedH"),
      required<&R::phase_index, U64>("phaseIndex"), omitted_when_unset<&R::phase_fu>("phaseFu"),
      omitted_when_unset<&R::phase_fv>("phaseFv"), omitted_when_unset<&R::refinement_accepted>("refinementAccepted"),
      required<&R::fit_v1>("fitV1"), required<&R::fit_v2>("fitV2"), required<&R::refit_applied>("refitApplied"));
  return layout;
}

}  // namespace pattern_layout

namespace pattern_refit {

// Where the Basis of pattern_fit carries an angle and a size, this one carries a variant number of
// kind Usize.
const RecordLayout& record_layout(std::type_identity<Basis>) {
  static const RecordLayout layout =
      describe_record<Basis>("Basis", kStrict, required<&Basis::cx>("cx"), required<&Basis::cy>("cy"),
                             required<&Basis::variant, Usize>("variant"));
  return layout;
}

// Both raw vectors, the basis and the variants are required, so even a request without variants
// has to send the key.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout =
      describe_record<Request>("Request", kStrict, required<&Request::raw_v1>("rawV1"),
                               required<&Request::raw_v2>("rawV2"), required<&Request::basis>("basis"),
                               required<&Request::variants>("variants"));
  return layout;
}

// The keys are v1 and v2 here, while the request that goes with it calls its input vectors rawV1
// and rawV2.
const RecordLayout& record_layout(std::type_identity<RefitPair>) {
  static const RecordLayout layout =
      describe_record<RefitPair>("RefitPair", kStrict, required<&RefitPair::v1>("v1"),
                                 required<&RefitPair::v2>("v2"), required<&RefitPair::rank>("rank"));
  return layout;
}

}  // namespace pattern_refit

namespace pattern_compact {

// Only solid may be left out. The variant field is a plain number of kind Usize, not a nested
// record.
const RecordLayout& record_layout(std::type_identity<Item>) {
  using R = Item;
  static const RecordLayout layout = describe_record<R>(
      "Item", kStrict, required<&R::x>("x"), required<&R::y>("y"), required<&R::cx>("cx"), required<&R::cy>("cy"),
      required<&R::w>("w"), required<&R::h>("h"), defaulted<&R::solid>("solid"),
      required<&R::variant, Usize>("variant"));
  return layout;
}

// gapPx names no kind here, unlike in pattern_learn, so the member's own type decides what is
// accepted. deriveSolid is the only field with a default.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout =
      describe_record<R>("Request", kStrict, required<&R::items>("items"), required<&R::variants>("variants"),
                         required<&R::gap_px>("gapPx"), defaulted<&R::derive_solid>("deriveSolid"));
  return layout;
}

// All eleven fields are required, so a run that moved nothing still reports its shifts. The used
// size appears twice, once plain and once with the bbox prefix, and the two pairs are separate
// members that must both be filled.
const RecordLayout& record_layout(std::type_identity<CompactionResult>) {
  using R = CompactionResult;
  static const RecordLayout layout = describe_record<R>(
      "CompactionResult", kStrict, required<&R::placed>("placed"), required<&R::used_w>("usedW"),
      required<&R::used_h>("usedH"), required<&R::bbox_used_w>("bboxUsedW"), required<&R::bbox_used_h>("bboxUsedH"),
      required<&R::solid_bounds>("solidBounds"), required<&R::edge_compacted>("edgeCompacted"),
      required<&R::edge_shift_px>("edgeShiftPx"), required<&R::edge_rows_shifted, U64>("edgeRowsShifted"),
      required<&R::left_waste_px>("leftWastePx"), required<&R::solid_global_shift_px>("solidGlobalShiftPx"));
  return layout;
}

}  // namespace pattern_compact

namespace pattern_family {

// The field d is optional, so a node may consist of its tag alone.
const RecordLayout& record_layout(std::type_identity<Node>) {
  static const RecordLayout layout =
      describe_record<Node>("Node", kStrict, required<&Node::tag>("tag"), optional<&Node::d>("d"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Loop>) {
  static const RecordLayout layout =
      describe_record<Loop>("Loop", kStrict, required<&Loop::tag>("tag"), required<&Loop::points>("points"));
  return layout;
}

// The signature is optional on input, although the PatternFamily record in the answer requires
// one. The number in area_mm2 keeps its place in the key, which reads areaMm2.
const RecordLayout& record_layout(std::type_identity<Part>) {
  using R = Part;
  static const RecordLayout layout = describe_record<R>(
      "Part", kStrict, optional<&R::signature>("signature"), required<&R::loops>("loops"),
      required<&R::w, Usize>("w"), required<&R::h, Usize>("h"), required<&R::count, Usize>("count"),
      required<&R::mask, MaskKind>("mask"), required<&R::area_mm2>("areaMm2"));
  return layout;
}

// One of the two bodies a family request can have. Its upm key also occurs in Families, so only
// the mode tells the two apart reliably.
const RecordLayout& record_layout(std::type_identity<Paths>) {
  static const RecordLayout layout =
      describe_record<Paths>("Paths", kStrict, required<&Paths::upm>("upm"), required<&Paths::groups>("groups"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<Families>) {
  static const RecordLayout layout = describe_record<Families>(
      "Families", kStrict, required<&Families::upm>("upm"), required<&Families::parts>("parts"));
  return layout;
}

// The request is a tagged record: the mode key holds "paths" or "families" and picks the body held
// in Request::variant. Only their position links the two names to the alternatives, so reordering
// either side without the other would read the wrong body.
const TaggedLayout& tagged_layout(std::type_identity<Request>) {
  static const TaggedLayout layout =
      describe_tagged_record<Request, &Request::variant>("Request", "mode", {"paths", "families"});
  return layout;
}

const RecordLayout& record_layout(std::type_identity<PathsAnswer>) {
  static const RecordLayout layout =
      describe_record<PathsAnswer>("PathsAnswer", kStrict, required<&PathsAnswer::signatures>("signatures"));
  return layout;
}

// The indices need their kind written out, a list of Usize, because the choice concerns the
// elements and not the list itself.
const RecordLayout& record_layout(std::type_identity<PatternFamily>) {
  using R = PatternFamily;
  static const RecordLayout layout =
      describe_record<R>("PatternFamily", kStrict, required<&R::signature>("signature"),
                         required<&R::signature_mode>("signatureMode"), required<&R::indices, ListOf<Usize>>("indices"));
  return layout;
}

// The hashes stand beside the families in a list of their own, not inside each family, and both
// keys are required.
const RecordLayout& record_layout(std::type_identity<FamiliesAnswer>) {
  static const RecordLayout layout =
      describe_record<FamiliesAnswer>("FamiliesAnswer", kStrict, required<&FamiliesAnswer::families>("families"),
                                      required<&FamiliesAnswer::raster_hashes>("rasterHashes"));
  return layout;
}

// The alternative held at run time picks the layout that is written. The text carries no mode key,
// so a reader knows the answer by its fields: signatures for PathsAnswer, families with
// rasterHashes for FamiliesAnswer. An alternative added to the result must have a layout too, or
// this call will not compile.
std::string write_family_result(const FamilyResult& result) {
  return std::visit([](const auto& answer) { return write_json(answer); }, result);
}

}  // namespace pattern_family

namespace pattern_angle {

// Only debugAngle may be absent. The debug flag is required even when it is false, and windowPx
// follows its member's type, whereas pattern_growth describes the same key as Usize.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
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

// Unlike the angle request, this one has no optional field and carries no list of angles, no
// resolution and no pair limit.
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

// The motifs form a list of nested records and the key is required, so a request without motifs
// sends an empty list.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::gap_px, Usize>("gapPx"), required<&R::area>("area"),
      required<&R::window_px, Usize>("windowPx"), required<&R::motifs>("motifs"), required<&R::trig>("trig"));
  return layout;
}

}  // namespace pattern_growth

namespace pattern_basis {

// These are the first three keys of the Basis in pattern_fit. The size and bounds of that record
// have no entry here.
const RecordLayout& record_layout(std::type_identity<Basis>) {
  static const RecordLayout layout =
      describe_record<Basis>("Basis", kStrict, required<&Basis::cx>("cx"), required<&Basis::cy>("cy"),
                             required<&Basis::angle>("angle"));
  return layout;
}

// The angle appears at two levels, once in the request and once inside the nested basis, and the
// two are independent values. The area key is itemArea here, where the neighbouring requests use
// area.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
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

// Close to the request of pattern_angle, but with maxPatterns and growthWindowMm in place of
// windowPx and baselineTile. The growth window is named in millimetres here and in pixels there,
// so the values cannot be passed on unconverted.
const RecordLayout& record_layout(std::type_identity<Request>) {
  using R = Request;
  static const RecordLayout layout = describe_record<R>(
      "Request", kStrict, required<&R::w, Usize>("w"), required<&R::h, Usize>("h"),
      required<&R::mask, MaskKind>("mask"), required<&R::area>("area"), required<&R::gap_px, Usize>("gapPx"),
      required<&R::max_pairs, Usize>("maxPairs"), required<&R::max_patterns, Usize>("maxPatterns"),
      required<&R::res_mm>("resMm"), required<&R::rel_angles>("relAngles"), required<&R::free_growth>("freeGrowth"),
      required<&R::growth_window_mm>("growthWindowMm"), required<&R::trig>("trig"), required<&R::debug>("debug"),
      optional<&R::debug_angle>("debugAngle"));
  return layout;
}

}  // namespace pattern_pipeline

namespace pattern_policy {

std::span<const std::string_view> enum_names(std::type_identity<Mode>) {
  // The size is part of the type: a twelfth name would not compile, but a dropped one would leave
  // an empty name at the end. Update the count together with the list, and keep the order in step
  // with the enumerators of Mode.
  static constexpr std::array<std::string_view, 11> names = {
      "pair_pool", "angle_local", "angle_portfolio",  "continuation", "merge_angle", "final",
      "preferred", "refit_pool",  "finite_portfolio", "frame_choice", "fit_winners"};
  // The span only refers to the names, which is why the array has to be static.
  return names;
}

// One request shape serves all the modes. The mode and the list are always needed, while limit and
// relAngles have defaults, so a caller whose mode has no use for them can leave them out.
const RecordLayout& record_layout(std::type_identity<Request>) {
  static const RecordLayout layout = describe_record<Request>(
      "Request", kStrict, required<&Request::mode>("mode"), required<&Request::list>("list"),
      defaulted<&Request::limit, Usize>("limit"), defaulted<&Request::rel_angles>("relAngles"));
  return layout;
}

}  // namespace pattern_policy

}  // namespace brennholt::models
