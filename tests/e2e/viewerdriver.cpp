/*
 * Drives one viewer process from the test and reads back what it shows. Each check goes through an
 * external X tool run by runTool, whose output is parsed by the xprop helpers or read line by
 * line. A screenshot is matched against the 24 frame crops loaded once by Frames::load, and each
 * match is kept in m_lastMatch so that failure texts can describe the last screenshot. Waits poll
 * with short pauses against a deadline, and a failing call leaves its reason in m_error.
 * Slow-motion watching stops the process with SIGSTOP and resumes it with SIGCONT between
 * screenshots, and always leaves it resumed on return.
 */
#include "viewerdriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

namespace e2e {

namespace {

// Time allowed for starting the viewer and for waiting on it after a kill in end().
constexpr int toolTimeoutMs = 15000;

// Between screenshots of a standing picture, so that a slow step has time to show.
constexpr int standingPauseMs = 60;

// Maps a character to the X keysym name xdotool expects; letters and digits name themselves, and
// any other character gives an empty name, which typeCharacter reports as an error.
QString keysymOf(char character)
{
    switch (character) {
    case ' ': return QStringLiteral("space");
    case '*': return QStringLiteral("asterisk");
    case '.': return QStringLiteral("period");
    case ',': return QStringLiteral("comma");
    case '/': return QStringLiteral("slash");
    case '+': return QStringLiteral("plus");
    case '-': return QStringLiteral("minus");
    case '=': return QStringLiteral("equal");
    default: break;
    }
    if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
        || (character >= '0' && character <= '9'))
        return QString(QLatin1Char(character));
    return {};
}

} // namespace

QString viewerProgram()
{
    return QStringLiteral(ENGINE_VIEWER_BINARY);
}

int frameAfter(int frame, int steps)
{
    // C++ % keeps the sign of the dividend, hence the second modulo: frame 2 with steps -5 gives
    // (-3 % 24 + 24) % 24 = 21.
    return ((frame + steps) % frameCount + frameCount) % frameCount;
}

QString ToolResult::describe(const QString &program) const
{
    // When the tool did not finish, err holds either the reason it could not start or the timeout
    // text that runTool wrote.
    if (!finished)
        return QStringLiteral("%1 did not finish (%2)").arg(program, QString::fromLocal8Bit(err).trimmed());
    return QStringLiteral("%1 exited with %2: %3").arg(program).arg(exitCode).arg(QString::fromLocal8Bit(err).trimmed());
}

ToolResult runTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    ToolResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        result.err = process.errorString().toLocal8Bit();
        return result;
    }
    // Closed so that a tool reading standard input sees its end at once instead of waiting for
    // input.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // Killed and then waited for, so that no process is left behind; finished stays false and
        // exitCode -1.
        process.kill();
        process.waitForFinished(timeoutMs);
        result.err = "timed out after " + QByteArray::number(timeoutMs) + " ms; " + process.readAllStandardError();
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

namespace xprop {

QByteArray typeName(const QByteArray &output)
{
    const qsizetype open = output.indexOf('(');
    // The type is the text between the first '(' and the next ')': "WM_NAME(STRING) = ..." gives
    // "STRING".
    const qsizetype close = output.indexOf(')', open);
    if (open < 0 || close < 0)
        return {};
    return output.mid(open + 1, close - open - 1);
}

std::optional<QByteArray> stringValue(const QByteArray &output)
{
    const qsizetype open = output.indexOf(" = \"");
    // The value runs from after ` = "` to the last quote, so quotes escaped inside it stay part of
    // it.
    const qsizetype close = output.lastIndexOf('"');
    if (open < 0 || close < open + 4)
        return std::nullopt;
    const QByteArray quoted = output.mid(open + 4, close - open - 4);
    QByteArray value;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        char c = quoted[i];
        // A backslash takes the character after it: \n becomes a newline, one to three octal
        // digits become one byte ("\101" gives 65, 'A'), and any other escaped character such as a
        // quote or backslash stands for itself. A backslash at the very end is kept as it is.
        if (c == '\\' && i + 1 < quoted.size()) {
            c = quoted[++i];
            if (c == 'n') {
                c = '\n';
            } else if (c >= '0' && c <= '7') {
                int code = c - '0';
                const auto octal = [&](qsizetype at) { return at < quoted.size() && quoted[at] >= '0' && quoted[at] <= '7'; };
                for (int digits = 1; digits < 3 && octal(i + 1); ++digits)
                    code = code * 8 + (quoted[++i] - '0');
                c = static_cast<char>(code);
            }
        }
        value += c;
    }
    return value;
}

std::optional<QList<qulonglong>> numbers(const QByteArray &output)
{
    const qsizetype equals = output.indexOf(" = ");
    if (equals < 0)
        return std::nullopt;
    QList<qulonglong> values;
    for (const QByteArray &field : output.mid(equals + 3).trimmed().split(',')) {
        bool ok = false;
        // Base 0 accepts xprop's 0x-prefixed hexadecimal as well as decimal, so "0x1, 0x6" gives 1
        // and 6; a field that fails to parse rejects the whole list.
        const qulonglong value = field.trimmed().toULongLong(&ok, 0);
        if (!ok)
            return std::nullopt;
        values.append(value);
    }
    return values;
}

std::optional<QSize> sizeHint(const QByteArray &output, const QByteArray &which)
{
    const QByteArray label = "program specified " + which + " size:";
    for (const QByteArray &line : output.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Only the first line with the label counts: "program specified minimum size: 1018 by 736"
        // gives the words 1018, by, 736, and any other shape on that line gives no size.
        if (!trimmed.startsWith(label))
            continue;
        const QList<QByteArray> words = trimmed.mid(label.size()).simplified().split(' ');
        bool widthOk = false;
        bool heightOk = false;
        if (words.size() == 3 && words[1] == "by") {
            const QSize size(words[0].toInt(&widthOk), words[2].toInt(&heightOk));
            if (widthOk && heightOk)
                return size;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace xprop

QString Motion::describe() const
{
    QStringList frames;
    for (const int frame : seen)
        frames.append(QString::number(frame));
    return QStringLiteral("%1 steps forwards, %2 backwards; frames seen: %3")
        .arg(forwards)
        .arg(backwards)
        .arg(frames.join(QLatin1Char(' ')));
}

QString Frames::load()
{
    const QDir dir(QStringLiteral(ENGINE_VIEWER_FRAMES_DIR));
    for (int frame = 0; frame < frameCount; ++frame) {
        // Width 2 padded with '0' gives Image01.jpg for frame 0 up to Image24.jpg for frame 23.
        const QString path = dir.filePath(QStringLiteral("Image%1.jpg").arg(frame + 1, 2, 10, QLatin1Char('0')));
        const QImage picture(path);
        if (picture.isNull())
            return QStringLiteral("cannot decode %1").arg(path);
        if (picture.width() < clientSize.width() || picture.height() < clientSize.height())
            return QStringLiteral("%1 is smaller than the client area").arg(path);
        // Every crop is RGB32, as meanAbsoluteDifference requires, and exactly clientSize, as
        // match compares only shots of that size.
        m_crops[frame] = picture.convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(0, 0), clientSize));
    }
    // Frames that look the same in the client area could not be told apart on screen.
    for (int a = 0; a < frameCount; ++a) {
        // Each of the 276 pairs is compared; the first equal pair ends the load with an error.
        for (int b = a + 1; b < frameCount; ++b) {
            if (m_crops[a] == m_crops[b])
                return QStringLiteral("frames %1 and %2 show the same client area").arg(a).arg(b);
        }
    }
    return {};
}

double meanAbsoluteDifference(const QImage &a, const QImage &b, double enough)
{
    Q_ASSERT(a.size() == b.size() && a.format() == QImage::Format_RGB32 && b.format() == QImage::Format_RGB32);
    // Three channels per pixel: for 1018 x 736 pixels that is 2,247,744 samples, and the result is
    // the summed difference divided by them.
    const double samples = 3.0 * a.width() * a.height();
    const double limit = enough * samples;
    std::uint64_t total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = rowA[x];
            const QRgb pb = rowB[x];
            total += static_cast<std::uint64_t>(std::abs(qRed(pa) - qRed(pb)) + std::abs(qGreen(pa) - qGreen(pb))
                                                + std::abs(qBlue(pa) - qBlue(pb)));
        }
        // Checked once per row: once the running total passes enough times samples, the full mean
        // can only be larger, so the partial mean, already above enough, is returned.
        if (static_cast<double>(total) > limit)
            return static_cast<double>(total) / samples;
    }
    return static_cast<double>(total) / samples;
}

bool Frames::Match::identified() const
{
    // Same decoder on both sides, so a frame on screen matches all but exactly.
    constexpr double nearExact = 0.5;
    // Example: a best of 0.3 with a second of 1.5 identifies, since 1.2 < 1.5; with a second of
    // 1.0 it does not, so a screenshot caught between two frames gives no frame.
    return best >= 0 && second >= 0 && bestDifference <= nearExact && bestDifference * 4 < secondDifference;
}

QString Frames::Match::describe() const
{
    if (best < 0)
        return QStringLiteral("no usable screenshot");
    return QStringLiteral("nearest frame %1 (difference %2), next frame %3 (difference %4)")
        .arg(best)
        .arg(bestDifference, 0, 'g', 4)
        .arg(second)
        .arg(secondDifference, 0, 'g', 4);
}

Frames::Match Frames::match(const QImage &shot) const
{
    Match result;
    // A missing or failed screenshot is a null image of another size, which leaves best at -1, and
    // identified() is then false.
    if (shot.size() != clientSize)
        return result;
    const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
    double bestDifference = std::numeric_limits<double>::infinity();
    double secondDifference = std::numeric_limits<double>::infinity();
    for (int frame = 0; frame < frameCount; ++frame) {
        // Anything beyond the second best is of no interest.
        const double difference = meanAbsoluteDifference(rgb, m_crops[frame], secondDifference);
        if (difference < bestDifference) {
            // A new best pushes the old best down to second, so both stay the two nearest frames
            // seen so far.
            result.second = result.best;
            secondDifference = bestDifference;
            result.best = frame;
            bestDifference = difference;
        } else if (difference < secondDifference) {
            result.second = frame;
            secondDifference = difference;
        }
    }
    result.bestDifference = bestDifference;
    result.secondDifference = secondDifference;
    return result;
}

Viewer::Viewer(const Frames &frames) : m_frames(frames) {}

Viewer::~Viewer()
{
    end();
}

void Viewer::closeStandardErrorAtStart()
{
    // Runs in the child between fork and exec, so only the viewer starts without standard error.
    m_process.setChildProcessModifier([] { ::close(STDERR_FILENO); });
}

bool Viewer::start()
{
    m_process.setProgram(viewerProgram());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(toolTimeoutMs)) {
        m_error = QStringLiteral("cannot start the viewer: %1").arg(m_process.errorString());
        return false;
    }
    // A sanitized build decodes and starts up slowly; allow for it.
    const QDeadlineTimer deadline(60000);
    ToolResult found;
    // Checked every round so that a viewer that dies while loading fails at once with its stderr
    // instead of after the full minute.
    while (!deadline.hasExpired()) {
        if (!isRunning()) {
            m_error = QStringLiteral("the viewer %1 before its window showed; its stderr: %2")
                          .arg(endDescription(), QString::fromLocal8Bit(standardError()));
            return false;
        }
        // Looks for visible windows of this process only; found.ok() stays false until the search
        // finds one, and the loop retries every 50 ms.
        found = runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--pid"), QString::number(m_process.processId())});
        if (found.ok())
            break;
        QTest::qWait(50);
    }
    if (!found.ok()) {
        m_error = QStringLiteral("the viewer's window did not show within a minute; its stderr: %1")
                      .arg(QString::fromLocal8Bit(standardError()));
        return false;
    }
    const QList<QByteArray> ids = found.out.trimmed().split('\n');
    // Exactly one visible window is required, since every later tool addresses the window by this
    // id.
    if (ids.size() != 1) {
        m_error = QStringLiteral("expected one visible window, found: %1").arg(QString::fromLatin1(found.out));
        return false;
    }
    m_windowId = QString::fromLatin1(ids.first().trimmed());
    return true;
}

QString Viewer::endDescription() const
{
    // Gives one of three texts: still running, crashed with Qt's error text, or the exit status.
    if (isRunning())
        return QStringLiteral("still runs");
    if (m_process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed (%1)").arg(m_process.errorString());
    return QStringLiteral("exited with status %1").arg(m_process.exitCode());
}

bool Viewer::waitUntilPlaying(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const int frame = frameOnScreen();
        // Both -1 (no frame identified) and 0 (the loading frame) keep the wait going.
        if (frame > 0)
            return true;
        QTest::qWait(20);
    }
    m_error = QStringLiteral("the animation did not start within %1 ms; last screenshot: %2")
                  .arg(timeoutMs)
                  .arg(m_lastMatch.describe());
    return false;
}

int Viewer::startStopped()
{
    // Stops at the first failing step, whose error stays in m_error; the space stops the
    // animation, and the standing frame is then returned.
    if (!start() || !waitUntilPlaying() || !typeCharacter(' '))
        return -1;
    return waitForStandingFrame();
}

bool Viewer::waitForFocus(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray focused;
    while (!deadline.hasExpired()) {
        const ToolResult result = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
        focused = result.out.trimmed();
        // Succeeds only when xdotool ran without error and printed this window's id.
        if (result.ok() && focused == m_windowId.toLatin1())
            return true;
        QTest::qWait(50);
    }
    m_error = QStringLiteral("the window %1 did not get the focus; it is on %2").arg(m_windowId, QString::fromLatin1(focused));
    return false;
}

QByteArray Viewer::property(const QString &name)
{
    const ToolResult result = runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), m_windowId, name});
    if (!result.ok()) {
        m_error = result.describe(QStringLiteral("xprop"));
        return {};
    }
    return result.out;
}

QSize Viewer::clientAreaSize()
{
    const ToolResult result = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), m_windowId});
    if (!result.ok()) {
        m_error = result.describe(QStringLiteral("xwininfo"));
        return {};
    }
    int width = -1;
    int height = -1;
    for (const QByteArray &line : result.out.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The numbers after "Width:" (6 characters) and "Height:" (7) are read; a missing line
        // leaves -1, and a failed xwininfo returns an invalid size.
        if (trimmed.startsWith("Width:"))
            width = trimmed.mid(6).trimmed().toInt();
        else if (trimmed.startsWith("Height:"))
            height = trimmed.mid(7).trimmed().toInt();
    }
    return {width, height};
}

QImage Viewer::screenshot()
{
    // PPM: uncompressed, so the screenshot costs little beyond reading the window.
    const ToolResult result = runTool(QStringLiteral("import"),
                                      {QStringLiteral("-silent"), QStringLiteral("-window"), m_windowId,
                                       QStringLiteral("ppm:-")});
    if (!result.ok()) {
        m_error = result.describe(QStringLiteral("import"));
        return {};
    }
    // "ppm:-" made import write the picture to standard output, which is decoded here from memory.
    QImage shot = QImage::fromData(result.out, "PPM");
    if (shot.isNull())
        m_error = QStringLiteral("cannot read the screenshot");
    return shot;
}

int Viewer::frameOnScreen()
{
    const QImage shot = screenshot();
    // Kept even when nothing is identified, so that later error texts can describe this
    // screenshot.
    m_lastMatch = m_frames.match(shot);
    return m_lastMatch.identified() ? m_lastMatch.best : -1;
}

int Viewer::waitForStandingFrame(int timeoutMs, int shots)
{
    const QDeadlineTimer deadline(timeoutMs);
    int frame = -1;
    int seen = 0;
    while (!deadline.hasExpired()) {
        const int now = frameOnScreen();
        // An unidentified shot resets the count to 0 and a new frame to 1: with 4 shots, 5 5 -1 5
        // 5 5 5 returns 5 only at the last shot. With the 60 ms pause, a frame must stand for at
        // least three pauses.
        if (now >= 0 && now == frame) {
            if (++seen >= shots)
                return frame;
        } else {
            frame = now;
            seen = now >= 0 ? 1 : 0;
        }
        QTest::qWait(standingPauseMs);
    }
    m_error = QStringLiteral("no frame stood still within %1 ms; last screenshot: %2").arg(timeoutMs).arg(m_lastMatch.describe());
    return -1;
}

bool Viewer::waitForFrame(int frame, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (frameOnScreen() == frame)
            return true;
        QTest::qWait(20);
    }
    m_error = QStringLiteral("frame %1 did not show within %2 ms; last screenshot: %3")
                  .arg(frame)
                  .arg(timeoutMs)
                  .arg(m_lastMatch.describe());
    return false;
}

bool Viewer::waitForOtherFrame(int frame, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const int now = frameOnScreen();
        // An unidentified screenshot counts as neither the old frame nor another one.
        if (now >= 0 && now != frame)
            return true;
        QTest::qWait(20);
    }
    m_error = QStringLiteral("the screen still shows frame %1 after %2 ms; last screenshot: %3")
                  .arg(frame)
                  .arg(timeoutMs)
                  .arg(m_lastMatch.describe());
    return false;
}

bool Viewer::standsAt(int frame, int shots)
{
    // The first screenshot is taken without a pause; any screenshot that is not `frame`, including
    // an unidentified one, fails at once.
    for (int shot = 0; shot < shots; ++shot) {
        if (shot > 0)
            QTest::qWait(standingPauseMs);
        const int now = frameOnScreen();
        if (now != frame) {
            m_error = QStringLiteral("expected frame %1 to stand, screenshot %2 shows: %3")
                          .arg(frame)
                          .arg(shot + 1)
                          .arg(m_lastMatch.describe());
            return false;
        }
    }
    return true;
}

bool Viewer::sendSignal(int number)
{
    // Sends the signal straight to the viewer's process id with the POSIX kill call; errno gives
    // the reason it failed.
    if (::kill(static_cast<pid_t>(m_process.processId()), number) != 0) {
        m_error = QStringLiteral("cannot signal the viewer: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// Stopping takes effect asynchronously; /proc tells when it has.
bool Viewer::waitUntilFrozen()
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (!stat.open(QIODevice::ReadOnly))
            break;
        // The file is opened anew on each round so that each read sees the current state.
        const QByteArray line = stat.readAll();
        stat.close();
        // The state follows the command name, which is in parentheses.
        const qsizetype close = line.lastIndexOf(')');
        // A line reads "pid (name) state ...", and the name may itself contain ')', so the state
        // is the character two past the last ')'; 'T' means stopped. A file that cannot be opened,
        // as when the process is gone, ends the wait with the error.
        if (close >= 0 && close + 2 < line.size() && line[close + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    m_error = QStringLiteral("the viewer did not stop on SIGSTOP");
    return false;
}

bool Viewer::freeze()
{
    // Only waits when the signal was sent.
    return sendSignal(SIGSTOP) && waitUntilFrozen();
}

bool Viewer::thaw()
{
    return sendSignal(SIGCONT);
}

// At a mouse pace the animation runs at a thousand frames per second and
// more, far faster than screenshots can be taken, so sampling it would show
// frames in no telling order. Instead the program is frozen for each
// screenshot and let run for a moment in between, the moment adjusted so
// that it moves about one frame: doubled while nothing moved, so that the
// start pace of some 30 ms a frame is reached in a few looks, halved when it
// moved too far. Moments that took far longer than asked (the machine was
// busy) tell nothing about the direction and are left out.
Motion Viewer::watchInSlowMotion(int steps, int timeoutMs)
{
    using namespace std::chrono;
    Motion motion;
    const QDeadlineTimer deadline(timeoutMs);
    // Starts at 1 ms per run; it grows to at most 250 ms and shrinks to no less than 100
    // microseconds.
    microseconds moment(1000);
    int previous = -1;
    if (!freeze()) {
        // Resumed in case the signal arrived but the stop was not seen in time.
        thaw();
        return motion;
    }
    while (motion.forwards + motion.backwards < steps && !deadline.hasExpired()) {
        const int frame = frameOnScreen();
        if (frame < 0) {
            m_error = QStringLiteral("a screenshot of the frozen program shows no single frame: %1").arg(m_lastMatch.describe());
            break;
        }
        // Records a frame only when it differs from the last one recorded, so repeated looks at a
        // standing frame add nothing.
        if (motion.seen.isEmpty() || motion.seen.last() != frame)
            motion.seen.append(frame);
        if (previous >= 0) {
            // The forward distance from the previous frame: previous 22 and frame 1 give ((1 - 22)
            // % 24 + 24) % 24 = 3, a forward step; previous 1 and frame 22 give 21, counted as
            // backwards, being at least 24 - 3.
            const int step = frameAfter(frame, -previous);
            if (step == 0) {
                moment = std::min(moment * 2, microseconds(250000));
            } else if (step <= 3) {
                ++motion.forwards;
            } else if (step >= frameCount - 3) {
                ++motion.backwards;
            } else {
                // A jump of 4 to 20 frames cannot be told apart from either direction, so it
                // counts for neither and the moment is halved.
                moment = std::max(moment / 2, microseconds(100));
            }
        }
        const auto begin = steady_clock::now();
        if (!thaw())
            break;
        std::this_thread::sleep_for(moment);
        if (!freeze())
            break;
        // With a moment of 1 ms, a run that took longer than 5 ms sets previous to -1, so the next
        // screenshot is recorded but no step is counted from it.
        previous = steady_clock::now() - begin > moment * 3 + milliseconds(2) ? -1 : frame;
    }
    // Resumed on every way out of the loop, so the viewer is never left stopped.
    thaw();
    return motion;
}

bool Viewer::xdotool(const QStringList &arguments)
{
    const ToolResult result = runTool(QStringLiteral("xdotool"), arguments);
    if (!result.ok()) {
        // The error names the whole command line, so a failed key or click shows which one it was.
        m_error = result.describe(QStringLiteral("xdotool ") + arguments.join(QLatin1Char(' ')));
        return false;
    }
    return true;
}

bool Viewer::hasFocus()
{
    const ToolResult result = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    return result.ok() && result.out.trimmed() == m_windowId.toLatin1();
}

// Activated through the window manager only when it is not focused already,
// so that typing also works on a display without one.
bool Viewer::focus()
{
    // Short-circuits: a window that already has the focus is not activated again.
    return hasFocus() || xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_windowId});
}

bool Viewer::typeCharacter(char character)
{
    const QString keysym = keysymOf(character);
    if (keysym.isEmpty()) {
        // The character's numeric code is shown, since the character itself may not print.
        m_error = QStringLiteral("no key name for character %1").arg(int(character));
        return false;
    }
    return pressKey(keysym);
}

bool Viewer::pressEscape()
{
    return pressKey(QStringLiteral("Escape"));
}

// Sent to the focused window rather than with --window: a key that ends the
// program takes the window away between press and release, and xdotool then
// fails to send the release, which leaves the key held down and repeating
// into every later window on the display.
bool Viewer::pressKey(const QString &keysym)
{
    // Typing needs the focus; when focus() fails, no key is sent.
    return focus() && xdotool({QStringLiteral("key"), keysym});
}

bool Viewer::movePointer(int x, int y)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_windowId, QString::number(x), QString::number(y)});
}

bool Viewer::click(int count)
{
    // Well inside the usual double-click interval, so two clicks make one double-click.
    return xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count), QStringLiteral("--delay"),
                    QStringLiteral("40"), QStringLiteral("1")});
}

bool Viewer::requestClose()
{
    // -i makes wmctrl read the window id as a number rather than as a window title.
    const ToolResult result = runTool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), m_windowId});
    if (!result.ok()) {
        m_error = result.describe(QStringLiteral("wmctrl"));
        return false;
    }
    return true;
}

bool Viewer::waitForExit(int timeoutMs)
{
    // A process that has already ended counts as exited without waiting.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    if (m_process.waitForFinished(timeoutMs))
        return true;
    m_error = QStringLiteral("the viewer still runs after %1 ms").arg(timeoutMs);
    return false;
}

void Viewer::end()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Killed and then waited for, so that its exit status and stderr are final; the destructor
        // calls this too.
        m_process.kill();
        m_process.waitForFinished(toolTimeoutMs);
    }
}

QByteArray Viewer::standardError()
{
    // Reading drains QProcess's buffer, so the text is collected in m_stderr, and each call
    // returns all output so far.
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

QByteArray Viewer::sanitizerReport()
{
    const QByteArray text = standardError();
    // Any of the three sanitizer markers returns the whole stderr; without them the result is
    // empty.
    if (text.contains("runtime error") || text.contains("AddressSanitizer") || text.contains("LeakSanitizer"))
        return text;
    return {};
}

void ViewerTestCase::initTestCase()
{
    // Runs once before the class's test functions; a frame that fails to load fails the test class
    // here.
    const QString error = frames.load();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

Viewer &ViewerTestCase::newViewer()
{
    // Replacing the pointer destroys the previous viewer, whose destructor ends its process; the
    // viewer keeps a reference to frames, which the test case outlives it with.
    m_viewer = std::make_unique<Viewer>(frames);
    return *m_viewer;
}

void ViewerTestCase::cleanup()
{
    if (!m_viewer)
        return;
    // Read before end(), because killing a running process would itself leave a crash exit status
    // and be taken for a crash of the viewer.
    const bool crashed = !m_viewer->isRunning() && m_viewer->exitStatus() == QProcess::CrashExit;
    m_viewer->end();
    if (crashed) {
        const QByteArray output = m_viewer->standardError();
        // Released before QFAIL, which returns from cleanup, so no viewer is kept past the failed
        // test function.
        m_viewer.reset();
        QFAIL(qPrintable(QStringLiteral("the viewer crashed; its stderr: %1").arg(QString::fromLocal8Bit(output))));
    }
    // Checked after end(), so the report includes everything the viewer wrote up to its exit.
    const QByteArray report = m_viewer->sanitizerReport();
    m_viewer.reset();
    QVERIFY2(report.isEmpty(), report.constData());
}

} // namespace e2e
