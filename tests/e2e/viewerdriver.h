#ifndef VIEWERDRIVER_H
#define VIEWERDRIVER_H

// Drives the real engine-viewer binary on the test's X display with the
// usual X tools (xdotool, xprop, xwininfo, wmctrl, import), and tells which
// frame it shows by comparing screenshots with the frame pictures.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace e2e {

inline constexpr int frameCount = 24;
inline constexpr QSize clientSize{1018, 736};

// The engine-viewer binary under test.
QString viewerProgram();

// The frame `steps` frames after `frame`, wrapping around the 24.
int frameAfter(int frame, int steps);

struct ToolResult
{
    bool finished = false; // ended by itself within the time allowed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool ok() const { return finished && exitCode == 0; }
    QString describe(const QString &program) const;
};

// Runs a tool to its end; kills it when it takes longer than timeoutMs.
ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs = 15000);

// Reading xprop's output.
namespace xprop {
// The string of `NAME(TYPE) = "..."`, with xprop's escapes undone.
std::optional<QByteArray> stringValue(const QByteArray &output);
// The type in `NAME(TYPE) ...`.
QByteArray typeName(const QByteArray &output);
// The numbers of `NAME(TYPE) = 0x1, 0x6, ...`.
std::optional<QList<qulonglong>> numbers(const QByteArray &output);
// "program specified <which> size: W by H" of WM_NORMAL_HINTS; which is "minimum" or "maximum".
std::optional<QSize> sizeHint(const QByteArray &output, const QByteArray &which);
} // namespace xprop

// What the client area shows of each frame: its top-left 1018 x 736 pixels.
class Frames
{
public:
    // Decodes Image01.jpg ... Image24.jpg from the frames directory the
    // program was built with; returns an error text, empty on success.
    QString load();

    const QImage &crop(int frame) const { return m_crops.at(frame); }

    struct Match
    {
        int best = -1;
        double bestDifference = 0; // mean absolute difference per channel, 0..255
        int second = -1;
        double secondDifference = 0;

        // Near-exact to one frame, and clearly nearer to it than to any
        // other, so that a screenshot between two frames is never taken
        // for either of them.
        bool identified() const;
        QString describe() const;
    };
    Match match(const QImage &shot) const;

private:
    std::array<QImage, frameCount> m_crops;
};

// Mean absolute difference per colour channel of two same-sized RGB32
// images. Stops early, returning some value above `enough`, once the result
// can no longer be below it.
double meanAbsoluteDifference(const QImage &a, const QImage &b, double enough);

// Frame steps seen while watching the animation in slow motion.
struct Motion
{
    int forwards = 0;  // steps of 1 to 3 frames forwards
    int backwards = 0; // steps of 1 to 3 frames backwards
    QList<int> seen;   // the frames seen, each different from the one before

    QString describe() const;
};

// One running viewer process and its window. Ends the process when destroyed.
class Viewer
{
public:
    explicit Viewer(const Frames &frames);
    ~Viewer();
    Viewer(const Viewer &) = delete;
    Viewer &operator=(const Viewer &) = delete;

    // How the program is launched: its environment, and whether it starts
    // with its standard error closed. Set before start().
    void setEnvironment(const QProcessEnvironment &environment) { m_process.setProcessEnvironment(environment); }
    void closeStandardErrorAtStart();

    // Starts the program and waits until its window is shown.
    bool start();
    // Waits until the animation has left frame 0, the one shown while loading.
    bool waitUntilPlaying(int timeoutMs = 30000);
    // Starts the program, lets it play, and stops it with a space; returns
    // the frame it stands at, or -1.
    int startStopped();
    // The failure of the last call that reported one.
    const QString &error() const { return m_error; }

    QString windowId() const { return m_windowId; }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // Polls until the window has the keyboard focus.
    bool waitForFocus(int timeoutMs = 20000);
    // `xprop -id` output for one property, empty when it cannot be read.
    QByteArray property(const QString &name);
    // xwininfo's "Width:" and "Height:" of the window.
    QSize clientAreaSize();

    // Screenshot of the program's own window (not the frame around it).
    QImage screenshot();
    // The frame on screen now, or -1 when the screenshot shows no single frame.
    int frameOnScreen();
    const Frames::Match &lastMatch() const { return m_lastMatch; }
    // Polls until `shots` screenshots in a row show the same frame; returns
    // it, or -1 when that does not happen within timeoutMs.
    int waitForStandingFrame(int timeoutMs = 20000, int shots = 4);
    // Polls until the screen shows `frame`.
    bool waitForFrame(int frame, int timeoutMs = 20000);
    // Polls until the screen shows a frame other than `frame`.
    bool waitForOtherFrame(int frame, int timeoutMs = 20000);
    // True when each of `shots` screenshots in a row shows `frame`.
    bool standsAt(int frame, int shots = 4);
    // Watches the running animation in slow motion until `steps` small
    // steps were seen, or timeoutMs passed.
    Motion watchInSlowMotion(int steps = 6, int timeoutMs = 60000);

    // Stops the process (SIGSTOP) until thaw(); what the display sends it
    // meanwhile waits in its queue, as it would behind a long pause.
    bool freeze();
    bool thaw();

    // Types one character with the window focused, as a user would.
    bool typeCharacter(char character);
    bool pressEscape();
    // Moves the pointer to (x, y) in the window's own coordinates.
    bool movePointer(int x, int y);
    // Clicks the left button where the pointer is, `count` times in quick succession.
    bool click(int count = 1);
    // Asks the window manager to close the window.
    bool requestClose();

    // Waits for the process to end; true once it has.
    bool waitForExit(int timeoutMs = 10000);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

    // Kills the process if it still runs.
    void end();
    // What the program printed on stderr so far.
    QByteArray standardError();
    // The program's stderr if a sanitizer reported an error in it; empty when none did.
    QByteArray sanitizerReport();

private:
    bool hasFocus();
    bool focus();
    QString endDescription() const;
    bool pressKey(const QString &keysym);
    bool xdotool(const QStringList &arguments);
    bool sendSignal(int number);
    bool waitUntilFrozen();

    const Frames &m_frames;
    QProcess m_process;
    QString m_windowId;
    QString m_error;
    QByteArray m_stderr;
    Frames::Match m_lastMatch;
};

// Shared by the test classes: the frames, decoded once, and a fresh viewer
// for each test function, ended afterwards. A sanitizer report in the
// viewer's output fails the test function that ran it.
class ViewerTestCase : public QObject
{
    Q_OBJECT

protected:
    // A new viewer, not started yet; replaces the one before.
    Viewer &newViewer();

    Frames frames;

private slots:
    void initTestCase();
    void cleanup();

private:
    std::unique_ptr<Viewer> m_viewer;
};

} // namespace e2e

#endif
