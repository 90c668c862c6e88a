#pragma once
// Angles are degrees in the documents and drawings and radians inside the engine; both
// factors are the single-precision values that every conversion uses.

namespace tivver {

inline constexpr float kRadiansPerDegree = 0.017453292f;
inline constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace tivver
