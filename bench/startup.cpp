#include "startup.h"

#include "screenprobe.h"

#include <QFileInfo>

#include <thread>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Pause between two looks at the screen. With the look itself this makes one
// look about every millisecond, which leaves the server to the program watched
// nine tenths of the time.
constexpr auto pollInterval = 500us;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

WatchedStart::WatchedStart(ScreenProbe &probe, const QString &program) : m_probe(probe), m_program(program)
{
    // Whatever the program reports (sanitizers included) reaches the log.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
}

WatchedStart::~WatchedStart()
{
    stop();
}

bool WatchedStart::hasEnded()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    return m_process.waitForFinished(0);
}

std::optional<double> WatchedStart::runUntilShown(const PictureMatcher &expected, std::chrono::milliseconds timeout)
{
    const QString name = QFileInfo(m_program).fileName();
    const Clock::time_point start = Clock::now();
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(name, m_process.errorString());
        return std::nullopt;
    }
    while (Clock::now() - start < timeout) {
        if (hasEnded()) {
            m_error = m_process.exitStatus() == QProcess::CrashExit
                ? QStringLiteral("%1 crashed before showing a picture").arg(name)
                : QStringLiteral("%1 ended (exit status %2) before showing a picture").arg(name).arg(m_process.exitCode());
            return std::nullopt;
        }
        if (!m_window)
            m_window = m_probe.findWindowOf(m_process.processId());
        if (m_window) {
            // The picture was there when the server read it, which is after
            // this moment; taking the time before asking keeps the figure
            // from including the probe's own round trip.
            const Clock::time_point asked = Clock::now();
            const auto sample = m_probe.sampleRows(m_window, expected.rows(), expected.width());
            if (sample && expected.match(*sample) >= 0)
                return millisecondsBetween(start, asked);
        }
        std::this_thread::sleep_for(pollInterval);
    }
    m_error = m_window ? QStringLiteral("%1 showed none of the expected pictures within %2 ms").arg(name).arg(timeout.count())
                       : QStringLiteral("%1 opened no window within %2 ms").arg(name).arg(timeout.count());
    return std::nullopt;
}

bool WatchedStart::keepRunning(std::chrono::milliseconds duration)
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    return !m_process.waitForFinished(static_cast<int>(duration.count()));
}

void WatchedStart::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // The server removes the window once it sees the connection close.
    const Clock::time_point start = Clock::now();
    while (m_window && m_probe.windowExists(m_window) && Clock::now() - start < 5s)
        std::this_thread::sleep_for(pollInterval);
    m_window = 0;
}
