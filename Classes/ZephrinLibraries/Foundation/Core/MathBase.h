#pragma once

// Shared tolerances of the maths value types. Stored data and later code depend on these values
// exactly, so change none of them.

namespace zcore {

// Below this length a vector is treated as zero and left alone by normalisation.
inline constexpr float kMathNormalizeFloor = 2e-37f;
// Added to the magnitude of a cross product so atan2 never sees (0, 0).
inline constexpr float kMathAngleBias = 1e-37f;
// Single-precision machine epsilon, 2^-23.
inline constexpr float kMathFloatEpsilon = 1.1920928955078125e-7f;
// Determinant and scale floor of matrix inversion and decomposition.
inline constexpr float kMathMatrixFloor = 2e-37f;
// Small threshold of rotation axes, billboards, decomposition trace, field of view and quaternions.
inline constexpr float kMathSmall = 1e-6f;

inline constexpr float kMathPi = 3.14159265358979323846f;
inline constexpr float kMathPiOver2 = 1.57079632679489661923f;

inline constexpr float degreesToRadians(float degrees) { return degrees * 0.017453292519943295f; }
inline constexpr float radiansToDegrees(float radians) { return radians * 57.29577951308232f; }

} // namespace zcore
