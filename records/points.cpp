/*
 * Builds the field layouts of the two point records, each once on the first call and then shared
 * by reference; they differ in strictness but both carry the name Point.
 */
#include "records/points.hpp"

#include "records/record_fields.hpp"

namespace brennholt::models {

const RecordLayout& record_layout(std::type_identity<FramePoint>) {
  static const RecordLayout layout = describe_record<FramePoint>(
      "Point", Strictness::lenient, required<&FramePoint::x>("x"), required<&FramePoint::y>("y"));
  return layout;
}

const RecordLayout& record_layout(std::type_identity<StrictPoint>) {
  static const RecordLayout layout = describe_record<StrictPoint>(
      "Point", Strictness::strict, required<&StrictPoint::x>("x"), required<&StrictPoint::y>("y"));
  return layout;
}

}  // namespace brennholt::models
