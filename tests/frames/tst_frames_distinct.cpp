// The 24 pictures must be 24 different crank positions in turning order: no
// two alike, and each one nearer to the frames just before and after it than
// to the frames two steps away, including across the wrap from the last
// frame back to the first (a jump or a swapped frame breaks that).
#include "framefiles.h"
#include "framepixels.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtTest>

#include <array>

namespace {

// Mean absolute per-channel difference (0-255) two frames must exceed.
// Measured on the committed pictures: the closest pair, Image13/Image14
// (15 degrees apart around bottom dead centre of cylinder 1), differs by
// 4.94; re-encoding Image01 at quality 75 changes it by 0.78. The threshold
// is about 3x that noise and half the closest pair, so it fails only for a
// repeated or nearly repeated crank position, not for encoding differences.
constexpr double kMinPairDifference = 2.5;

// The lowest JPEG quality the renderer stores the pictures at; re-encoding at
// it bounds the change that encoding alone makes.
constexpr int kLowestStoredQuality = 75;

// Block size for comparing frames coarsely. At full resolution a moved edge
// counts the same however far it moved; averaged over blocks, the difference
// keeps growing with the distance parts travel, which is what orders frames.
constexpr int kCoarseBlock = 16;

QImage blockAverage(const QImage &rgb, int block)
{
    QImage out(rgb.width() / block, rgb.height() / block, QImage::Format_RGB888);
    for (int by = 0; by < out.height(); ++by) {
        for (int bx = 0; bx < out.width(); ++bx) {
            int sum[3] = {0, 0, 0};
            for (int y = by * block; y < (by + 1) * block; ++y) {
                const uchar *p = rgb.constScanLine(y) + 3 * bx * block;
                for (int i = 0; i < 3 * block; ++i)
                    sum[i % 3] += p[i];
            }
            uchar *q = out.scanLine(by) + 3 * bx;
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<uchar>((sum[c] + block * block / 2) / (block * block));
        }
    }
    return out;
}

} // namespace

class FramesDistinct : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPairDiffers();
    void thresholdIsAboveJpegNoise();
    void closerToNeighboursThanTwoStepsAway_data();
    void closerToNeighboursThanTwoStepsAway();

private:
    std::array<QImage, kFrameCount> m_frames;
    std::array<std::array<double, kFrameCount>, kFrameCount> m_difference{};
    std::array<std::array<double, kFrameCount>, kFrameCount> m_coarseDifference{};
};

void FramesDistinct::initTestCase()
{
    for (int i = 0; i < kFrameCount; ++i) {
        m_frames[i] = loadRgb(framePath(i));
        QVERIFY2(!m_frames[i].isNull(), qPrintable(frameName(i) + QLatin1String(": cannot be decoded")));
        QVERIFY2(m_frames[i].size() == QSize(kFrameWidth, kFrameHeight),
                 qPrintable(frameName(i) + QLatin1String(": not 1024 x 768")));
    }
    std::array<QImage, kFrameCount> coarse;
    for (int i = 0; i < kFrameCount; ++i)
        coarse[i] = blockAverage(m_frames[i], kCoarseBlock);
    for (int i = 0; i < kFrameCount; ++i) {
        for (int j = i + 1; j < kFrameCount; ++j) {
            m_difference[i][j] = m_difference[j][i] = meanAbsDifference(m_frames[i], m_frames[j]);
            m_coarseDifference[i][j] = m_coarseDifference[j][i] = meanAbsDifference(coarse[i], coarse[j]);
        }
    }
}

void FramesDistinct::everyPairDiffers()
{
    QStringList alike;
    double smallest = 1e9;
    QString smallestPair;
    for (int i = 0; i < kFrameCount; ++i) {
        for (int j = i + 1; j < kFrameCount; ++j) {
            const double d = m_difference[i][j];
            if (d < smallest) {
                smallest = d;
                smallestPair = frameName(i) + QLatin1Char('/') + frameName(j);
            }
            if (d <= kMinPairDifference)
                alike << QStringLiteral("%1/%2: %3").arg(frameName(i), frameName(j)).arg(d, 0, 'f', 3);
        }
    }
    qInfo("smallest pair difference %.3f (%s), threshold %.3f", smallest, qPrintable(smallestPair), kMinPairDifference);
    QVERIFY2(alike.isEmpty(), qPrintable(QLatin1String("frames too much alike: ") + alike.join(QLatin1String(", "))));
}

void FramesDistinct::thresholdIsAboveJpegNoise()
{
    // What encoding alone does to a frame; a threshold near this could not
    // tell two renderings of one crank position apart.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(kLowestStoredQuality);
    QVERIFY(writer.write(m_frames[0]));
    const QImage again = QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB888);
    QVERIFY(!again.isNull());
    const double noise = meanAbsDifference(m_frames[0], again);
    qInfo("JPEG round-trip noise %.3f, threshold %.3f", noise, kMinPairDifference);
    QVERIFY2(kMinPairDifference > 3 * noise,
             qPrintable(QStringLiteral("threshold %1 is within 3x of the JPEG noise %2").arg(kMinPairDifference).arg(noise)));
}

void FramesDistinct::closerToNeighboursThanTwoStepsAway_data()
{
    QTest::addColumn<int>("frame");
    for (int i = 0; i < kFrameCount; ++i)
        QTest::newRow(qPrintable(frameName(i))) << i;
}

// Not "the nearest frame is a neighbour": a crank angle and its mirror angle
// (15 and 345 degrees) put every piston at the same height, so such pairs can
// be nearer than the next frame even though the crank clearly differs.
// Measured on the block averages, the frame two steps away is always at
// least 30% further than the neighbour (tightest: Image12 is 2.93 from
// Image13 and 4.00 from Image14).
void FramesDistinct::closerToNeighboursThanTwoStepsAway()
{
    QFETCH(int, frame);
    const auto at = [](int i) { return (i + kFrameCount) % kFrameCount; };
    for (int direction = -1; direction <= 1; direction += 2) {
        const int one = at(frame + direction), two = at(frame + 2 * direction);
        const double d1 = m_coarseDifference[frame][one], d2 = m_coarseDifference[frame][two];
        QVERIFY2(d1 < d2, qPrintable(QStringLiteral("%1 differs more from %2 (%3) than from %4 (%5)")
                                         .arg(frameName(frame), frameName(one))
                                         .arg(d1, 0, 'f', 3)
                                         .arg(frameName(two))
                                         .arg(d2, 0, 'f', 3)));
    }
}

QTEST_GUILESS_MAIN(FramesDistinct)
#include "tst_frames_distinct.moc"
