/*
 * Builds one Scene of solids for a given crank angle: buildMechanism adds the crankshaft throws,
 * the front pulley, the rear flywheel and, per cylinder, a piston and a connecting rod. Most parts
 * are Convex solids cut from slabs, half-spaces, cylinders and spheres, each given a hand-sized
 * bounding sphere; the rest are capped cylinders and one oriented box. Each throw sits at throwX
 * along the crank axis and points along radial(phi), and its crank pin, rod and piston use that
 * same phi. Touching solids overlap by about 0.01.
 */
#include "mechanism.h"

namespace rf {

namespace {

constexpr V3 kX{1, 0, 0};
constexpr V3 kY{0, 1, 0};
constexpr V3 kZ{0, 0, 1};

// Crankshaft
constexpr double kMainRadius = 0.55;
constexpr double kPinRadius = 0.46;
constexpr double kPinLength = 0.62;
constexpr double kWebThickness = 0.34;
constexpr double kWebHalfWidth = 0.62;
constexpr double kCounterweightRadius = 1.55;
constexpr double kCounterweightHalfAngle = deg(62);

// Piston: a slipper piston, so the pin, bosses and small end show below the ring belt.
constexpr double kPistonRadius = 1.1;
constexpr double kCompressionHeight = 1.05; // pin centre to crown
constexpr double kSkirtBelowPin = 0.85;
constexpr double kSkirtGap = 0.5; // skirts only on the thrust faces, |z| >= this

// Connecting rod
constexpr double kBigEndRadius = 0.74;
constexpr double kBigEndHalfWidth = 0.27;
constexpr double kSmallEndRadius = 0.34;
constexpr double kSmallEndHalfWidth = 0.2;

// Which way a throw points when it stands at angle phi (0 = up).
V3 radial(double phi) { return {0, std::cos(phi), std::sin(phi)}; }
// For a point at angle theta, dot(tangential(a), radial(theta)) is sin(theta - a); the wedge
// half-spaces below rely on this.
V3 tangential(double phi) { return {0, -std::sin(phi), std::cos(phi)}; }

double throwX(int cylinder)
{
    // With 4 cylinders and a 2.6 pitch the throws sit at x = -3.9, -1.3, 1.3 and 3.9, centred on
    // the origin.
    return (cylinder - (kDims.cylinders - 1) / 2.0) * kDims.cylinderPitch;
}

Convex axialDisc(double x0, double x1, double radius, Material m)
{
    return cappedCylinder({x0, 0, 0}, {x1, 0, 0}, radius, m);
}

void addWeb(Scene &scene, double xc, double phi)
{
    const double r = kDims.crankRadius;
    const double h = kWebThickness / 2;
    const V3 d = radial(phi), e = tangential(phi);
    const V3 axisPoint{xc, 0, 0};

    Convex arm(Material::Crank);
    // The arm is a box from 0.35 behind the axis to the pin centre along d and 0.62 either side
    // along e. The bound is its half-diagonal: with r = 1 the centre lies 0.325 along d, and the
    // half-length along d is 0.675.
    arm.slab(kX, xc - h, xc + h)
        .slab(d, -0.35, r)
        .slab(e, -kWebHalfWidth, kWebHalfWidth)
        .bound(axisPoint + d * ((r - 0.35) / 2),
               std::sqrt(h * h + 0.25 * (r + 0.35) * (r + 0.35) + kWebHalfWidth * kWebHalfWidth));
    scene.add(arm);

    const V3 pin = axisPoint + d * r;
    scene.add(cappedCylinder(pin - kX * h, pin + kX * h, kWebHalfWidth, Material::Crank));

    // Counterweight: a sector of a disc opposite the pin.
    const double s = std::sin(kCounterweightHalfAngle), c = std::cos(kCounterweightHalfAngle);
    Convex weight(Material::Crank);
    // halfSpace(n, c) keeps dot(n, p) <= c, so the normals d*s + e*c and d*s - e*c keep only
    // points within 62 degrees of -d, away from the pin. Neither normal has an X part, so planes
    // through the origin also pass through this web's axis point.
    weight.cylinder({0, 0, 0}, kX, kCounterweightRadius)
        .slab(kX, xc - h, xc + h)
        .halfSpace(d * s + e * c, 0)
        .halfSpace(d * s - e * c, 0)
        .bound(axisPoint, std::sqrt(kCounterweightRadius * kCounterweightRadius + h * h));
    scene.add(weight);
}

void addCrankshaft(Scene &scene, double crankAngle)
{
    const int n = kDims.cylinders;
    // 0.48: a web spans 0.17 either side of its centre, so its inner face lies at 0.31, the half
    // pin length.
    const double webOffset = kPinLength / 2 + kWebThickness / 2;
    for (int k = 0; k < n; ++k) {
        const double phi = crankAngle + deg(throwPhaseDegrees(k));
        const double x = throwX(k);
        const V3 pin = V3{x, 0, 0} + radial(phi) * kDims.crankRadius;
        scene.beginGroup();
        addWeb(scene, x - webOffset, phi);
        addWeb(scene, x + webOffset, phi);
        // The pin runs 0.01 past each web centre, so it ends inside the webs.
        scene.add(cappedCylinder(pin - kX * (webOffset + 0.01), pin + kX * (webOffset + 0.01), kPinRadius,
                                 Material::Pin));
        // A main journal joins this throw's rear web to the next throw's front web, reaching 0.01
        // into each. The end journals come from addPulley and addFlywheel.
        if (k + 1 < n) {
            scene.add(axialDisc(x + webOffset + kWebThickness / 2 - 0.01,
                                throwX(k + 1) - webOffset - kWebThickness / 2 + 0.01, kMainRadius,
                                Material::Pin));
        }
        scene.endGroup();
    }
}

// Front end: main journal, snout and a grooved pulley with a timing mark.
void addPulley(Scene &scene, double crankAngle)
{
    // front is the outer face of the first throw's front web: -3.9 - 0.31 - 0.34 = -4.55.
    const double front = throwX(0) - kPinLength / 2 - kWebThickness;
    const V3 d = radial(crankAngle), e = tangential(crankAngle);
    scene.beginGroup();
    scene.add(axialDisc(front - 0.7, front + 0.01, kMainRadius, Material::Pin));
    scene.add(axialDisc(front - 1.2, front - 0.69, 0.42, Material::Crank));
    scene.add(axialDisc(front - 1.35, front - 1.19, 0.62, Material::Crank));
    scene.add(axialDisc(front - 1.55, front - 1.34, 0.95, Material::Crank));
    scene.add(axialDisc(front - 1.73, front - 1.54, 0.75, Material::Crank));
    scene.add(axialDisc(front - 1.93, front - 1.72, 0.95, Material::Crank));
    scene.add(axialDisc(front - 2.05, front - 1.92, 0.3, Material::Pin));
    const double face = front - 1.93;
    Convex mark(Material::Mark);
    // The mark stands 0.05 proud of the outermost disc's front face. It points along
    // radial(crankAngle), the direction of throw 1, so it turns with the shaft.
    mark.slab(kX, face - 0.05, face + 0.01)
        .slab(d, 0.45, 0.91)
        .slab(e, -0.07, 0.07)
        .bound(V3{face, 0, 0} + d * 0.68, 0.4);
    scene.add(mark);
    scene.endGroup();
}

// Rear end: main journal, flange with bolts and a flywheel with a rim and a painted mark.
void addFlywheel(Scene &scene, double crankAngle)
{
    const double rear = throwX(kDims.cylinders - 1) + kPinLength / 2 + kWebThickness;
    // With rear = 4.55 the flange starts at 5.25 and the disc spans 5.45 to 5.75. The rim runs
    // from 5.15 to 5.85, overhanging the disc by 0.3 towards the engine.
    const double flangeFront = rear + 0.7, discFront = flangeFront + 0.2, discBack = discFront + 0.3;
    const double rimOuter = 2.25, rimInner = 1.92, rimFront = discFront - 0.3, rimBack = discBack + 0.1;
    const V3 d = radial(crankAngle), e = tangential(crankAngle);

    scene.beginGroup();
    scene.add(axialDisc(rear - 0.01, flangeFront + 0.01, kMainRadius, Material::Pin));
    scene.add(axialDisc(flangeFront, discFront + 0.01, 0.88, Material::Flywheel));
    for (int b = 0; b < 6; ++b) {
        // Six bolt heads at 60-degree steps on a 0.7 radius stand 0.09 out of the flange's
        // engine-side face and turn with the shaft.
        const V3 at = V3{0, 0, 0} + radial(crankAngle + deg(30 + 60 * b)) * 0.7;
        scene.add(cappedCylinder(at + kX * (flangeFront - 0.09), at + kX * (flangeFront + 0.01), 0.1, Material::Pin));
    }
    scene.add(axialDisc(discFront, discBack, rimOuter - 0.01, Material::Flywheel));

    // The rim is a ring, which is not convex: build it from chord-cut sectors.
    constexpr int segments = 24;
    // half is 7.5 degrees, so 24 wedges of 15 degrees close the ring.
    const double half = kPi / segments;
    for (int j = 0; j < segments; ++j) {
        const double a = crankAngle + 2 * half * j;
        const V3 mid = radial(a);
        Convex seg(Material::Flywheel);
        // slab(mid, rimInner, kInf) cuts the inside with a flat chord, so the inner surface is a
        // 24-sided polygon of inradius 1.92. The two half-spaces keep angles from a - half to a +
        // half.
        seg.cylinder({0, 0, 0}, kX, rimOuter)
            .slab(kX, rimFront, rimBack)
            .slab(mid, rimInner, kInf)
            .halfSpace(tangential(a + half), 0)
            .halfSpace(-tangential(a - half), 0);
        // Half-extents are 0.35 along X, 0.165 radially and about 0.294 across, giving a bound of
        // about 0.486 plus 0.02.
        const double hx = (rimBack - rimFront) / 2, hr = (rimOuter - rimInner) / 2,
                     ht = rimOuter * std::sin(half);
        seg.bound(V3{(rimFront + rimBack) / 2, 0, 0} + mid * ((rimOuter + rimInner) / 2),
                  std::sqrt(hx * hx + hr * hr + ht * ht) + 0.02);
        scene.add(seg);
    }

    // Painted stripe on the engine-side face, in line with throw 1.
    Convex mark(Material::Mark);
    mark.slab(kX, discFront - 0.03, discFront + 0.01)
        .slab(d, 0.95, rimInner + 0.01)
        .slab(e, -0.1, 0.1)
        .bound(V3{discFront, 0, 0} + d * ((0.95 + rimInner) / 2), 0.6);
    scene.add(mark);
    scene.endGroup();
}

void addPiston(Scene &scene, double x, double pinHeight)
{
    const double R = kPistonRadius;
    // The ring belt fills the 0.53 between 0.22 and 0.75 below the crown.
    const double top = pinHeight + kCompressionHeight;
    const double beltBottom = top - 0.75;
    const V3 axis{x, 0, 0};
    auto band = [&](double y0, double y1, double radius, Material m = Material::Piston) {
        scene.add(cappedCylinder({x, y0, 0}, {x, y1, 0}, radius, m));
    };

    scene.beginGroup();
    // Slightly domed crown.
    const double crownRise = 0.05, domeRadius = 6.0;
    Convex crown(Material::Piston);
    // The radius-6 sphere touches top + 0.05 on the axis and drops to about top - 0.052 at radius
    // 1.1, so the crown rises about 0.1 from edge to centre.
    crown.cylinder(axis, kY, R)
        .slab(kY, top - 0.22, top + crownRise)
        .sphere({x, top + crownRise - domeRadius, 0}, domeRadius)
        .bound({x, top - 0.1, 0}, std::sqrt(R * R + 0.16 * 0.16));
    scene.add(crown);
    // Ring belt: lands and grooves.
    band(top - 0.30, top - 0.219, R - 0.05);
    band(top - 0.38, top - 0.299, R);
    band(top - 0.46, top - 0.379, R - 0.05);
    band(top - 0.56, top - 0.459, R);
    band(top - 0.66, top - 0.559, R - 0.06);
    band(beltBottom, top - 0.659, R);

    // Skirts on the two thrust faces only.
    const double skirtBottom = pinHeight - kSkirtBelowPin;
    for (int side = -1; side <= 1; side += 2) {
        Convex skirt(Material::Piston);
        // The cut to |z| >= 0.5 leaves the sides towards ±X open, where the pin bosses sit.
        skirt.cylinder(axis, kY, R).slab(kY, skirtBottom, beltBottom + 0.001);
        if (side > 0)
            skirt.slab(kZ, kSkirtGap, kInf);
        else
            skirt.slab(kZ, -kInf, -kSkirtGap);
        const double hy = (beltBottom - skirtBottom) / 2;
        skirt.bound({x, (beltBottom + skirtBottom) / 2, side * (R + kSkirtGap) / 2},
                    std::sqrt(R * R + hy * hy + 0.09) + 0.01);
        scene.add(skirt);
    }
    // Pin bosses and the piston pin.
    const V3 pin{x, pinHeight, 0};
    // The bosses leave the middle 0.68 of the pin bare, room for the 0.4-wide small end.
    for (int side = -1; side <= 1; side += 2) {
        scene.add(cappedCylinder(pin + kX * (side * 0.34), pin + kX * (side * 0.97), 0.34, Material::Piston));
    }
    scene.add(cappedCylinder(pin - kX * 0.95, pin + kX * 0.95, 0.19, Material::Pin));
    scene.endGroup();
}

void addRod(Scene &scene, V3 crankPin, V3 pistonPin)
{
    // buildMechanism takes both pins from the same phi and kDims, so L works out to the rod
    // length, 3.6.
    const double L = length(pistonPin - crankPin);
    const V3 u = (pistonPin - crankPin) * (1.0 / L);
    // u lies in the Y-Z plane, so w = X × u is a unit vector across the rod in that plane.
    const V3 w = cross(kX, u);
    const double x = crankPin.x;

    scene.beginGroup();
    // Big end with its bolted cap.
    scene.add(cappedCylinder(crankPin - kX * kBigEndHalfWidth, crankPin + kX * kBigEndHalfWidth, kBigEndRadius,
                             Material::Rod));
    scene.add(orientedBox(crankPin + u * 0.05, kX, u, w, kBigEndHalfWidth, 0.4, 0.88, Material::Rod));
    for (int side = -1; side <= 1; side += 2) {
        const V3 at = crankPin + w * (side * 0.72);
        scene.add(cappedCylinder(at - u * 0.62, at + u * 0.58, 0.12, Material::Pin));
    }

    // Tapered I-beam shank: a thin web between two flanges.
    const double s0 = 0.55, s1 = L - 0.25;   // along the rod, from the crank pin
    const double wide = 0.30, narrow = 0.18; // half widths at the crank pin and piston pin
    // k is the taper per unit length, 0.12 / 3.6. The half-width falls from 0.30 at the crank pin
    // to 0.18 at the piston pin.
    const double k = (wide - narrow) / L;
    const double flange = 0.09;
    auto shankPiece = [&](double halfThickness, int side /* 0 = whole width */) {
        Convex c(Material::Rod);
        c.slab(kX, x - halfThickness, x + halfThickness).slab(u, dot(u, crankPin) + s0, dot(u, crankPin) + s1);
        for (int sgn = -1; sgn <= 1; sgn += 2) {
            // dot(sgn*w + k*u, p - crankPin) <= wide
            const V3 m = w * sgn + u * k;
            // Dividing by len = sqrt(1 + k^2) turns the inequality into a plane with a unit
            // normal. hi is that plane's offset from the origin.
            const double len = length(m);
            const V3 n = m * (1.0 / len);
            const double hi = (wide + dot(m, crankPin)) / len;
            if (side == 0)
                c.halfSpace(n, hi);
            else if (side == sgn)
                c.slab(n, hi - flange / len, hi);
        }
        const double hs = (s1 - s0) / 2;
        c.bound(crankPin + u * ((s0 + s1) / 2), std::sqrt(hs * hs + wide * wide + halfThickness * halfThickness));
        scene.add(c);
    };
    shankPiece(0.08, 0);
    shankPiece(0.16, -1);
    shankPiece(0.16, 1);

    scene.add(cappedCylinder(pistonPin - kX * kSmallEndHalfWidth, pistonPin + kX * kSmallEndHalfWidth,
                             kSmallEndRadius, Material::Rod));
    scene.endGroup();
}

} // namespace

double pistonPinHeight(double phi, const MechanismDims &dims)
{
    // The pin's sideways offset r sin(phi) leaves sqrt(L^2 - r^2 sin^2) of rod height. With r = 1
    // and L = 3.6 this gives 4.6 at phi = 0, about 3.458 at 90 degrees and 2.6 at 180. The root
    // needs L >= r.
    const double r = dims.crankRadius, L = dims.rodLength;
    const double s = std::sin(phi);
    return r * std::cos(phi) + std::sqrt(L * L - r * r * s * s);
}

// Indices 0 and cylinders - 1 give 0, and every other index gives 180.
double throwPhaseDegrees(int cylinder)
{
    // Flat-plane four: outer throws together, inner throws opposite.
    return (cylinder == 0 || cylinder == kDims.cylinders - 1) ? 0.0 : 180.0;
}

Scene buildMechanism(double crankAngle)
{
    Scene scene;
    addCrankshaft(scene, crankAngle);
    addPulley(scene, crankAngle);
    addFlywheel(scene, crankAngle);
    for (int k = 0; k < kDims.cylinders; ++k) {
        const double phi = crankAngle + deg(throwPhaseDegrees(k));
        const double x = throwX(k);
        const V3 crankPin = V3{x, 0, 0} + radial(phi) * kDims.crankRadius;
        // Piston pins stay on z = 0 and only crank pins leave that line, so each rod tilts in the
        // Y-Z plane.
        const V3 pistonPin{x, pistonPinHeight(phi), 0};
        addPiston(scene, x, pistonPin.y);
        addRod(scene, crankPin, pistonPin);
    }
    return scene;
}

} // namespace rf
