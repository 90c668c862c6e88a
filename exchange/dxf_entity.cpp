/*
 * Names an entity's type by visiting its geometry variant; a new alternative in DxfGeometry does
 * not compile until TypeName has an overload for it.
 */
#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {
namespace {

struct TypeName {
  const char* operator()(const DxfLine&) const { return "LINE"; }
  const char* operator()(const DxfCircle&) const { return "CIRCLE"; }
  const char* operator()(const DxfArc&) const { return "ARC"; }
  const char* operator()(const DxfEllipse&) const { return "ELLIPSE"; }
  const char* operator()(const DxfLwPolyline&) const { return "LWPOLYLINE"; }
  const char* operator()(const DxfPolyline&) const { return "POLYLINE"; }
  const char* operator()(const DxfSpline&) const { return "SPLINE"; }
  const char* operator()(const DxfInsert&) const { return "INSERT"; }
  // Points into the entity's own string, so the name is valid only while that record lives
  // unchanged; the other overloads return literals.
  const char* operator()(const DxfOtherEntity& other) const { return other.type_name.c_str(); }
};

}  // namespace

const char* dxf_type_name(const DxfEntityRecord& entity) { return std::visit(TypeName{}, entity.geometry); }

}  // namespace brennholt::exchange
