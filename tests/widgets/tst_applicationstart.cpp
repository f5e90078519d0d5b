/*
 * Checks how ApplicationStart prepares startup. For each mix of DISPLAY, WAYLAND_DISPLAY and
 * QT_QPA_PLATFORM, it must give the expected argument list and a no-display message that names
 * what it found. Closed standard input and error must come back as the null device. Environment
 * sets the variables for one row and restores them on destruction, so rows don't leak into each
 * other.
 */
#include "applicationstart.h"

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const variables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// Sets the three variables for one row ("" unsets) and restores them after.
class Environment
{
public:
    explicit Environment(const QStringList &values)
    {
        for (int i = 0; i < 3; ++i) {
            // Both the value and whether it was set are kept, because qgetenv returns an empty
            // array for an unset variable and cannot tell the two apart.
            m_saved[i] = qgetenv(variables[i]);
            m_wasSet[i] = qEnvironmentVariableIsSet(variables[i]);
            // An empty value means unset, so no row can set a variable to the empty string.
            if (values[i].isEmpty())
                qunsetenv(variables[i]);
            else
                qputenv(variables[i], values[i].toLocal8Bit());
        }
    }
    ~Environment()
    {
        for (int i = 0; i < 3; ++i) {
            if (m_wasSet[i])
                qputenv(variables[i], m_saved[i]);
            else
                qunsetenv(variables[i]);
        }
    }

private:
    QByteArray m_saved[3];
    bool m_wasSet[3] = {};
};

} // namespace

class tst_ApplicationStart : public QObject
{
    Q_OBJECT

private slots:
    void platformChoice_data();
    void platformChoice();
    void closedStreamsBecomeTheNullDevice();
};

// When DISPLAY is set and no platform is chosen, "-platform xcb;wayland" is added, so X11 is tried
// first and Wayland after it. With no DISPLAY, or with QT_QPA_PLATFORM set, the program name
// stands alone. The message ends with the variables it saw, in parentheses: values quoted, and
// DISPLAY reported as not set when it is missing.
void tst_ApplicationStart::platformChoice_data()
{
    QTest::addColumn<QStringList>("environment"); // DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("tried");

    const QStringList x11First{"engine-viewer", "-platform", "xcb;wayland"};
    const QStringList nameOnly{"engine-viewer"};
    QTest::newRow("X11 session") << QStringList{":0", "", ""} << x11First << "(DISPLAY=\":0\")";
    QTest::newRow("Wayland session with X11 beside it")
        << QStringList{":1", "wayland-0", ""} << x11First << "(DISPLAY=\":1\", WAYLAND_DISPLAY=\"wayland-0\")";
    QTest::newRow("Wayland alone") << QStringList{"", "wayland-0", ""} << nameOnly
                                   << "(DISPLAY is not set, WAYLAND_DISPLAY=\"wayland-0\")";
    QTest::newRow("platform chosen by the user")
        << QStringList{":0", "wayland-0", "wayland"} << nameOnly
        << "(DISPLAY=\":0\", WAYLAND_DISPLAY=\"wayland-0\", QT_QPA_PLATFORM=\"wayland\")";
    QTest::newRow("no display") << QStringList{"", "", ""} << nameOnly << "(DISPLAY is not set)";
}

void tst_ApplicationStart::platformChoice()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, tried);
    const Environment set(environment);

    ApplicationStart start;
    start.finish();

    QStringList given;
    for (int i = 0; i < start.argumentCount(); ++i)
        given << QString::fromLocal8Bit(start.arguments()[i]);
    QCOMPARE(given, arguments);
    // The list must end with a null pointer, as argv does.
    QVERIFY(!start.arguments()[start.argumentCount()]);
    const QString message = ApplicationStart::noDisplayMessage();
    QVERIFY2(message.startsWith(QLatin1String("engine-viewer: the viewer needs a display")), qPrintable(message));
    QVERIFY2(message.endsWith(tried), qPrintable(message));
}

// Standard input and error closed, as a launcher may leave them: both become
// the null device, and standard output is left as it was.
void tst_ApplicationStart::closedStreamsBecomeTheNullDevice()
{
    // The duplicates keep the real streams so that they can be put back afterwards.
    const int savedInput = dup(STDIN_FILENO);
    const int savedError = dup(STDERR_FILENO);
    QVERIFY(savedInput >= 0 && savedError >= 0);
    const int outputFlags = fcntl(STDOUT_FILENO, F_GETFL);
    close(STDIN_FILENO);
    close(STDERR_FILENO);

    ApplicationStart::makeStandardStreamsValid();

    char input[2];
    const ssize_t got = read(STDIN_FILENO, input, sizeof input);
    const ssize_t put = write(STDERR_FILENO, "x", 1);
    const int inputFlags = fcntl(STDIN_FILENO, F_GETFL);
    const int errorFlags = fcntl(STDERR_FILENO, F_GETFL);
    // The streams are restored before any check, because a failing check returns at once and would
    // leave them replaced.
    dup2(savedInput, STDIN_FILENO);
    dup2(savedError, STDERR_FILENO);
    close(savedInput);
    close(savedError);

    // Flags other than -1 show that both descriptors are open again.
    QVERIFY(inputFlags != -1 && errorFlags != -1);
    QCOMPARE(got, ssize_t(0)); // the null device: end of input at once
    QCOMPARE(put, ssize_t(1));
    QCOMPARE(fcntl(STDOUT_FILENO, F_GETFL), outputFlags);
}

QTEST_APPLESS_MAIN(tst_ApplicationStart)
#include "tst_applicationstart.moc"
