/*
 * Answers ray-hit, shadow and distance queries for scenes made of convex solids. A Convex is the
 * intersection of up to five slabs, an optional infinite cylinder and an optional sphere.
 * intersect narrows the ray's parameter interval against each of these in turn and remembers which
 * surface set the entry point, so it can give the matching normal. A Scene gathers solids into
 * groups between beginGroup and endGroup, and each group's box grows from its solids' bounding
 * spheres. The queries skip the scene, any group or any solid whose box or sphere cannot hold a
 * result better than the current best.
 */
#include "geometry.h"

#include <cstdio>
#include <cstdlib>

namespace rf {

namespace {

// Values of enter that mark the curved surfaces; values of 0 and above are slab indices, and -1
// means nothing has set the entry yet.
constexpr int kEnterCylinder = -2;
constexpr int kEnterSphere = -3;

// Entry and exit distances of a ray through an axis-aligned box.
bool boxInterval(V3 lo, V3 hi, const Ray &ray, V3 invD, double &t0, double &t1)
{
    // The distances to the two planes on each axis; min and max put them in entry and exit order.
    // The interval is the latest entry to the earliest exit. For a box [0,1] on x and a ray
    // starting at x = -2 going +x, the x pair is 2 and 3.
    const double ax = (lo.x - ray.o.x) * invD.x, bx = (hi.x - ray.o.x) * invD.x;
    const double ay = (lo.y - ray.o.y) * invD.y, by = (hi.y - ray.o.y) * invD.y;
    const double az = (lo.z - ray.o.z) * invD.z, bz = (hi.z - ray.o.z) * invD.z;
    t0 = std::max({std::min(ax, bx), std::min(ay, by), std::min(az, bz)});
    t1 = std::min({std::max(ax, bx), std::max(ay, by), std::max(az, bz)});
    return t0 <= t1;
}

double boxDistance(V3 lo, V3 hi, V3 p)
{
    // The overshoot beyond the box on each axis, clipped at zero. For the box [0,1]^3 and p = (2,
    // 0.5, -1), d = (1, 0, 1), so the distance is sqrt(2); it is 0 inside the box.
    const V3 d = vmax(vmax(lo - p, p - hi), V3{0, 0, 0});
    return length(d);
}

V3 inverse(V3 d)
{
    // A zero component gives an infinite slope, which the box test handles;
    // only -0.0 vs 0.0 matters and both give a consistent infinity.
    return {1.0 / d.x, 1.0 / d.y, 1.0 / d.z};
}

} // namespace

Convex &Convex::slab(V3 n, double lo, double hi)
{
    // The fixed array holds m_slabs.size() slabs; adding one more aborts the program.
    if (m_slabCount == static_cast<int>(m_slabs.size())) {
        std::fprintf(stderr, "render-frames: too many slabs in one solid\n");
        std::abort();
    }
    m_slabs[static_cast<size_t>(m_slabCount++)] = Slab{n, lo, hi};
    return *this;
}

Convex &Convex::cylinder(V3 point, V3 axis, double radius)
{
    m_hasCylinder = true;
    m_cylPoint = point;
    m_cylAxis = axis;
    m_cylRadius = radius;
    return *this;
}

Convex &Convex::sphere(V3 center, double radius)
{
    m_hasSphere = true;
    m_sphCenter = center;
    m_sphRadius = radius;
    return *this;
}

Convex &Convex::bound(V3 center, double radius)
{
    // The radius starts out infinite, and Scene::add rejects a solid whose bound was never set.
    m_boundCenter = center;
    m_boundRadius = radius;
    return *this;
}

bool Convex::intersect(const Ray &ray, double tMin, double tMax, double &tOut, V3 &nOut) const
{
    {
        // This quadratic, like the sphere test below, takes dot(d, d) as 1, so ray.d must be of
        // unit length.
        const V3 oc = ray.o - m_boundCenter;
        const double b = dot(oc, ray.d);
        const double c = dot(oc, oc) - m_boundRadius * m_boundRadius;
        // The origin is outside the sphere and the ray points away from it.
        if (c > 0 && b > 0)
            return false;
        if (b * b - c < 0)
            return false;
    }

    // The interval starts unbounded, and each slab and curved surface narrows it.
    double t0 = -kInf, t1 = kInf;
    int enter = -1;
    V3 enterNormal;
    for (int i = 0; i < m_slabCount; ++i) {
        const Slab &s = m_slabs[static_cast<size_t>(i)];
        const double dn = dot(s.n, ray.d);
        const double on = dot(s.n, ray.o);
        // A ray parallel to the slab's planes is either inside the slab everywhere or nowhere.
        if (std::abs(dn) < 1e-12) {
            if (on < s.lo || on > s.hi)
                return false;
            continue;
        }
        // Entry and exit go to the lo and hi planes; the normal is the outward one of the plane
        // entered. For n = (0,0,1), lo = 0, hi = 1 and a ray from z = -2 going +z, a = 2, b = 3
        // and the normal is (0,0,-1). When dn < 0 the two are swapped and the ray enters through
        // hi, whose outward normal is n.
        double a = (s.lo - on) / dn, b = (s.hi - on) / dn;
        V3 n = -s.n;
        if (dn < 0) {
            std::swap(a, b);
            n = s.n;
        }
        if (a > t0) {
            t0 = a;
            enter = i;
            enterNormal = n;
        }
        t1 = std::min(t1, b);
        // Stops early once the interval is empty or lies wholly at or before tMin.
        if (t0 > t1 || t1 <= tMin)
            return false;
    }
    if (m_hasCylinder) {
        const V3 oc = ray.o - m_cylPoint;
        // Removing the components along the axis turns this into a circle in the plane across it:
        // A = |dp|^2, B is half the linear term, and the roots are (-B +- sqrt(B^2 - AC)) / A.
        const V3 dp = ray.d - m_cylAxis * dot(ray.d, m_cylAxis);
        const V3 op = oc - m_cylAxis * dot(oc, m_cylAxis);
        const double A = dot(dp, dp), B = dot(op, dp), C = dot(op, op) - m_cylRadius * m_cylRadius;
        // A ray parallel to the axis is inside the cylinder all along (C <= 0) or never.
        if (A < 1e-14) {
            if (C > 0)
                return false;
        } else {
            const double disc = B * B - A * C;
            if (disc < 0)
                return false;
            const double s = std::sqrt(disc);
            const double a = (-B - s) / A, b = (-B + s) / A;
            if (a > t0) {
                t0 = a;
                enter = kEnterCylinder;
            }
            t1 = std::min(t1, b);
        }
    }
    if (m_hasSphere) {
        const V3 oc = ray.o - m_sphCenter;
        const double B = dot(oc, ray.d), C = dot(oc, oc) - m_sphRadius * m_sphRadius;
        const double disc = B * B - C;
        if (disc < 0)
            return false;
        const double s = std::sqrt(disc);
        if (-B - s > t0) {
            t0 = -B - s;
            enter = kEnterSphere;
        }
        t1 = std::min(t1, -B + s);
    }
    // A ray that starts inside the solid does not count: secondary rays start
    // on visible surfaces, which lie outside every other solid.
    if (t0 > t1 || t0 <= tMin || t0 >= tMax)
        return false;

    tOut = t0;
    const V3 p = ray.o + ray.d * t0;
    // The normal belongs to whichever surface set t0; on the cylinder it is the radial part of the
    // offset from the axis.
    if (enter == kEnterCylinder) {
        const V3 q = p - m_cylPoint;
        nOut = normalize(q - m_cylAxis * dot(q, m_cylAxis));
    } else if (enter == kEnterSphere) {
        nOut = normalize(p - m_sphCenter);
    } else {
        nOut = enterNormal;
    }
    return true;
}

double Convex::distance(V3 p) const
{
    // Takes the largest signed distance over all constraints. For example, a slab with lo = 0 and
    // hi = 1 and a point at 3 along n gives 2. The result is at most the true distance, and
    // negative inside.
    double d = -kInf;
    for (int i = 0; i < m_slabCount; ++i) {
        const Slab &s = m_slabs[static_cast<size_t>(i)];
        const double on = dot(s.n, p);
        d = std::max({d, s.lo - on, on - s.hi});
    }
    if (m_hasCylinder) {
        const V3 q = p - m_cylPoint;
        d = std::max(d, length(q - m_cylAxis * dot(q, m_cylAxis)) - m_cylRadius);
    }
    if (m_hasSphere)
        d = std::max(d, length(p - m_sphCenter) - m_sphRadius);
    return d;
}

Convex cappedCylinder(V3 a, V3 b, double radius, Material m)
{
    // The slab clips the infinite cylinder at the planes through a and b. The bound radius is the
    // hypotenuse of half the length and the radius: a length of 6 with radius 4 gives 5.
    const V3 axis = normalize(b - a);
    const double half = 0.5 * length(b - a);
    Convex c(m);
    c.cylinder(a, axis, radius)
        .slab(axis, dot(axis, a), dot(axis, b))
        .bound((a + b) * 0.5, std::sqrt(half * half + radius * radius));
    return c;
}

Convex orientedBox(V3 center, V3 u, V3 v, V3 w, double hu, double hv, double hw, Material m)
{
    Convex c(m);
    // Each axis gets a slab of width twice its half size around the centre's projection, and the
    // bound radius is the half diagonal.
    c.slab(u, dot(u, center) - hu, dot(u, center) + hu)
        .slab(v, dot(v, center) - hv, dot(v, center) + hv)
        .slab(w, dot(w, center) - hw, dot(w, center) + hw)
        .bound(center, std::sqrt(hu * hu + hv * hv + hw * hw));
    return c;
}

void Scene::beginGroup()
{
    // The box starts inverted (lo at +inf, hi at -inf) so the first vmin and vmax take the solid's
    // own extent; begin and end both start at the current solid count.
    m_groups.push_back(Group{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf},
                             static_cast<int>(m_solids.size()), static_cast<int>(m_solids.size())});
    m_open = true;
}

void Scene::add(const Convex &c)
{
    if (!m_open || !std::isfinite(c.boundRadius())) {
        std::fprintf(stderr, "render-frames: solid added outside a group or without bounds\n");
        std::abort();
    }
    m_solids.push_back(c);
    Group &g = m_groups.back();
    // The cube around the bounding sphere is what the group box grows by.
    const V3 r{c.boundRadius(), c.boundRadius(), c.boundRadius()};
    g.lo = vmin(g.lo, c.boundCenter() - r);
    g.hi = vmax(g.hi, c.boundCenter() + r);
    // Solids are appended and only the last group grows, so each group covers a contiguous run of
    // m_solids.
    g.end = static_cast<int>(m_solids.size());
}

void Scene::endGroup()
{
    m_open = false;
    const Group &g = m_groups.back();
    // The scene box grows only here, so it covers groups that have been ended.
    m_lo = vmin(m_lo, g.lo);
    m_hi = vmax(m_hi, g.hi);
}

bool Scene::intersect(const Ray &ray, double tMax, Hit &hit) const
{
    const V3 invD = inverse(ray.d);
    double t0 = 0, t1 = 0;
    // Nothing is hit if the ray misses the scene box or the box lies wholly behind the origin.
    if (!boxInterval(m_lo, m_hi, ray, invD, t0, t1) || t1 < 0)
        return false;
    // Hits closer than 1e-6 are ignored, so a ray that starts on a surface does not hit it again.
    constexpr double tMin = 1e-6;
    bool found = false;
    double best = tMax;
    for (const Group &g : m_groups) {
        // best shrinks as hits are found, so later groups whose boxes begin beyond it are skipped.
        if (!boxInterval(g.lo, g.hi, ray, invD, t0, t1) || t1 < tMin || t0 > best)
            continue;
        for (int i = g.begin; i < g.end; ++i) {
            double t = 0;
            V3 n;
            const Convex &c = m_solids[static_cast<size_t>(i)];
            // Passing best as tMax makes later solids count only if they are strictly nearer; on a
            // tie the earlier solid stays.
            if (c.intersect(ray, tMin, best, t, n)) {
                best = t;
                hit.t = t;
                hit.n = n;
                hit.material = c.material();
                found = true;
            }
        }
    }
    return found;
}

bool Scene::occluded(const Ray &ray, double tMax) const
{
    const V3 invD = inverse(ray.d);
    double t0 = 0, t1 = 0;
    if (!boxInterval(m_lo, m_hi, ray, invD, t0, t1) || t1 < 0)
        return false;
    constexpr double tMin = 1e-6;
    for (const Group &g : m_groups) {
        if (!boxInterval(g.lo, g.hi, ray, invD, t0, t1) || t1 < tMin || t0 > tMax)
            continue;
        for (int i = g.begin; i < g.end; ++i) {
            double t = 0;
            V3 n;
            // Any hit in range is enough, so this returns at the first one rather than looking for
            // the nearest.
            if (m_solids[static_cast<size_t>(i)].intersect(ray, tMin, tMax, t, n))
                return true;
        }
    }
    return false;
}

double Scene::distance(V3 p, double cap) const
{
    double best = cap;
    for (const Group &g : m_groups) {
        // The distance to a group's box is no more than the distance to any solid inside it, and
        // likewise for a solid's bounding sphere, so neither can beat best once it reaches it.
        if (boxDistance(g.lo, g.hi, p) >= best)
            continue;
        for (int i = g.begin; i < g.end; ++i) {
            const Convex &c = m_solids[static_cast<size_t>(i)];
            if (length(p - c.boundCenter()) - c.boundRadius() >= best)
                continue;
            best = std::min(best, c.distance(p));
        }
    }
    // This is cap when no solid comes nearer.
    return best;
}

} // namespace rf
