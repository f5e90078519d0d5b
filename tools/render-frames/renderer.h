// Camera rig, shading and the parallel render loop.
#pragma once

#include "geometry.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace rf {

// Picture layout: two 512 x 768 views side by side. The viewer window shows
// only the top-left 1018 x 736 pixels, so each view keeps the mechanism inside
// its first 506 columns and the picture's first 736 rows.
struct Layout {
    static constexpr int width = 1024;
    static constexpr int height = 768;
    static constexpr int viewWidth = 512;
    static constexpr int usableViewWidth = 506;
    static constexpr int usableHeight = 736;
    static constexpr int margin = 14; // black border kept around the mechanism
};

struct Camera {
    V3 position, forward, right, up;
    double focal = 1;      // pixels per unit of image-plane offset
    double cx = 0, cy = 0; // pixel position of the optical axis within the view

    Ray ray(double px, double py) const;
};

struct StereoRig {
    Camera views[2]; // left eye in the left half, right eye in the right half
    V3 keyLight, fillLight, rimLight; // directions towards the lights
};

// Orbits a camera pair around the mechanism and scales and centres the views
// so that every scene fits inside the usable part of its half.
StereoRig fitStereoRig(const std::vector<Scene> &scenes);

// Renders one picture row (Layout::width RGB pixels) of a scene.
void renderRow(const Scene &scene, const StereoRig &rig, int row, uint8_t *rgb);

// Calls job(i) for i in [0, count) on all cores. Results must only depend on
// i, so the output never depends on thread scheduling.
void parallelFor(int count, const std::function<void(int)> &job);

} // namespace rf
