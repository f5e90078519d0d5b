// Mouse mode: a click turns it on, each move then steps one frame (down or
// sideways forwards, up backwards) or first stops a directed run in place,
// and a second click turns it off and brings back the run state of the first.

#include "viewerdriver.h"

#include <QTest>

using namespace e2e;

class MouseTest : public ViewerTestCase
{
    Q_OBJECT

private slots:
    void mouseMode_data();
    void mouseMode();
    void queuedMovesAreEachJudged();
};

// How the animation goes on once mouse mode is left.
enum class Afterwards { Stands, RunsForwards, RunsBackwards };
Q_DECLARE_METATYPE(Afterwards)

void MouseTest::mouseMode_data()
{
    QTest::addColumn<char>("key"); // typed before the first click; 0 for none
    QTest::addColumn<Afterwards>("afterwards");

    QTest::newRow("stopped") << ' ' << Afterwards::Stands;
    QTest::newRow("start run") << '\0' << Afterwards::RunsForwards;
    QTest::newRow("running forwards") << '+' << Afterwards::RunsForwards;
    QTest::newRow("running backwards") << '-' << Afterwards::RunsBackwards;
}

void MouseTest::mouseMode()
{
    QFETCH(char, key);
    QFETCH(Afterwards, afterwards);

    Viewer &viewer = newViewer();
    QVERIFY2(viewer.start(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitUntilPlaying(), qPrintable(viewer.error()));
    int frame = -1;
    if (key == ' ') {
        QVERIFY2(viewer.typeCharacter(key), qPrintable(viewer.error()));
        frame = viewer.waitForStandingFrame();
        QVERIFY2(frame >= 0, qPrintable(viewer.error()));
    } else if (key != '\0') {
        const int before = viewer.frameOnScreen();
        QVERIFY2(viewer.typeCharacter(key), qPrintable(viewer.error()));
        QVERIFY2(viewer.waitForOtherFrame(before), qPrintable(viewer.error()));
    }

    // Outside mouse mode a move only sets the pace; standing, it stays.
    QVERIFY2(viewer.movePointer(300, 200), qPrintable(viewer.error()));
    if (frame >= 0)
        QVERIFY2(viewer.standsAt(frame), qPrintable(viewer.error()));

    QVERIFY2(viewer.click(), qPrintable(viewer.error()));
    if (frame >= 0)
        QVERIFY2(viewer.standsAt(frame), qPrintable(viewer.error()));

    // The first move steps a standing animation, or one still in its start
    // run, forwards (from a run of unknown position, so only its standing is
    // checked); a directed run it stops in place.
    QVERIFY2(viewer.movePointer(300, 260), qPrintable(viewer.error()));
    if (frame >= 0) {
        frame = frameAfter(frame, 1);
        QVERIFY2(viewer.waitForFrame(frame), qPrintable(viewer.error()));
    } else {
        frame = viewer.waitForStandingFrame();
        QVERIFY2(frame >= 0, qPrintable(viewer.error()));
    }
    QVERIFY2(viewer.standsAt(frame, 6), qPrintable(viewer.error()));

    const struct
    {
        int x;
        int y;
        int step;
    } moves[] = {
        {300, 400, 1},  // down
        {300, 560, 1},  // down
        {300, 300, -1}, // up
        {300, 120, -1}, // up
        {300, 40, -1},  // up
        {700, 40, 1},   // sideways: y as before counts as forwards
        {700, 700, 1},  // down
    };
    for (const auto &move : moves) {
        QVERIFY2(viewer.movePointer(move.x, move.y), qPrintable(viewer.error()));
        frame = frameAfter(frame, move.step);
        const QString where = QStringLiteral("after the move to (%1, %2): ").arg(move.x).arg(move.y);
        QVERIFY2(viewer.waitForFrame(frame), qPrintable(where + viewer.error()));
        QVERIFY2(viewer.standsAt(frame, 3), qPrintable(where + viewer.error()));
    }

    QVERIFY2(viewer.click(), qPrintable(viewer.error()));
    if (afterwards == Afterwards::Stands) {
        QVERIFY2(viewer.standsAt(frame, 6), qPrintable(viewer.error()));
        // Out of mouse mode again, moves step no more.
        QVERIFY2(viewer.movePointer(500, 600), qPrintable(viewer.error()));
        QVERIFY2(viewer.standsAt(frame, 6), qPrintable(viewer.error()));
        return;
    }
    QVERIFY2(viewer.waitForOtherFrame(frame), qPrintable(viewer.error()));
    const Motion motion = viewer.watchInSlowMotion();
    const QString seen = motion.describe() + QLatin1String("; ") + viewer.error();
    if (afterwards == Afterwards::RunsForwards)
        QVERIFY2(motion.forwards >= 6 && motion.backwards == 0, qPrintable(seen));
    else
        QVERIFY2(motion.backwards >= 6 && motion.forwards == 0, qPrintable(seen));
}

// Moves that queue up while the program is busy all reach it, each judged
// against the one before. From a last move at y = 500, one far up to 100
// and one down to 400 leave a step forwards (the last move went down).
// Had the queue kept only the last move, it would be judged against 500
// and step backwards.
void MouseTest::queuedMovesAreEachJudged()
{
    Viewer &viewer = newViewer();
    int frame = viewer.startStopped();
    QVERIFY2(frame >= 0, qPrintable(viewer.error()));
    QVERIFY2(viewer.movePointer(300, 300), qPrintable(viewer.error()));
    QVERIFY2(viewer.click(), qPrintable(viewer.error()));
    QVERIFY2(viewer.movePointer(300, 500), qPrintable(viewer.error()));
    frame = frameAfter(frame, 1);
    QVERIFY2(viewer.waitForFrame(frame), qPrintable(viewer.error()));

    QVERIFY2(viewer.freeze(), qPrintable(viewer.error()));
    const bool moved = viewer.movePointer(300, 100) && viewer.movePointer(300, 400);
    const QString movesError = viewer.error();
    QVERIFY2(viewer.thaw(), qPrintable(viewer.error()));
    QVERIFY2(moved, qPrintable(movesError));

    const int standing = viewer.waitForStandingFrame();
    QVERIFY2(standing >= 0, qPrintable(viewer.error()));
    const QString outcome = standing == frameAfter(frame, -1) ? QStringLiteral("a step backwards: only the last move arrived")
        : standing == frame ? QStringLiteral("no step: the moves came in separate pump passes, or none came")
                            : QStringLiteral("frame %1").arg(standing);
    QVERIFY2(standing == frameAfter(frame, 1),
             qPrintable(QStringLiteral("expected a step forwards from frame %1, got %2").arg(frame).arg(outcome)));
}

QTEST_GUILESS_MAIN(MouseTest)
#include "tst_e2e_mouse.moc"
