// The engine mechanism: an inline four with a flat (0-180-180-0) crankshaft,
// counterweighted webs, connecting rods and slipper pistons, plus a front
// pulley and a rear flywheel that both carry a timing mark. Half a turn apart
// the outer and inner pistons trade places, and the marks turn only once per
// turn, so no two crank positions of a turn look the same.
//
// World axes: the crankshaft turns about X, Y points up along the cylinder
// bores, the crank axis passes through the origin.
#pragma once

#include "geometry.h"

namespace rf {

struct MechanismDims {
    double crankRadius = 1.0;   // half the stroke
    double rodLength = 3.6;     // crank pin centre to piston pin centre
    double cylinderPitch = 2.6; // distance between bore centres along X
    int cylinders = 4;
};

inline constexpr MechanismDims kDims{};

// Height of a piston pin above the crank axis when its throw stands at angle
// phi from top dead centre (slider-crank).
double pistonPinHeight(double phi, const MechanismDims &dims = kDims);

// Crank angle of each throw, relative to throw 1, in degrees.
double throwPhaseDegrees(int cylinder);

// All solids of the mechanism with the crankshaft turned by crankAngle
// radians from throw 1 at top dead centre.
Scene buildMechanism(double crankAngle);

} // namespace rf
