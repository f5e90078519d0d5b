// render-frames: renders the 24 pictures of the engine animation.
//
//   render-frames <out-dir>
//
// Writes Image01.jpg ... Image24.jpg. Frame i shows the crankshaft turned by
// i * 15 degrees, so the pictures loop as one full turn. The output is the
// same byte for byte on every run.
#include "mechanism.h"
#include "renderer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 24;
constexpr double kDegreesPerFrame = 360.0 / kFrames;

// The embedding program budgets 55,000-75,000 bytes per picture; aim a little
// below the top of that range and refuse to write anything outside it.
constexpr qint64 kTargetMaxBytes = 70000;
constexpr qint64 kMinBytes = 55000;
// Below this the blocks show on the smooth shading; better to fail and
// simplify the picture than to store it blocky.
constexpr int kMinQuality = 75;

QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt's default JPEG writer gives JFIF, baseline, 4:2:0; progressive and
    // optimized writing stay off on purpose.
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        std::fprintf(stderr, "render-frames: JPEG encoding failed: %s\n", qPrintable(writer.errorString()));
        std::exit(1);
    }
    return bytes;
}

std::vector<QByteArray> encodeAll(const std::vector<QImage> &images, int quality)
{
    std::vector<QByteArray> files(images.size());
    rf::parallelFor(static_cast<int>(images.size()),
                    [&](int i) { files[static_cast<size_t>(i)] = encodeJpeg(images[static_cast<size_t>(i)], quality); });
    return files;
}

qint64 largest(const std::vector<QByteArray> &files)
{
    qint64 m = 0;
    for (const QByteArray &f : files)
        m = std::max(m, qint64(f.size()));
    return m;
}

qint64 smallest(const std::vector<QByteArray> &files)
{
    qint64 m = std::numeric_limits<qint64>::max();
    for (const QByteArray &f : files)
        m = std::min(m, qint64(f.size()));
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: render-frames <out-dir>\n");
        return 2;
    }
    const QString outDir = args[1];

    QElapsedTimer timer;
    timer.start();

    std::vector<rf::Scene> scenes;
    for (int i = 0; i < kFrames; ++i)
        scenes.push_back(rf::buildMechanism(rf::deg(i * kDegreesPerFrame)));
    const rf::StereoRig rig = rf::fitStereoRig(scenes);
    const qint64 fitMs = timer.elapsed();

    using rf::Layout;
    std::vector<QImage> images;
    for (int i = 0; i < kFrames; ++i)
        images.emplace_back(Layout::width, Layout::height, QImage::Format_RGB888);
    rf::parallelFor(kFrames * Layout::height, [&](int job) {
        const int frame = job / Layout::height, row = job % Layout::height;
        rf::renderRow(scenes[static_cast<size_t>(frame)], rig, row, images[static_cast<size_t>(frame)].scanLine(row));
    });
    const qint64 renderMs = timer.elapsed() - fitMs;

    // One quality for all frames, the highest that keeps every file within budget.
    int lo = kMinQuality, hi = 98;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (largest(encodeAll(images, mid)) <= kTargetMaxBytes)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int quality = lo;
    const std::vector<QByteArray> files = encodeAll(images, quality);
    if (smallest(files) < kMinBytes || largest(files) > kTargetMaxBytes) {
        std::fprintf(stderr, "render-frames: no JPEG quality from %d keeps every file within %lld-%lld bytes "
                             "(quality %d gives %lld-%lld)\n",
                     kMinQuality, static_cast<long long>(kMinBytes), static_cast<long long>(kTargetMaxBytes), quality,
                     static_cast<long long>(smallest(files)), static_cast<long long>(largest(files)));
        return 1;
    }

    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "render-frames: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    for (int i = 0; i < kFrames; ++i) {
        const QString path = QDir(outDir).filePath(QStringLiteral("Image%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(files[static_cast<size_t>(i)]) != files[static_cast<size_t>(i)].size()) {
            std::fprintf(stderr, "render-frames: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    std::printf("render-frames: %d frames in %s\n", kFrames, qPrintable(QDir(outDir).absolutePath()));
    std::printf("  framing %.2f s, rendering %.2f s, total %.2f s on %u threads\n", fitMs / 1000.0,
                renderMs / 1000.0, timer.elapsed() / 1000.0, std::max(1u, std::thread::hardware_concurrency()));
    std::printf("  JPEG quality %d, %lld-%lld bytes per file\n", quality, static_cast<long long>(smallest(files)),
                static_cast<long long>(largest(files)));
    return 0;
}
