#include "renderer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace rf {

namespace {

constexpr V3 kUp{0, 1, 0};

// Orbit of the camera pair: a three-quarter view from the front (pulley) end,
// looking down on the crowns, so the row of cylinders recedes up and to the
// right and fits the tall half-picture.
constexpr V3 kTarget{0.2, 1.7, 0};
constexpr double kDistance = 30.0;
constexpr double kYaw = deg(55);
constexpr double kPitch = deg(35);
constexpr double kStereoHalfAngle = deg(2.5); // 5 degrees between the eyes

constexpr int kSubsamples = 3; // per axis and pixel
constexpr double kKeyLightRadius = 0.035; // radians; gives soft shadow edges

struct MaterialLook {
    double albedo, specular, shininess, reflect;
};

MaterialLook look(Material m)
{
    switch (m) {
    case Material::Piston: return {0.66, 0.35, 30, 0.16};  // satin aluminium, the brightest part
    case Material::Rod: return {0.32, 0.90, 80, 0.60};     // forged steel
    case Material::Crank: return {0.36, 0.80, 50, 0.55};
    case Material::Pin: return {0.25, 1.20, 200, 0.90};    // ground journals and pins
    case Material::Flywheel: return {0.24, 0.50, 25, 0.35}; // cast iron
    case Material::Mark: return {0.95, 0.10, 10, 0.02};    // paint
    }
    return {0.5, 0.5, 30, 0.3};
}

Camera orbitCamera(double yaw)
{
    const V3 back{-std::sin(yaw) * std::cos(kPitch), std::sin(kPitch), std::cos(yaw) * std::cos(kPitch)};
    Camera c;
    c.position = kTarget + back * kDistance;
    c.forward = -back;
    c.right = normalize(cross(c.forward, kUp));
    c.up = cross(c.right, c.forward);
    return c;
}

// Studio surroundings seen in reflections: a softbox overhead, a bright
// band low on the key side, a hot spot at the key light and a dark floor.
// The structure is what makes round steel parts read as metal.
double environment(V3 r, V3 key)
{
    const double sideLen = std::hypot(key.x, key.z);
    const double side = (r.x * key.x + r.z * key.z) / (sideLen > 0 ? sideLen : 1);
    const double band = (r.y - 0.12) / 0.13;
    return 0.03 + 0.06 * std::max(0.0, r.y) + 1.2 * smoothstep(0.45, 0.7, r.y) +
           0.55 * std::exp(-band * band) * (0.5 + 0.5 * side) + 1.5 * std::pow(std::max(0.0, dot(r, key)), 60);
}

double ambientOcclusion(const Scene &scene, V3 p, V3 n)
{
    double occlusion = 0, weight = 1;
    for (int i = 0; i < 5; ++i) {
        const double h = 0.04 + 0.11 * i;
        occlusion += (h - scene.distance(p + n * h, h)) * weight;
        weight *= 0.65;
    }
    return clamp01(1.0 - 1.9 * occlusion);
}

// Light leaving the surface towards the eye, before tone mapping.
double shade(const Scene &scene, const StereoRig &rig, const Ray &ray, const Hit &hit, V3 keyDir)
{
    const MaterialLook m = look(hit.material);
    const V3 p = ray.o + ray.d * hit.t;
    const V3 n = hit.n;
    const V3 v = -ray.d;
    const V3 origin = p + n * 1e-5;
    const double ao = ambientOcclusion(scene, origin, n);

    double diffuse = 0.05 * ao; // ambient
    double specular = 0;
    auto light = [&](V3 l, double intensity, double visibility) {
        const double nl = dot(n, l);
        if (nl <= 0)
            return;
        diffuse += intensity * nl * visibility;
        const V3 h = normalize(l + v);
        specular += intensity * visibility * std::pow(std::max(0.0, dot(n, h)), m.shininess) * (m.shininess + 8) / 48;
    };

    const bool keyBlocked = dot(n, keyDir) > 0 && scene.occluded(Ray{origin, keyDir}, kInf);
    // Some occlusion on the key light too, so creases stay dark where the shadow ray sees past them.
    light(keyDir, 1.6, keyBlocked ? 0.0 : 0.55 + 0.45 * ao);
    light(rig.fillLight, 0.25, ao);
    light(rig.rimLight, 0.6, ao);

    const V3 r = ray.d - n * (2 * dot(ray.d, n));
    const double fresnel = 0.7 + 0.3 * std::pow(1.0 - clamp01(dot(n, v)), 5);
    const double reflected = m.reflect * fresnel * environment(r, rig.keyLight) * (0.25 + 0.75 * ao);
    // Mild depth cue: the far end of the engine a little dimmer than the near end.
    const double depthCue = 1.0 - 0.3 * smoothstep(kDistance - 6, kDistance + 6, hit.t);
    return depthCue * (m.albedo * diffuse + m.specular * specular + reflected);
}

// Soft shoulder instead of clipping the highlights.
double toneMap(double linear) { return 1.0 - std::exp(-1.25 * linear); }

uint8_t toDisplay(double mapped)
{
    return static_cast<uint8_t>(std::lround(255.0 * std::pow(clamp01(mapped), 1.0 / 2.2)));
}

} // namespace

Ray Camera::ray(double px, double py) const
{
    const double sx = (px - cx) / focal, sy = (cy - py) / focal;
    return Ray{position, normalize(forward + right * sx + up * sy)};
}

StereoRig fitStereoRig(const std::vector<Scene> &scenes)
{
    StereoRig rig;
    rig.views[0] = orbitCamera(kYaw + kStereoHalfAngle); // turning the orbit this way moves the eye left
    rig.views[1] = orbitCamera(kYaw - kStereoHalfAngle);

    const Camera base = orbitCamera(kYaw);
    const V3 back = -base.forward;
    auto towards = [&](double right, double up, double toward) {
        return normalize(base.right * right + kUp * up + back * toward);
    };
    rig.keyLight = towards(-0.25, 1.0, 0.55);
    rig.fillLight = towards(0.9, 0.1, 0.3);
    rig.rimLight = towards(0.4, 0.5, -1.0);

    // Find the image-plane extent of every scene in both views on a fine grid
    // with a unit focal length, then scale it into the usable area.
    constexpr int grid = 600;
    constexpr double span = 0.6; // the grid covers [-span, span] on both axes
    constexpr double step = 2 * span / grid;
    struct Extent {
        double x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf;
    };
    std::vector<Extent> extents(scenes.size() * 2);
    parallelFor(static_cast<int>(extents.size()), [&](int job) {
        const Scene &scene = scenes[static_cast<size_t>(job / 2)];
        Camera probe = rig.views[job % 2];
        Extent &e = extents[static_cast<size_t>(job)];
        for (int j = 0; j <= grid; ++j) {
            for (int i = 0; i <= grid; ++i) {
                const double sx = -span + i * step, sy = -span + j * step;
                Hit hit;
                if (scene.intersect(Ray{probe.position, normalize(probe.forward + probe.right * sx + probe.up * sy)},
                                    kInf, hit)) {
                    e.x0 = std::min(e.x0, sx - step);
                    e.x1 = std::max(e.x1, sx + step);
                    e.y0 = std::min(e.y0, sy - step);
                    e.y1 = std::max(e.y1, sy + step);
                }
            }
        }
    });

    Extent views[2], all;
    for (size_t k = 0; k < extents.size(); ++k) {
        Extent &v = views[k % 2];
        v.x0 = std::min(v.x0, extents[k].x0);
        v.x1 = std::max(v.x1, extents[k].x1);
        v.y0 = std::min(v.y0, extents[k].y0);
        v.y1 = std::max(v.y1, extents[k].y1);
    }
    for (const Extent &v : views) {
        if (!(v.x0 > -span && v.x1 < span && v.y0 > -span && v.y1 < span)) {
            // Empty, or reaching the grid edge: the framing would be wrong.
            std::fprintf(stderr, "render-frames: the mechanism does not fit the framing grid\n");
            std::exit(1);
        }
    }
    all.y0 = std::min(views[0].y0, views[1].y0);
    all.y1 = std::max(views[0].y1, views[1].y1);
    const double widest = std::max(views[0].x1 - views[0].x0, views[1].x1 - views[1].x0);
    const double focal = std::min((Layout::usableViewWidth - 2.0 * Layout::margin) / widest,
                                  (Layout::usableHeight - 2.0 * Layout::margin) / (all.y1 - all.y0));
    for (int k = 0; k < 2; ++k) {
        Camera &c = rig.views[k];
        c.focal = focal;
        c.cx = Layout::usableViewWidth / 2.0 - focal * (views[k].x0 + views[k].x1) / 2;
        c.cy = Layout::usableHeight / 2.0 + focal * (all.y0 + all.y1) / 2;
    }
    return rig;
}

void renderRow(const Scene &scene, const StereoRig &rig, int row, uint8_t *rgb)
{
    // Key light directions for the subsamples of a pixel: a small disc of
    // light sampled on a spiral. The same pattern in every pixel gives smooth
    // penumbra steps instead of noise, which would also bloat the JPEG files.
    constexpr int samples = kSubsamples * kSubsamples;
    const V3 key = rig.keyLight;
    const V3 ka = normalize(cross(key, std::abs(key.y) < 0.9 ? kUp : V3{1, 0, 0}));
    const V3 kb = cross(key, ka);

    for (int x = 0; x < Layout::width; ++x) {
        const int view = x < Layout::viewWidth ? 0 : 1;
        const int px = x - view * Layout::viewWidth;
        const Camera &cam = rig.views[view];
        double sum = 0;
        for (int s = 0; s < samples; ++s) {
            const double ox = (s % kSubsamples + 0.5) / kSubsamples;
            const double oy = (s / kSubsamples + 0.5) / kSubsamples;
            const Ray ray = cam.ray(px + ox, row + oy);
            Hit hit;
            if (!scene.intersect(ray, kInf, hit))
                continue;
            const double radius = kKeyLightRadius * std::sqrt((s + 0.5) / samples);
            const double angle = s * 2.39996322972865332; // golden angle
            const V3 keyDir = normalize(key + ka * (radius * std::cos(angle)) + kb * (radius * std::sin(angle)));
            const double c = shade(scene, rig, ray, hit, keyDir);
            sum += toneMap(c);
        }
        // Average the tone-mapped subsamples so bright edges stay smooth.
        const uint8_t value = toDisplay(sum / samples);
        rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = value;
    }
}

void parallelFor(int count, const std::function<void(int)> &job)
{
    std::atomic<int> next{0};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < cores; ++t) {
        workers.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                job(i);
        });
    }
    for (std::thread &w : workers)
        w.join();
}

} // namespace rf
