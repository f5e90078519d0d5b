// What the pictures show, coarsely: a bright mechanism on a black
// background, once in each half, whole inside the part of the picture the
// viewer window shows (the top-left 1018 x 736 pixels).
#include "framefiles.h"
#include "framepixels.h"

#include <QtTest>

namespace {

constexpr int kViewWidth = kFrameWidth / 2;
constexpr int kVisibleWidth = 1018;  // the viewer crops the right 6 columns
constexpr int kVisibleHeight = 736;  // and the bottom 32 rows
constexpr int kEdge = 4;             // strip along the other view edges that must stay dark too

// Luma levels: the background stays at or below kBlack after JPEG coding;
// lit metal is mostly above kBright.
constexpr int kBlack = 12;
constexpr int kBright = 128;
// Brightest pixel allowed in a strip that must be empty. The committed
// pictures measure 0 there; the margin is for JPEG ringing only.
constexpr int kDarkStripMax = 16;

// Measured over the 24 committed pictures: near-black share 0.71-0.74,
// bright share 0.15-0.17, mechanism about 440-470 x 450-540 pixels per view,
// the two views differing by 12.3-14.3 on average per channel. The ranges
// allow a restyled rendering but not an empty, washed-out or tiny one.
constexpr double kMinBlack = 0.60, kMaxBlack = 0.85;
constexpr double kMinBright = 0.08, kMaxBright = 0.30;
constexpr int kMinExtent = 300;        // mechanism bounding box in each view, pixels both ways
constexpr double kMinViewDifference = 4.0; // several times JPEG noise (~0.8)

struct Strip {
    const char *name;
    QRect rect;
};

} // namespace

class FramesContent : public QObject {
    Q_OBJECT

private slots:
    void content_data();
    void content();
};

void FramesContent::content_data()
{
    QTest::addColumn<QString>("path");
    for (int i = 0; i < kFrameCount; ++i)
        QTest::newRow(qPrintable(frameName(i))) << framePath(i);
}

void FramesContent::content()
{
    QFETCH(QString, path);
    const QImage image = loadRgb(path);
    QVERIFY2(!image.isNull() && image.size() == QSize(kFrameWidth, kFrameHeight), "cannot decode a 1024 x 768 picture");

    // Mostly black, with a substantial bright mechanism.
    qint64 black = 0, bright = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *p = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int l = luma(p + 3 * x);
            black += l <= kBlack;
            bright += l >= kBright;
        }
    }
    const double pixels = double(image.width()) * image.height();
    const double blackShare = black / pixels, brightShare = bright / pixels;
    QVERIFY2(blackShare >= kMinBlack && blackShare <= kMaxBlack,
             qPrintable(QStringLiteral("near-black share %1 outside %2-%3").arg(blackShare).arg(kMinBlack).arg(kMaxBlack)));
    QVERIFY2(brightShare >= kMinBright && brightShare <= kMaxBright,
             qPrintable(QStringLiteral("bright share %1 outside %2-%3").arg(brightShare).arg(kMinBright).arg(kMaxBright)));

    qint64 brightInView[2] = {0, 0};
    for (int view = 0; view < 2; ++view) {
        const int x0 = view * kViewWidth;
        // The strips around each view: the mechanism must not touch them, or it
        // would be cut by the view edge or by the viewer's crop.
        const int rightEdge = view == 0 ? kViewWidth - kEdge : kVisibleWidth;
        const Strip strips[] = {
            {"left edge", QRect(x0, 0, kEdge, kFrameHeight)},
            {"top edge", QRect(x0, 0, kViewWidth, kEdge)},
            {"right edge", QRect(rightEdge, 0, x0 + kViewWidth - rightEdge, kFrameHeight)},
            {"bottom rows hidden by the viewer", QRect(x0, kVisibleHeight, kViewWidth, kFrameHeight - kVisibleHeight)},
        };
        for (const Strip &s : strips) {
            int brightest = 0;
            QPoint where;
            for (int y = s.rect.top(); y <= s.rect.bottom(); ++y) {
                for (int x = s.rect.left(); x <= s.rect.right(); ++x) {
                    const int l = luma(image.constScanLine(y) + 3 * x);
                    if (l > brightest) {
                        brightest = l;
                        where = QPoint(x, y);
                    }
                }
            }
            QVERIFY2(brightest <= kDarkStripMax,
                     qPrintable(QStringLiteral("view %1, %2: luma %3 at (%4, %5)")
                                    .arg(view + 1)
                                    .arg(QLatin1String(s.name))
                                    .arg(brightest)
                                    .arg(where.x())
                                    .arg(where.y())));
        }

        // The mechanism's extent in this view.
        QRect box;
        for (int y = 0; y < kFrameHeight; ++y) {
            const uchar *p = image.constScanLine(y);
            for (int x = x0; x < x0 + kViewWidth; ++x) {
                const int l = luma(p + 3 * x);
                if (l > 2 * kBlack)
                    box |= QRect(x - x0, y, 1, 1);
                brightInView[view] += l >= kBright;
            }
        }
        QVERIFY2(box.width() >= kMinExtent && box.height() >= kMinExtent,
                 qPrintable(QStringLiteral("view %1: mechanism spans only %2 x %3 pixels")
                                .arg(view + 1)
                                .arg(box.width())
                                .arg(box.height())));
    }

    // Both halves show the same scene from nearly the same place: similar
    // amounts of lit metal, but not the same picture twice.
    const double ratio = double(std::min(brightInView[0], brightInView[1])) / std::max(brightInView[0], brightInView[1]);
    QVERIFY2(ratio > 0.8, qPrintable(QStringLiteral("bright pixels differ between the views: %1 vs %2")
                                         .arg(brightInView[0])
                                         .arg(brightInView[1])));
    const double halves = meanAbsDifference(image, image, QRect(0, 0, kViewWidth, kFrameHeight),
                                            QRect(kViewWidth, 0, kViewWidth, kFrameHeight));
    QVERIFY2(halves > kMinViewDifference,
             qPrintable(QStringLiteral("the two views are nearly identical (difference %1)").arg(halves)));
}

QTEST_GUILESS_MAIN(FramesContent)
#include "tst_frames_content.moc"
