// How the committed frame pictures are encoded: names, JPEG form, size, and
// that they decode. The marker checker is also run on broken fixtures to show
// that it catches each kind of fault.
#include "framefiles.h"
#include "jpegmarkers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Returns an empty array when Qt's writer fails, and checkerCatchesFaults rejects empty fixtures.
QByteArray encodeJpeg(const QImage &image, int quality, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    // The progressive fixture relies on this flag to yield an SOF2 frame header.
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        return {};
    return bytes;
}

// A stand-in for a frame: black with a few shaded, finely patterned discs,
// enough detail to reach the frame file size at a middling quality.
QImage syntheticFrame()
{
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
    image.fill(Qt::black);
    struct Disc {
        double x, y, r;
    };
    // Two discs fall in each half (x below and above 512), like the two views of a frame. Where
    // discs overlap, the later one in the list overwrites the pixel.
    const Disc discs[] = {{250, 300, 170}, {420, 520, 120}, {760, 300, 170}, {930, 520, 120}};
    for (int y = 0; y < kFrameHeight; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < kFrameWidth; ++x) {
            for (const Disc &d : discs) {
                const double dx = (x - d.x) / d.r, dy = (y - d.y) / d.r, rr = dx * dx + dy * dy;
                if (rr < 1) {
                    // Brightness falls from the centre to the rim: rr 0 gives 0.55 + 0.45, about
                    // 200, and near the rim it approaches 0.55, about 110. The sine-cosine term
                    // adds up to 0.12 either way as fine pattern that enlarges the JPEG.
                    const double shade = 0.55 + 0.45 * std::sqrt(1 - rr) + 0.12 * std::sin(x * 0.7) * std::cos(y * 0.45);
                    const int v = std::clamp(static_cast<int>(200 * shade), 0, 255);
                    line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = static_cast<uchar>(v);
                }
            }
        }
    }
    return image;
}

// The highest quality whose file stays within the frame size budget.
QByteArray encodeWithinBudget(const QImage &image)
{
    // Walks quality down from 98 and takes the first encoding at or under 70,000 bytes. If that
    // one is below 60,000, it gives up instead of trying lower qualities. The 5,000-byte margins
    // keep the control fixture clear of both limits.
    for (int quality = 98; quality >= 5; --quality) {
        QByteArray bytes = encodeJpeg(image, quality);
        if (bytes.size() <= kFrameMaxBytes - 5000)
            return bytes.size() >= kFrameMinBytes + 5000 ? bytes : QByteArray();
    }
    return {};
}

// Offset of the first segment with this marker, walking segment lengths.
qsizetype segmentOffset(const QByteArray &bytes, quint8 marker)
{
    // Starts after SOI and hops between segments by their length fields. It stops at SOS, because
    // scan data follows. It returns -1 if the marker is not met first.
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size() && static_cast<quint8>(bytes.at(pos)) == 0xFF) {
        const quint8 m = static_cast<quint8>(bytes.at(pos + 1));
        if (m == marker)
            return pos;
        if (m == 0xDA)
            break;
        // A segment at 20 with length 0x0010 puts the next one at 20 + 2 + 16 = 38.
        pos += 2 + ((static_cast<quint8>(bytes.at(pos + 2)) << 8) | static_cast<quint8>(bytes.at(pos + 3)));
    }
    return -1;
}

// Takes the array by value, so each fixture patches its own copy and good stays unchanged.
QByteArray patched(QByteArray bytes, qsizetype offset, quint8 value)
{
    bytes[offset] = static_cast<char>(value);
    return bytes;
}

} // namespace

class FramesFormat : public QObject {
    Q_OBJECT

private slots:
    void exactlyTheExpectedFiles();
    void encoding_data();
    void encoding();
    void checkerCatchesFaults_data();
    void checkerCatchesFaults();
};

// Fails on any frame name missing from FRAMES_DIR and on any other picture-like file, hidden ones
// included, so Image25.jpg or Image01.JPG counts as unexpected.
void FramesFormat::exactlyTheExpectedFiles()
{
    const QDir dir(QStringLiteral(FRAMES_DIR));
    QVERIFY2(dir.exists(), qPrintable(QStringLiteral("missing directory %1").arg(dir.path())));

    QStringList expected;
    for (int i = 0; i < kFrameCount; ++i)
        expected << frameName(i);

    // Every picture-like file: by extension or by the frame naming pattern.
    QStringList found;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString suffix = info.suffix().toLower();
        if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
            info.fileName().startsWith(QLatin1String("image"), Qt::CaseInsensitive))
            found << info.fileName();
    }

    QStringList missing, unexpected;
    for (const QString &name : expected) {
        if (!found.contains(name))
            missing << name;
    }
    for (const QString &name : found) {
        if (!expected.contains(name))
            unexpected << name;
    }
    QVERIFY2(missing.isEmpty() && unexpected.isEmpty(),
             qPrintable(QStringLiteral("in %1: missing [%2], unexpected [%3]")
                            .arg(dir.path(), missing.join(QLatin1String(", ")), unexpected.join(QLatin1String(", ")))));
}

void FramesFormat::encoding_data()
{
    QTest::addColumn<QString>("path");
    for (int i = 0; i < kFrameCount; ++i)
        QTest::newRow(qPrintable(frameName(i))) << framePath(i);
}

void FramesFormat::encoding()
{
    QFETCH(QString, path);
    const QString name = QFileInfo(path).fileName();

    const QStringList problems = framePictureFileProblems(path);
    QVERIFY2(problems.isEmpty(), qPrintable(name + QLatin1String(": ") + problems.join(QLatin1String("; "))));

    // The marker walk never decodes pixels, so QImage confirms that a real decoder accepts the
    // file at full size.
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(name + QLatin1String(": QImage cannot decode it")));
    QVERIFY2(image.size() == QSize(kFrameWidth, kFrameHeight),
             qPrintable(QStringLiteral("%1: decodes to %2 x %3").arg(name).arg(image.width()).arg(image.height())));
}

void FramesFormat::checkerCatchesFaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected"); // part of the expected problem; empty: no problem at all

    const QImage image = syntheticFrame();
    const QByteArray good = encodeWithinBudget(image);
    QVERIFY2(!good.isEmpty(), "no quality puts the synthetic frame inside the size budget");
    const qsizetype sof = segmentOffset(good, 0xC0);
    const qsizetype app0 = segmentOffset(good, 0xE0);
    // The byte offsets patched below assume APP0 straight after SOI and a baseline SOF0 header.
    QVERIFY2(sof > 0 && app0 == 2, "Qt's writer did not produce the JFIF baseline layout the fixtures start from");
    const int quality = 75;

    QByteArray noApp0 = good;
    // Removes the APP0 segment whole: two marker bytes plus its length, which already counts the
    // length field.
    noApp0.remove(app0, 2 + ((static_cast<quint8>(good.at(app0 + 2)) << 8) | static_cast<quint8>(good.at(app0 + 3))));
    QByteArray tallPatch = patched(good, sof + 5, 0x02); // height 768 (0x0300) -> 0x0200 = 512
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }

    // SOF layout: FF C0, length(2), precision, height(2), width(2), count, then id/sampling/table per component.
    QTest::newRow("baseline 4:2:0 control") << good << QString();
    QTest::newRow("progressive") << encodeJpeg(image, quality, true) << QStringLiteral("SOF2 (progressive)");
    // sof + 1 is the marker code itself, so only the frame kind changes while the length and body
    // stay the same.
    QTest::newRow("extended sequential") << patched(good, sof + 1, 0xC1) << QStringLiteral("SOF1");
    // sof + 11 is the sampling byte of the first component (sof + 10 is its identifier), so only
    // 0x22 changes.
    QTest::newRow("4:4:4 sampling") << patched(good, sof + 11, 0x11) << QStringLiteral("sampling factors 0x11 0x11 0x11");
    QTest::newRow("4:2:2 sampling") << patched(good, sof + 11, 0x21) << QStringLiteral("sampling factors 0x21 0x11 0x11");
    QTest::newRow("12-bit samples") << patched(good, sof + 4, 12) << QStringLiteral("sample precision 12");
    QTest::newRow("wrong height") << tallPatch << QStringLiteral("size 1024 x 512");
    QTest::newRow("greyscale") << encodeJpeg(image.convertToFormat(QImage::Format_Grayscale8), quality)
                               << QStringLiteral("1 components");
    QTest::newRow("no JFIF segment") << noApp0 << QStringLiteral("no APP0 \"JFIF\"");
    // The row relies on quality 3 giving a file under 55,000 bytes.
    QTest::newRow("too small") << encodeJpeg(image, 3) << QStringLiteral("file size");
    // Dropping the last 1,000 bytes removes EOI and leaves the walker inside scan data.
    QTest::newRow("cut in scan data") << good.left(good.size() - 1000) << QStringLiteral("without an EOI");
    // Keeps the SOF length field but not the body it announces.
    QTest::newRow("cut in a header") << good.left(sof + 6) << QStringLiteral("runs past the end");
    QTest::newRow("junk after EOI") << good + QByteArray("trailing") << QStringLiteral("8 bytes follow the EOI");
    QTest::newRow("PNG") << png << QStringLiteral("SOI");
}

// Writes each fixture to a temporary Image01.jpg, so it goes through the same file path as the
// real frames. The expected text only has to appear somewhere in the joined problems, so a fixture
// may raise further problems. An empty expectation demands none.
void FramesFormat::checkerCatchesFaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // An empty fixture means an encoder failed in the data function.
    QVERIFY(!bytes.isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Image01.jpg"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    const QStringList problems = framePictureFileProblems(path);
    const QString all = problems.join(QLatin1String("; "));
    if (expected.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1String("unexpected problems: ") + all));
    } else {
        QVERIFY2(all.contains(expected),
                 qPrintable(QStringLiteral("expected a problem containing \"%1\", got: %2").arg(expected, all)));
    }
}

QTEST_GUILESS_MAIN(FramesFormat)
#include "tst_frames_format.moc"
