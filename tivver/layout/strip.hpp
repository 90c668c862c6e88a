#pragma once
// The strip: a container of fixed height and variable width, with the collision engine's
// settings and the modification applied to its outline.

#include <expected>
#include <string>

#include "tivver/collision_detection/cde_config.hpp"
#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/layout/container.hpp"

namespace tivver::layout {

class Strip {
 public:
  // Errors "strip height must be positive" and "strip width must be positive" (checked in
  // this order; NaN is not positive).
  static std::expected<Strip, std::string> try_new(const CDEConfig& cde_config, float height,
                                                   float width,
                                                   const geometry::ShapeModifyConfig& modify);

  const CDEConfig& cde_config() const { return cde_config_; }
  float height() const { return height_; }
  float width() const { return width_; }
  const geometry::ShapeModifyConfig& shape_modify_config() const { return shape_modify_config_; }

  // A width that is not positive is a broken invariant: fatal "strip width must be positive".
  void set_width(float width);

  // Field by field, floats exactly, modification settings present or absent with their values.
  friend bool operator==(const Strip& a, const Strip& b);

 private:
  Strip() = default;

  CDEConfig cde_config_;
  float height_ = 0;
  float width_ = 0;
  geometry::ShapeModifyConfig shape_modify_config_;
};

// The container of the rectangle [0, width] x [0, height], its outline shrunk by the strip's
// modification. Its id is the bit pattern of the width, so a layout snapshot taken at one
// width can be restored only at that width. Fatal when the rectangle or its modification
// fails.
Container strip_container(const Strip& strip);
// The same container, or the text of the step that failed.
std::expected<Container, std::string> try_strip_container(const Strip& strip);

}  // namespace tivver::layout
