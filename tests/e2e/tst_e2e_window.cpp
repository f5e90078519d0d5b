// The window as the window manager and the user see it: its name, size and
// hints, and the picture in it, which plays the frames and stops on a key.

#include "viewerdriver.h"

#include <QSet>
#include <QTest>

using namespace e2e;

namespace {

QByteArray expectedCaption()
{
    return "Tolvi   Kestavor Dravenhollt" + QByteArray(44, ' ') + "Use: SpaceBar + - / * mouse , ." + QByteArray(6, ' ')
        + "ESC to Quit";
}

} // namespace

class WindowTest : public ViewerTestCase
{
    Q_OBJECT

private slots:
    void windowProperties();
    void playsFramesUntilStopped();
};

void WindowTest::windowProperties()
{
    Viewer &viewer = newViewer();
    QVERIFY2(viewer.start(), qPrintable(viewer.error()));

    const QByteArray caption = expectedCaption();
    QCOMPARE(caption.size(), 120);
    const struct
    {
        const char *property;
        const char *type;
    } names[] = {{"WM_NAME", "STRING"}, {"_NET_WM_NAME", "UTF8_STRING"}};
    for (const auto &name : names) {
        const QByteArray output = viewer.property(QString::fromLatin1(name.property));
        QVERIFY2(!output.isEmpty(), qPrintable(viewer.error()));
        QCOMPARE(xprop::typeName(output), QByteArray(name.type));
        const std::optional<QByteArray> value = xprop::stringValue(output);
        QVERIFY2(value, output.constData());
        QCOMPARE(*value, caption);
    }

    QCOMPARE(viewer.clientAreaSize(), clientSize);

    // Typed keys reach it from the start, without the user clicking into it first.
    QVERIFY2(viewer.waitForFocus(), qPrintable(viewer.error()));

    // What the program asks of the window manager: a fixed size, and no
    // minimise, maximise or close. Whether the manager still draws its own
    // buttons (openbox does, on every window) is the manager's choice.
    // Neither larger nor smaller:
    const QByteArray hints = viewer.property(QStringLiteral("WM_NORMAL_HINTS"));
    QVERIFY2(!hints.isEmpty(), qPrintable(viewer.error()));
    const std::optional<QSize> minimum = xprop::sizeHint(hints, "minimum");
    const std::optional<QSize> maximum = xprop::sizeHint(hints, "maximum");
    QVERIFY2(minimum && maximum, hints.constData());
    QCOMPARE(*minimum, clientSize);
    QCOMPARE(*maximum, clientSize);

    // Functions only (flag 0x1), and of them move (0x4) and resize (0x2):
    // no close, minimise or maximise offered by the window manager.
    const QByteArray motif = viewer.property(QStringLiteral("_MOTIF_WM_HINTS"));
    QVERIFY2(!motif.isEmpty(), qPrintable(viewer.error()));
    const std::optional<QList<qulonglong>> fields = xprop::numbers(motif);
    QVERIFY2(fields && fields->size() >= 2, motif.constData());
    QCOMPARE(fields->at(0), 0x1ULL);
    QCOMPARE(fields->at(1), 0x6ULL);
}

void WindowTest::playsFramesUntilStopped()
{
    Viewer &viewer = newViewer();
    QVERIFY2(viewer.start(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitUntilPlaying(), qPrintable(viewer.error()));

    // Every screenshot of the running animation is one whole frame, unscaled.
    QSet<int> seen;
    for (int shot = 0; shot < 30 && seen.size() < 3; ++shot) {
        const int frame = viewer.frameOnScreen();
        QVERIFY2(frame >= 0, qPrintable(QStringLiteral("screenshot %1: %2").arg(shot + 1).arg(viewer.lastMatch().describe())));
        seen.insert(frame);
    }
    QVERIFY2(seen.size() >= 3, qPrintable(QStringLiteral("only %1 different frames seen").arg(seen.size())));

    // Before any key it plays forwards.
    const Motion motion = viewer.watchInSlowMotion();
    QVERIFY2(motion.forwards >= 6 && motion.backwards == 0, qPrintable(motion.describe() + QLatin1String("; ") + viewer.error()));

    QVERIFY2(viewer.typeCharacter(' '), qPrintable(viewer.error()));
    const int stopped = viewer.waitForStandingFrame();
    QVERIFY2(stopped >= 0, qPrintable(viewer.error()));
    QVERIFY2(viewer.standsAt(stopped, 8), qPrintable(viewer.error()));
    // The client area is the frame's top-left corner, pixel for pixel.
    QVERIFY2(viewer.lastMatch().bestDifference < 0.05, qPrintable(viewer.lastMatch().describe()));
}

QTEST_GUILESS_MAIN(WindowTest)
#include "tst_e2e_window.moc"
