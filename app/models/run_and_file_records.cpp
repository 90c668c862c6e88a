/*
 * Ties the members of the run, import, library and save requests to their camelCase JSON keys.
 * Each layout is built on the first call and shared by reference after that, and the overload is
 * picked by the record type alone.
 */
#include "app/models/run_and_file_records.hpp"

#include "app/models/record_fields.hpp"

namespace brennholt::models {
namespace {
constexpr Strictness kLenient = Strictness::lenient;
}

const RecordLayout& record_layout(std::type_identity<NativeRunRequest>) {
  using R = NativeRunRequest;
  // The seed is held as a string, so no numeric range applies to it here. The time limit is read
  // as an unsigned 64-bit number, wider than the 32-bit worker count.
  static const RecordLayout layout = describe_record<R>(
      "NativeRunRequest", kLenient, optional<&R::batch_id>("batchId"), required<&R::input>("input"),
      required<&R::time_limit, U64>("timeLimit"), required<&R::workers>("workers"), required<&R::seed>("seed"),
      optional<&R::live>("live"), optional<&R::engine_override>("engineOverride"),
      optional<&R::min_item_separation>("minItemSeparation"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<ImportRequest>) {
  // Leaving units out keeps the member's initial value, auto.
  static const RecordLayout layout =
      describe_record<ImportRequest>("ImportRequest", kLenient, required<&ImportRequest::bytes_base64>("bytesBase64"),
                                     defaulted<&ImportRequest::units>("units"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<LibraryRequest>) {
  // Only method must be present, so whether a method needs id or entry is not decided at this
  // point.
  static const RecordLayout layout =
      describe_record<LibraryRequest>("LibraryRequest", kLenient, required<&LibraryRequest::method>("method"),
                                      optional<&LibraryRequest::id>("id"), optional<&LibraryRequest::entry>("entry"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<SaveRequest>) {
  static const RecordLayout layout =
      describe_record<SaveRequest>("SaveRequest", kLenient, required<&SaveRequest::suggested_name>("suggestedName"),
                                   required<&SaveRequest::content_base64>("contentBase64"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<SaveSvgRequest>) {
  // The content comes before the name here, the reverse of SaveRequest. Both are strings, so
  // values swapped by position would not fail on their kind.
  static const RecordLayout layout =
      describe_record<SaveSvgRequest>("SaveSvgRequest", kLenient, required<&SaveSvgRequest::content>("content"),
                                      required<&SaveSvgRequest::suggested_name>("suggestedName"));
  return layout;
}

}  // namespace brennholt::models
