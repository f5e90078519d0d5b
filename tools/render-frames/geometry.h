// Analytic ray-traced geometry: every solid is a convex intersection of
// slabs, half-spaces, an infinite cylinder and a sphere. That one shape type
// covers the whole mechanism (capped cylinders, boxes, tapered beams, dish
// tops, counterweight sectors) and gives exact ray intervals, so a scene is
// just a union of them, grouped under bounding boxes.
#pragma once

#include "vecmath.h"

#include <array>
#include <limits>
#include <vector>

namespace rf {

inline constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Material : int { Piston, Rod, Crank, Pin, Flywheel, Mark };

// lo <= dot(n, p) <= hi, n of unit length; either bound may be infinite.
struct Slab {
    V3 n;
    double lo = -kInf;
    double hi = kInf;
};

struct Ray {
    V3 o;
    V3 d;
};

struct Hit {
    double t = kInf;
    V3 n;
    Material material = Material::Crank;
};

class Convex {
public:
    explicit Convex(Material m) : m_material(m) { }

    Convex &slab(V3 n, double lo, double hi);
    Convex &halfSpace(V3 n, double hi) { return slab(n, -kInf, hi); } // dot(n, p) <= hi
    Convex &cylinder(V3 point, V3 axis, double radius);               // infinite, axis of unit length
    Convex &sphere(V3 center, double radius);
    // A sphere enclosing the solid; used to skip it cheaply.
    Convex &bound(V3 center, double radius);

    // Entry distance and outward normal of the first crossing in (tMin, tMax).
    bool intersect(const Ray &ray, double tMin, double tMax, double &t, V3 &n) const;
    // A lower bound of the distance from p to the solid (negative inside).
    double distance(V3 p) const;

    Material material() const { return m_material; }
    V3 boundCenter() const { return m_boundCenter; }
    double boundRadius() const { return m_boundRadius; }

private:
    std::array<Slab, 5> m_slabs{};
    int m_slabCount = 0;
    bool m_hasCylinder = false;
    V3 m_cylPoint, m_cylAxis;
    double m_cylRadius = 0;
    bool m_hasSphere = false;
    V3 m_sphCenter;
    double m_sphRadius = 0;
    V3 m_boundCenter;
    double m_boundRadius = kInf;
    Material m_material;
};

// Common solids built from Convex.
Convex cappedCylinder(V3 a, V3 b, double radius, Material m);
// Box spanned by the orthonormal axes u, v, w around center with half sizes hu, hv, hw.
Convex orientedBox(V3 center, V3 u, V3 v, V3 w, double hu, double hv, double hw, Material m);

class Scene {
public:
    void beginGroup();
    void add(const Convex &c);
    void endGroup();

    bool intersect(const Ray &ray, double tMax, Hit &hit) const;
    bool occluded(const Ray &ray, double tMax) const;
    // Distance to the nearest solid, but never more than cap.
    double distance(V3 p, double cap) const;

    V3 boundsLo() const { return m_lo; }
    V3 boundsHi() const { return m_hi; }

private:
    struct Group {
        V3 lo, hi;
        int begin = 0, end = 0;
    };
    std::vector<Convex> m_solids;
    std::vector<Group> m_groups;
    V3 m_lo{kInf, kInf, kInf}, m_hi{-kInf, -kInf, -kInf};
    bool m_open = false;
};

} // namespace rf
