#ifndef STARTUP_H
#define STARTUP_H

#include <QProcess>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class PictureMatcher;
class ScreenProbe;

// One start of a program, watched on screen from the outside: the time runs
// from just before the process is started to the first look at its window
// that shows one of the pictures expected.
class WatchedStart
{
public:
    WatchedStart(ScreenProbe &probe, const QString &program);
    ~WatchedStart();
    WatchedStart(const WatchedStart &) = delete;
    WatchedStart &operator=(const WatchedStart &) = delete;

    // Milliseconds to the first expected picture; nothing if the program
    // ended or showed none of them in time (error() says which).
    std::optional<double> runUntilShown(const PictureMatcher &expected, std::chrono::milliseconds timeout);

    qint64 pid() const { return m_process.processId(); }
    // Waits while the program goes on; false if it ended meanwhile.
    bool keepRunning(std::chrono::milliseconds duration);
    // Kills the program and waits until its window is gone from the screen,
    // so that the next start cannot be matched against this one's pixels.
    void stop();

    const QString &error() const { return m_error; }

private:
    bool hasEnded();

    ScreenProbe &m_probe;
    QString m_program;
    QProcess m_process;
    std::uint32_t m_window = 0;
    QString m_error;
};

#endif
