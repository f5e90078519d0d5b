// Starting the program however a user or a launcher does it: the window plays
// without being clicked first, also where nothing activates new windows; a
// closed standard error does not stop it; and without a display it says so in
// one line and ends with status 1.

#include "viewerdriver.h"

#include <QTest>

using namespace e2e;

class StartTest : public ViewerTestCase
{
    Q_OBJECT

private slots:
    void playsWithoutAClick();
    void startsWithStandardErrorClosed();
    void withoutADisplay_data();
    void withoutADisplay();
};

// Run on displays with and without a window manager that focuses new
// windows: the program asks for the focus itself, plays, and a typed Esc
// reaches it without the test activating it.
void StartTest::playsWithoutAClick()
{
    Viewer &viewer = newViewer();
    QVERIFY2(viewer.start(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitForFocus(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitUntilPlaying(20000), qPrintable(viewer.error()));

    QVERIFY2(viewer.pressEscape(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitForExit(15000), qPrintable(viewer.error()));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

// As some launchers start programs, and without a runtime directory, so that
// the toolkit has a warning to write where standard error used to be.
void StartTest::startsWithStandardErrorClosed()
{
    Viewer &viewer = newViewer();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    viewer.setEnvironment(environment);
    viewer.closeStandardErrorAtStart();

    QVERIFY2(viewer.start(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitUntilPlaying(20000), qPrintable(viewer.error()));
    QVERIFY2(viewer.pressEscape(), qPrintable(viewer.error()));
    QVERIFY2(viewer.waitForExit(15000), qPrintable(viewer.error()));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

void StartTest::withoutADisplay_data()
{
    QTest::addColumn<QStringList>("variables"); // NAME=value to set; NAME alone to unset
    QTest::addColumn<QString>("tried");          // how the message names the display tried

    QTest::newRow("no display set") << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                                    << "DISPLAY is not set";
    QTest::newRow("display with no server") << QStringList{"DISPLAY=:987", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
                                            << "DISPLAY=\":987\"";
    QTest::newRow("chosen platform cannot start")
        << QStringList{"DISPLAY", "WAYLAND_DISPLAY=no-such-display", "QT_QPA_PLATFORM=wayland"}
        << "WAYLAND_DISPLAY=\"no-such-display\"";
}

void StartTest::withoutADisplay()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, tried);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : variables) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        if (equals < 0)
            environment.remove(variable);
        else
            environment.insert(variable.left(equals), variable.mid(equals + 1));
    }

    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.start(viewerProgram(), {});
    QVERIFY2(viewer.waitForStarted(), qPrintable(viewer.errorString()));
    // Bounded: a start that cannot open a display must end, not wait.
    QVERIFY2(viewer.waitForFinished(10000), "the viewer still runs 10 s after a start without a display");

    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit); // no abort, so no core file
    QCOMPARE(viewer.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(viewer.readAllStandardError());
    QVERIFY2(error.endsWith(QLatin1Char('\n')) && error.count(QLatin1Char('\n')) == 1, qPrintable(error));
    QVERIFY2(error.startsWith(QLatin1String("engine-viewer: the viewer needs a display")), qPrintable(error));
    QVERIFY2(error.contains(tried), qPrintable(error));
    QVERIFY(viewer.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(StartTest)
#include "tst_e2e_start.moc"
