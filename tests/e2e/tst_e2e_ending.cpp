// The three ways to end the program (Esc, a double-click on the picture, the
// window manager's close request), from each state the program can be in;
// each ends it promptly with exit status 0.

#include "viewerdriver.h"

#include <QTest>

using namespace e2e;

namespace {

enum class State { JustShown, Playing, Stopped, MouseMode };
enum class Way { Escape, DoubleClick, CloseRequest };

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Way)

class EndingTest : public ViewerTestCase
{
    Q_OBJECT

private slots:
    void endsWithStatusZero_data();
    void endsWithStatusZero();
    void startsAndEndsRepeatedly();
};

void EndingTest::endsWithStatusZero_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<Way>("way");

    const struct
    {
        const char *name;
        State state;
    } states[] = {{"just shown", State::JustShown},
                  {"playing", State::Playing},
                  {"stopped", State::Stopped},
                  {"mouse mode", State::MouseMode}};
    const struct
    {
        const char *name;
        Way way;
    } ways[] = {{"escape", Way::Escape}, {"double-click", Way::DoubleClick}, {"close request", Way::CloseRequest}};
    for (const auto &state : states) {
        for (const auto &way : ways)
            QTest::addRow("%s, %s", state.name, way.name) << state.state << way.way;
    }
}

void EndingTest::endsWithStatusZero()
{
    QFETCH(State, state);
    QFETCH(Way, way);

    Viewer &viewer = newViewer();
    switch (state) {
    case State::JustShown:
        QVERIFY2(viewer.start(), qPrintable(viewer.error()));
        break;
    case State::Playing:
        QVERIFY2(viewer.start(), qPrintable(viewer.error()));
        QVERIFY2(viewer.waitUntilPlaying(), qPrintable(viewer.error()));
        break;
    case State::Stopped:
        QVERIFY2(viewer.startStopped() >= 0, qPrintable(viewer.error()));
        break;
    case State::MouseMode: {
        const int frame = viewer.startStopped();
        QVERIFY2(frame >= 0, qPrintable(viewer.error()));
        QVERIFY2(viewer.movePointer(400, 300), qPrintable(viewer.error()));
        QVERIFY2(viewer.click(), qPrintable(viewer.error()));
        // A step on the next move shows that mouse mode is on.
        QVERIFY2(viewer.movePointer(400, 420), qPrintable(viewer.error()));
        QVERIFY2(viewer.waitForFrame(frameAfter(frame, 1)), qPrintable(viewer.error()));
        break;
    }
    }
    QVERIFY(viewer.isRunning());

    switch (way) {
    case Way::Escape:
        QVERIFY2(viewer.pressEscape(), qPrintable(viewer.error()));
        break;
    case Way::DoubleClick:
        QVERIFY2(viewer.movePointer(500, 350), qPrintable(viewer.error()));
        QVERIFY2(viewer.click(2), qPrintable(viewer.error()));
        break;
    case Way::CloseRequest:
        QVERIFY2(viewer.requestClose(), qPrintable(viewer.error()));
        break;
    }

    QVERIFY2(viewer.waitForExit(15000), qPrintable(viewer.error()));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

// Start-up runs picture decoding alongside the toolkit's own start; a race
// between the two shows only now and then, so the program is started many
// times over.
void EndingTest::startsAndEndsRepeatedly()
{
    constexpr int starts = 20;
    for (int start = 1; start <= starts; ++start) {
        Viewer &viewer = newViewer();
        const QString which = QStringLiteral("start %1 of %2: ").arg(start).arg(starts);
        QVERIFY2(viewer.start(), qPrintable(which + viewer.error()));
        QVERIFY2(viewer.pressEscape(), qPrintable(which + viewer.error()));
        QVERIFY2(viewer.waitForExit(15000), qPrintable(which + viewer.error()));
        QVERIFY2(viewer.exitStatus() == QProcess::NormalExit && viewer.exitCode() == 0,
                 qPrintable(which + QStringLiteral("exit status %1").arg(viewer.exitCode())));
        const QByteArray report = viewer.sanitizerReport();
        QVERIFY2(report.isEmpty(), qPrintable(which + QString::fromLocal8Bit(report)));
    }
}

QTEST_GUILESS_MAIN(EndingTest)
#include "tst_e2e_ending.moc"
