/*
 * Gives each record a table of its JSON keys, in an order that also sets the array form and the
 * written text. A table is a function-local static, built on the first call and shared by later
 * ones, so the returned reference stays valid. The std::type_identity argument carries no data and
 * only selects the overload.
 */
#include "records/run_and_file_records.hpp"

#include "records/record_fields.hpp"
#include "records/record_writer.hpp"

namespace brennholt::models {
namespace {
constexpr Strictness kLenient = Strictness::lenient;
}

// None of the eight keys is defaulted, so the array form needs eight values, with null standing in
// for an unset one: the first must be null when there is no batch id.
const RecordLayout& record_layout(std::type_identity<NativeRunRequest>) {
  using R = NativeRunRequest;
  static const RecordLayout layout = describe_record<R>(
      "NativeRunRequest", kLenient, optional<&R::batch_id>("batchId"), required<&R::input>("input"),
      required<&R::time_limit, U64>("timeLimit"), required<&R::workers>("workers"), required<&R::seed>("seed"),
      optional<&R::live>("live"), optional<&R::engine_override>("engineOverride"),
      optional<&R::min_item_separation>("minItemSeparation"));
  return layout;
}

// An array holding only the base64 text also reads, leaving `units` at "auto"; that works because
// the defaulted key comes last.
const RecordLayout& record_layout(std::type_identity<ImportRequest>) {
  static const RecordLayout layout =
      describe_record<ImportRequest>("ImportRequest", kLenient, required<&ImportRequest::bytes_base64>("bytesBase64"),
                                     defaulted<&ImportRequest::units>("units"));
  return layout;
}

// Strictness governs undeclared keys on reading and has no effect on the text written from this
// table.
const RecordLayout& record_layout(std::type_identity<DxfImportResult>) {
  using R = DxfImportResult;
  static const RecordLayout layout = describe_record<R>(
      "DxfImportResult", Strictness::strict, required<&R::svg>("svg"), required<&R::units_confirmed>("unitsConfirmed"),
      required<&R::units_label>("unitsLabel"), required<&R::bounds>("bounds"),
      required<&R::version>("version"), required<&R::contours, U64>("contours"), required<&R::parts, U64>("parts"),
      required<&R::open_contours, U64>("openContours"), required<&R::warnings>("warnings"));
  return layout;
}

std::string serialize_dxf_import_result(DxfImportResult result) { return write_record(result); }

// The table does not tie `id` or `entry` to a method: a request with `method` alone reads
// successfully.
const RecordLayout& record_layout(std::type_identity<LibraryRequest>) {
  static const RecordLayout layout =
      describe_record<LibraryRequest>("LibraryRequest", kLenient, required<&LibraryRequest::method>("method"),
                                      optional<&LibraryRequest::id>("id"), optional<&LibraryRequest::entry>("entry"));
  return layout;
}

// The name comes first here but second in SaveSvgRequest; as both values are strings, swapping
// them in the array form would go unnoticed.
const RecordLayout& record_layout(std::type_identity<SaveRequest>) {
  static const RecordLayout layout =
      describe_record<SaveRequest>("SaveRequest", kLenient, required<&SaveRequest::suggested_name>("suggestedName"),
                                   required<&SaveRequest::content_base64>("contentBase64"));
  return layout;
}

// Three array values are enough, and `units` then stays "mm". Any text passes as `version` here.
const RecordLayout& record_layout(std::type_identity<ExportRequest>) {
  using R = ExportRequest;
  static const RecordLayout layout =
      describe_record<R>("ExportRequest", kLenient, required<&R::content>("content"),
                         required<&R::suggested_name>("suggestedName"), required<&R::version>("version"),
                         defaulted<&R::units>("units"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<SaveSvgRequest>) {
  static const RecordLayout layout =
      describe_record<SaveSvgRequest>("SaveSvgRequest", kLenient, required<&SaveSvgRequest::content>("content"),
                                      required<&SaveSvgRequest::suggested_name>("suggestedName"));
  return layout;
}

}  // namespace brennholt::models
