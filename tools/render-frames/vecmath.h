// Small 3D vector helpers for the offline frame renderer.
#pragma once

#include <algorithm>
#include <cmath>

namespace rf {

struct V3 {
    double x = 0, y = 0, z = 0;
};

inline constexpr V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline constexpr V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline constexpr V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
inline constexpr V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline constexpr V3 operator*(double s, V3 a) { return a * s; }
inline constexpr double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr V3 cross(V3 a, V3 b)
{
    // For (1,0,0) and (0,1,0) this gives (0,0,1).
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
// A zero vector has length 0, so the factor is infinite and each component comes out NaN.
inline V3 normalize(V3 a) { return a * (1.0 / length(a)); }
inline V3 vmin(V3 a, V3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
inline V3 vmax(V3 a, V3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

inline constexpr double kPi = 3.14159265358979323846;
// deg(180) gives kPi, and deg(90) gives kPi / 2.
inline constexpr double deg(double degrees) { return degrees * kPi / 180.0; }

inline double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
inline double smoothstep(double e0, double e1, double x)
{
    // t is x's place between e0 and e1, kept in [0, 1]; halfway gives t = 0.5, and 0.25 * (3 - 1)
    // = 0.5.
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

} // namespace rf
