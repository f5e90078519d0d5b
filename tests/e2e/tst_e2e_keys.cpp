// The typed characters that stop, step and run the animation, each checked
// on screen by which frame shows.

#include "viewerdriver.h"

#include <QTest>

using namespace e2e;

class KeysTest : public ViewerTestCase
{
    Q_OBJECT

private slots:
    void stopThenStep_data();
    void stopThenStep();
    void stepsWrapAround();
    void runKeys_data();
    void runKeys();
    void otherCharactersDoNothing();
};

// Types `character` and checks that the animation moves to `expected` and stays there.
#define STEP_TO(viewer, character, expected)                                                                         \
    do {                                                                                                             \
        QVERIFY2((viewer).typeCharacter(character), qPrintable((viewer).error()));                                  \
        QVERIFY2((viewer).waitForFrame(expected), qPrintable((viewer).error()));                                     \
        QVERIFY2((viewer).standsAt(expected), qPrintable((viewer).error()));                                         \
    } while (false)

void KeysTest::stopThenStep_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<int>("step");

    QTest::newRow("space") << ' ' << 1;
    QTest::newRow("asterisk") << '*' << 1;
    QTest::newRow("period") << '.' << 1;
    QTest::newRow("slash") << '/' << -1;
}

// The first press stops the running animation; each further press steps
// exactly one frame.
void KeysTest::stopThenStep()
{
    QFETCH(char, key);
    QFETCH(int, step);

    Viewer &viewer = newViewer();
    QVERIFY2(viewer.start(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitUntilPlaying(), qPrintable(viewer.error()));

    QVERIFY2(viewer.typeCharacter(key), qPrintable(viewer.error()));
    int frame = viewer.waitForStandingFrame();
    QVERIFY2(frame >= 0, qPrintable(viewer.error()));
    QVERIFY2(viewer.standsAt(frame, 8), qPrintable(viewer.error()));

    for (int press = 0; press < 2; ++press) {
        frame = frameAfter(frame, step);
        STEP_TO(viewer, key, frame);
    }
}

// Stepping passes between the last frame and the first both ways.
void KeysTest::stepsWrapAround()
{
    Viewer &viewer = newViewer();
    int frame = viewer.startStopped();
    QVERIFY2(frame >= 0, qPrintable(viewer.error()));

    // Walk to frame 0 the short way round, checking every step on the way.
    const bool backwards = frame <= frameCount / 2;
    while (frame != 0) {
        frame = frameAfter(frame, backwards ? -1 : 1);
        STEP_TO(viewer, backwards ? '/' : '.', frame);
    }
    STEP_TO(viewer, '/', 23);
    STEP_TO(viewer, '.', 0);
    STEP_TO(viewer, '.', 1);
}

void KeysTest::runKeys_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<bool>("forwards");

    QTest::newRow("plus") << '+' << true;
    QTest::newRow("comma") << ',' << true;
    QTest::newRow("minus") << '-' << false;
}

// From standing, the key runs the animation in its direction until a space
// stops it again; stepping then goes on from where it stopped.
void KeysTest::runKeys()
{
    QFETCH(char, key);
    QFETCH(bool, forwards);

    Viewer &viewer = newViewer();
    const int standing = viewer.startStopped();
    QVERIFY2(standing >= 0, qPrintable(viewer.error()));

    QVERIFY2(viewer.typeCharacter(key), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitForOtherFrame(standing), qPrintable(viewer.error()));
    const Motion motion = viewer.watchInSlowMotion();
    const QString seen = motion.describe() + QLatin1String("; ") + viewer.error();
    if (forwards)
        QVERIFY2(motion.forwards >= 6 && motion.backwards == 0, qPrintable(seen));
    else
        QVERIFY2(motion.backwards >= 6 && motion.forwards == 0, qPrintable(seen));

    QVERIFY2(viewer.typeCharacter(' '), qPrintable(viewer.error()));
    const int stopped = viewer.waitForStandingFrame();
    QVERIFY2(stopped >= 0, qPrintable(viewer.error()));
    QVERIFY2(viewer.standsAt(stopped, 8), qPrintable(viewer.error()));
    STEP_TO(viewer, '.', frameAfter(stopped, 1));
    STEP_TO(viewer, '/', stopped);
}

void KeysTest::otherCharactersDoNothing()
{
    Viewer &viewer = newViewer();
    const int standing = viewer.startStopped();
    QVERIFY2(standing >= 0, qPrintable(viewer.error()));

    for (const char character : {'a', 'Z', '0', '=', 'p'}) {
        QVERIFY2(viewer.typeCharacter(character), qPrintable(viewer.error()));
        const QString after = QStringLiteral("after '%1': ").arg(QLatin1Char(character));
        QVERIFY2(viewer.standsAt(standing), qPrintable(after + viewer.error()));
    }

    // Nor do they stop it running.
    QVERIFY2(viewer.typeCharacter('+'), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitForOtherFrame(standing), qPrintable(viewer.error()));
    QVERIFY2(viewer.typeCharacter('a'), qPrintable(viewer.error()));
    const int now = viewer.frameOnScreen();
    QVERIFY2(now >= 0, qPrintable(viewer.lastMatch().describe()));
    QVERIFY2(viewer.waitForOtherFrame(now), qPrintable(viewer.error()));
    const Motion motion = viewer.watchInSlowMotion();
    QVERIFY2(motion.forwards >= 6 && motion.backwards == 0, qPrintable(motion.describe() + QLatin1String("; ") + viewer.error()));
}

QTEST_GUILESS_MAIN(KeysTest)
#include "tst_e2e_keys.moc"
