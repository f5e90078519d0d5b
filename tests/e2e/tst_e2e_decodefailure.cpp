// The real program with one picture that cannot be decoded: it says which
// holder's picture and why, ends with status 1, and never shows a frame.

#include "screenprobe.h"
#include "viewerdriver.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

using namespace e2e;

class DecodeFailureTest : public QObject
{
    Q_OBJECT

private slots:
    void endsBeforeAnyFrameIsShown();
};

void DecodeFailureTest::endsBeforeAnyFrameIsShown()
{
    Frames frames;
    const QString loadError = frames.load();
    QVERIFY2(loadError.isEmpty(), qPrintable(loadError));
    PictureMatcher anyFrame(clientSize.width(), clientSize.height(), 8);
    for (int frame = 0; frame < frameCount; ++frame)
        anyFrame.addPicture(frames.crop(frame));
    ScreenProbe probe;
    QVERIFY2(probe.isConnected(), qPrintable(probe.error()));

    QProcess viewer;
    viewer.start(QStringLiteral(BROKEN_VIEWER_BINARY), {});
    QVERIFY2(viewer.waitForStarted(), qPrintable(viewer.errorString()));

    // Its window, if it gets one, is watched about every millisecond until
    // the program ends. Generous for a sanitized build; it takes well under
    // a second otherwise.
    const QDeadlineTimer deadline(30000);
    std::uint32_t window = 0;
    int looks = 0;
    int shown = -1;
    while (shown < 0 && viewer.state() != QProcess::NotRunning && !viewer.waitForFinished(0)
           && !deadline.hasExpired()) {
        if (!window)
            window = probe.findWindowOf(viewer.processId());
        if (const auto sample = window ? probe.sampleRows(window, anyFrame.rows(), anyFrame.width()) : std::nullopt) {
            ++looks;
            shown = anyFrame.match(*sample);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const bool ended = viewer.state() == QProcess::NotRunning;
    if (!ended) {
        viewer.kill();
        viewer.waitForFinished();
    }
    qInfo("looked at its window %d times", looks);

    QVERIFY2(shown < 0, qPrintable(QStringLiteral("frame %1 was on screen").arg(shown)));
    QVERIFY2(ended, "the program still ran after 30 s");
    const QByteArray errors = viewer.readAllStandardError();
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 1);
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    QVERIFY2(lines.size() == 1, errors.constData());
    const QByteArray expected = "engine-viewer: cannot decode the picture of Image13: ";
    QVERIFY2(lines.first().startsWith(expected), errors.constData());
    QVERIFY2(lines.first().size() > expected.size() + 3, errors.constData()); // and why
}

QTEST_GUILESS_MAIN(DecodeFailureTest)
#include "tst_e2e_decodefailure.moc"
