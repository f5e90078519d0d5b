// Figures for the viewer's start-up, decoding, memory, pause count, pace and
// cycle rate, printed as a table with the goal beside each. It reports and never
// judges: the exit status is non-zero only when something did not work at
// all (the viewer would not start, a picture would not decode, ...).
//
//   engine-viewer-bench [--short]
//
// It needs an X display with a window manager: tests/with-display.sh gives it one.

#include "emptywindow.h"
#include "procstatus.h"
#include "report.h"
#include "screenprobe.h"
#include "startup.h"

#include "form1.h"
#include "framedecoder.h"
#include "picture1.h"
#include "player.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QThread>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The counts and lengths every measurement reads: the defaults make a full run, quickOnes() a
// smoke run.
struct Settings
{
    bool quick = false;
    int startupRuns = 10;
    // How long each program stays on screen before its memory is read in section 3.
    std::chrono::milliseconds animateBeforeMemory = 1000ms;
    int decodeRuns = 7;
    // Each count is ten times the one before, which is why each reported ratio between
    // neighbouring times is expected near 10.
    std::vector<std::int32_t> pauseCounts{100000, 1000000, 10000000};
    int pauseRepeats = 5;
    std::chrono::milliseconds cycleSlice = 250ms;
    int paceRounds = 8;
    int cycleRounds = 20;
    // Section 6 also reads memory after a tenth of these: 10,000 of 100,000, or 100 of 1,000 in a
    // short run.
    int growthCycles = 100000;

    // Starts from the defaults, so pauseCounts keeps its three counts and cycleSlice its 250 ms;
    // only the repetitions shrink.
    static Settings quickOnes()
    {
        Settings s;
        s.quick = true;
        s.startupRuns = 3;
        s.animateBeforeMemory = 300ms;
        s.decodeRuns = 1;
        s.pauseRepeats = 1;
        s.cycleSlice = 250ms;
        s.paceRounds = 1;
        s.cycleRounds = 1;
        s.growthCycles = 1000;
        return s;
    }
};

// Rows of a window read at each look: a look at 8 whole rows costs the X
// server about 0.1 ms here, three times less than 24, and a frame still
// differs from any blank window in thousands of those pixels.
constexpr int sampledRows = 8;

// Generous, for the sanitizer build and a loaded CI machine.
constexpr auto startTimeout = 30000ms;

// Computed in 64 bits; with 24 frames, 24 × 3,145,728 = 75,497,472 bytes, shown as 75.5 MB.
constexpr qint64 decodedFramesBytes = qint64{frameCount} * 1024 * 768 * 4;
// Decimal megabytes, not 2^20 bytes.
constexpr double megabyte = 1e6;

// Fractional milliseconds on the steady clock, so a wall-clock change cannot skew a figure.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QString megabytes(qint64 bytes)
{
    // The -1 that procMemoryBytes gives for an unreadable field prints as "unreadable"; 75,497,472
    // prints as "75.5 MB".
    return bytes < 0 ? QStringLiteral("unreadable") : Report::number(static_cast<double>(bytes) / megabyte, 1) + " MB";
}

QString milliseconds(double value)
{
    return Report::number(value, 1) + " ms";
}

// Returns false so that callers can write ok = fail(...) or return fail(...).
bool fail(const QString &what)
{
    std::fprintf(stderr, "engine-viewer-bench: %s\n", qPrintable(what));
    return false;
}

// ---------------------------------------------------------------- 1. start-up

bool measureStartup(const Settings &settings, ScreenProbe &probe, const PictureMatcher &frames,
                    const PictureMatcher &emptyFill)
{
    // Each run starts the viewer and then the empty window, each timed by runUntilShown until its
    // matcher recognises the window. A failure stops further runs, but the figures already
    // gathered are still reported.
    Report::section("1. Start-up: process start to first picture on screen (Xvfb + openbox)");
    struct
    {
        std::vector<double> viewer, empty;
    } figures;
    bool ok = true;
    // Taken in turns, so that anything else going on on the machine weighs
    // on both alike.
    for (int run = 0; run < settings.startupRuns && ok; ++run) {
        {
            // Each start lives in its own block, so it is destroyed before the next program is
            // started.
            WatchedStart viewer(probe, QStringLiteral(ENGINE_VIEWER_PROGRAM));
            // An empty result means the start failed, and error() says why.
            if (const auto ms = viewer.runUntilShown(frames, startTimeout))
                figures.viewer.push_back(*ms);
            else
                ok = fail(viewer.error());
        }
        {
            WatchedStart empty(probe, QStringLiteral(EMPTY_WINDOW_PROGRAM));
            if (const auto ms = empty.runUntilShown(emptyFill, startTimeout))
                figures.empty.push_back(*ms);
            else
                ok = fail(empty.error());
        }
    }
    // An empty list prints "failed" in place of a figure; otherwise the median, labelled with the
    // run count, and the minimum.
    const auto report = [](const QString &what, const std::vector<double> &values, const QString &goal) {
        if (values.empty()) {
            Report::figure(what, QStringLiteral("failed"), goal);
            return;
        }
        Report::figure(QStringLiteral("%1, median of %2").arg(what).arg(values.size()),
                       milliseconds(Report::median(values)), goal);
        Report::figure(what + ", min", milliseconds(Report::minimum(values)));
    };
    report(QStringLiteral("engine-viewer, first frame"), figures.viewer, {});
    report(QStringLiteral("empty window, paint on activation"), figures.empty, QStringLiteral("baseline"));
    // The ratio needs both medians; for example viewer 330 ms and empty window 300 ms give 1.10,
    // right at the goal, and a 30.0 ms difference.
    if (!figures.viewer.empty() && !figures.empty.empty()) {
        const double viewer = Report::median(figures.viewer);
        const double empty = Report::median(figures.empty);
        Report::figure(QStringLiteral("engine-viewer / empty window, medians"), Report::number(viewer / empty, 2),
                       QStringLiteral("goal <= 1.10"));
        Report::figure(QStringLiteral("engine-viewer minus empty window, medians"), milliseconds(viewer - empty));
    }
    return ok;
}

// ---------------------------------------------------------------- 2. decoding

enum class Decoding { Parallel, Serial, QtSerial };

// Indexed by int(Decoding), so the order must match the enum; these are also the words
// --decode-once accepts.
const char *const decodingNames[] = {"parallel", "serial", "qt-serial"};

// Decodes all 24 pictures once: in parallel as the viewer does, one after the
// other on this thread, or one after the other with Qt's own JPEG reader, as
// the viewer once did; returns the milliseconds. Every picture is kept to the
// end, as the viewer keeps them.
std::optional<double> decodeAll(Decoding how)
{
    // The time includes making and starting the decoder; wait() returns an empty string on
    // success.
    if (how == Decoding::Parallel) {
        const Clock::time_point start = Clock::now();
        FrameDecoder decoder;
        decoder.start();
        const QString error = decoder.wait();
        const double ms = millisecondsSince(start);
        if (!error.isEmpty()) {
            fail(error);
            return std::nullopt;
        }
        return ms;
    }
    // Copied before the clock starts, so only decoding is timed.
    const std::array<QByteArray, frameCount> encoded = FrameDecoder::embeddedPictures();
    // Declared outside the loop so every decoded picture is still held when the clock stops.
    std::array<QImage, frameCount> kept;
    QString error;
    const Clock::time_point start = Clock::now();
    // Stops at the first picture that fails.
    for (int i = 0; i < frameCount && error.isEmpty(); ++i) {
        if (how == Decoding::Serial) {
            // The 1024 x 768 buffer is allocated inside the timed loop, so decode() writes into a
            // fresh picture, as in the parallel case.
            kept[i] = QImage(1024, 768, QImage::Format_RGB32);
            error = FrameDecoder::decode(encoded[i], kept[i].bits());
        } else {
            // A copy, since QBuffer needs a non-const byte array; the copy is timed too.
            QByteArray bytes = encoded[i];
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer, "jpeg");
            if (!reader.read(&kept[i]))
                error = reader.errorString();
            // Converting to RGB32 is timed as well, so both serial ways end with pictures in the
            // same format.
            kept[i] = kept[i].convertToFormat(QImage::Format_RGB32);
        }
    }
    const double ms = millisecondsSince(start);
    if (!error.isEmpty()) {
        fail(QStringLiteral("cannot decode a frame picture: ") + error);
        return std::nullopt;
    }
    return ms;
}

// main() checks for this word as the first argument to run one decoding and print its time.
const char *const decodeOnceOption = "--decode-once";

// One decoding in a process of its own, which has neither started any thread
// nor paged in any memory yet: what the viewer's start-up pays.
std::optional<double> decodeInFreshProcess(Decoding how)
{
    // The child is this same program; its standard output carries only the time, with its messages
    // kept apart on standard error.
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setReadChannel(QProcess::StandardOutput);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(decodeOnceOption), QString::fromLatin1(decodingNames[int(how)])});
    // A crash, a nonzero exit or a minute without finishing all count as failure, and the child's
    // error text is passed on.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        fail(QStringLiteral("the decoding process failed: ") + QString::fromLocal8Bit(child.readAllStandardError()));
        return std::nullopt;
    }
    bool ok = false;
    // For example, the child prints "123.456\n", which becomes 123.456.
    const double ms = child.readAllStandardOutput().trimmed().toDouble(&ok);
    if (!ok) {
        fail(QStringLiteral("the decoding process printed no time"));
        return std::nullopt;
    }
    return ms;
}

// Runs each way of decoding decodeRuns times, every time in a new process, and reports the three
// medians and their ratio.
bool measureDecoding(const Settings &settings)
{
    Report::section("2. Decoding the 24 frame pictures");
    Report::figure(QStringLiteral("cores (ideal thread count)"), QString::number(QThread::idealThreadCount()));
    Report::figure(QStringLiteral("decoding threads"), QString::number(FrameDecoder::threadCount()));

    const QString runs = QString::number(settings.decodeRuns);
    std::vector<double> parallel, serial, qtSerial;
    // Each run takes all three ways in turn, so a change in the machine's load weighs on all of
    // them.
    for (int run = 0; run < settings.decodeRuns; ++run) {
        const auto p = decodeInFreshProcess(Decoding::Parallel);
        const auto s = decodeInFreshProcess(Decoding::Serial);
        const auto q = decodeInFreshProcess(Decoding::QtSerial);
        // One failed decoding ends the section with no figures.
        if (!p || !s || !q)
            return false;
        parallel.push_back(*p);
        serial.push_back(*s);
        qtSerial.push_back(*q);
    }
    Report::figure("parallel (FrameDecoder), median of " + runs, milliseconds(Report::median(parallel)),
                   QStringLiteral("each in a fresh process"));
    Report::figure("serial (decode() x 24), median of " + runs, milliseconds(Report::median(serial)),
                   QStringLiteral("each in a fresh process"));
    Report::figure("serial, Qt's JPEG reader, median of " + runs, milliseconds(Report::median(qtSerial)),
                   QStringLiteral("each in a fresh process; for comparison"));
    // Guards the division; for example, 40 ms parallel against 160 ms serial gives 0.250, within
    // the goal.
    if (Report::median(serial) > 0.0)
        Report::figure(QStringLiteral("parallel / serial, medians"),
                       Report::number(Report::median(parallel) / Report::median(serial), 3),
                       QStringLiteral("goal <= 0.333 on 8 cores"));

    return true;
}

// ---------------------------------------------------------------- 3. memory

bool measurePeakMemory(const Settings &settings, ScreenProbe &probe, const PictureMatcher &frames,
                       const PictureMatcher &emptyFill)
{
    Report::section("3. Peak resident memory (VmHWM) of the viewer process");
    // For 24 frames: 75,497,472 + 30,000,000 = 105,497,472 bytes, shown as "105.5 MB".
    const QString goal = "goal <= " + megabytes(decodedFramesBytes + 30'000'000) + " (frames + 30 MB)";
    Report::figure(QStringLiteral("24 decoded frames, 1024 x 768 x 4 bytes"), megabytes(decodedFramesBytes));

    const QString animated = QStringLiteral("after %1 ms on screen").arg(settings.animateBeforeMemory.count());
    // Set only once the viewer has shown a frame and is still running after the wait; the figures
    // are read while it still runs.
    bool viewerOk = false;
    {
        WatchedStart viewer(probe, QStringLiteral(ENGINE_VIEWER_PROGRAM));
        if (!viewer.runUntilShown(frames, startTimeout)) {
            fail(viewer.error());
        } else if (!viewer.keepRunning(settings.animateBeforeMemory)) {
            fail(QStringLiteral("engine-viewer ended while animating"));
        } else {
            viewerOk = true;
            const QString pid = QString::number(viewer.pid());
            // The pid becomes the /proc/<pid>/ directory read by procMemoryBytes.
            Report::figure("engine-viewer peak (VmHWM), " + animated, megabytes(procMemoryBytes(pid, "VmHWM")), goal);
            Report::figure("engine-viewer resident now (VmRSS)", megabytes(procMemoryBytes(pid, "VmRSS")));
            // VmHWM counts the libraries and the X shared-memory picture whole,
            // though other processes share them; these two tell them apart.
            Report::figure(QStringLiteral("  of which anonymous (frames, heap, stacks)"),
                           megabytes(procMemoryBytes(pid, "Anonymous", "smaps_rollup")));
            Report::figure(QStringLiteral("  proportional share (Pss)"), megabytes(procMemoryBytes(pid, "Pss", "smaps_rollup")));
        }
    }
    // A failed start still gets its row, so the table keeps every line.
    if (!viewerOk)
        Report::figure(QStringLiteral("engine-viewer peak (VmHWM)"), QStringLiteral("failed"), goal);

    bool emptyOk = false;
    {
        WatchedStart empty(probe, QStringLiteral(EMPTY_WINDOW_PROGRAM));
        if (!empty.runUntilShown(emptyFill, startTimeout)) {
            fail(empty.error());
        } else if (!empty.keepRunning(settings.animateBeforeMemory)) {
            fail(QStringLiteral("the empty window ended by itself"));
        } else {
            emptyOk = true;
            Report::figure("empty Qt window peak (VmHWM), " + animated,
                           megabytes(procMemoryBytes(QString::number(empty.pid()), "VmHWM")),
                           QStringLiteral("the toolkit's own share"));
        }
    }
    if (!emptyOk)
        Report::figure(QStringLiteral("empty Qt window peak (VmHWM)"), QStringLiteral("failed"));
    // The section fails if either program failed.
    return viewerOk && emptyOk;
}

// ---------------------------------------------------------------- 4. pause count

void measurePauseCount(const Settings &settings)
{
    // Reports only; nothing here can fail, so it returns nothing.
    Report::section("4. The counted pause (countPause)");
    // The best of a few tries: anything else running can only add time.
    const auto best = [&](const PauseLength &k, std::int64_t &passes) {
        double fastest = 0.0;
        for (int i = 0; i < settings.pauseRepeats; ++i) {
            const Clock::time_point start = Clock::now();
            passes = countPause(k);
            const double ms = millisecondsSince(start);
            if (i == 0 || ms < fastest)
                fastest = ms;
        }
        return fastest;
    };
    const auto perPass = [](double ms, std::int64_t passes) {
        // For example, 2.5 ms over 1,000,000 passes gives "2.50 ns".
        return Report::number(ms * 1e6 / static_cast<double>(passes), 2) + " ns";
    };

    // Every pass really made: the time grows with k in proportion.
    double previous = 0.0;
    for (std::size_t i = 0; i < settings.pauseCounts.size(); ++i) {
        const std::int32_t k = settings.pauseCounts[i];
        std::int64_t passes = 0;
        const double ms = best(PauseLength{k}, passes);
        const QString label = QStringLiteral("k = %L1 (32-bit)").arg(k);
        Report::figure(label + ", time", milliseconds(ms));
        Report::figure(label + ", per pass", perPass(ms, passes));
        // Compared only with a measured previous time; if every pass is really made, ten times the
        // count gives about ten times the time.
        if (i > 0 && previous > 0.0)
            Report::figure(QStringLiteral("time(k = %L1) / time(k = %L2)").arg(k).arg(settings.pauseCounts[i - 1]),
                           Report::number(ms / previous, 2), QStringLiteral("expected near 10"));
        previous = ms;
    }
    // The pointer sets the pace as a float: the same count, from another bound.
    std::int64_t passes = 0;
    // The same count of a million, from a float bound, for comparison with the 32-bit figure
    // above.
    const double ms = best(PauseLength{1.0e6f}, passes);
    Report::figure(QStringLiteral("k = 1e6 (float), per pass"), perPass(ms, passes));
    // Starts at -1 so that a count that was never written would show; only the count is reported
    // here, not the time.
    std::int64_t none = -1;
    best(PauseLength{-1.0f}, none);
    Report::figure(QStringLiteral("k = -1.0 (float), passes made"), QString::number(none), QStringLiteral("expected 0"));
}

// ---------------------------------------------------------------- 5. and 6. pace and cycles

// Counts the pictures the area really paints, so that a cycle rate above the
// paint rate is seen for what it is.
class PaintCounter : public QObject
{
public:
    // Counts across every runFor call; runFor takes its own difference.
    qint64 paints = 0;

protected:
    // Counts each Paint event reaching the watched widget and passes every event on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Rate
{
    double cycles = 0.0; // per second
    double paints = 0.0; // per second
};

// Calls cycle until the duration has passed or cycle returns false, then divides by the real time
// taken, which can exceed the duration by one cycle: 60 cycles in 0.25 s give 240 per second.
Rate runFor(std::chrono::milliseconds duration, PaintCounter &counter, const std::function<bool()> &cycle)
{
    const qint64 paintsBefore = counter.paints;
    const Clock::time_point start = Clock::now();
    qint64 cycles = 0;
    Clock::time_point now = start;
    // Time is checked before each cycle, so the first cycle always runs.
    while (now - start < duration) {
        if (!cycle())
            break;
        ++cycles;
        now = Clock::now();
    }
    const double seconds = std::chrono::duration<double>(now - start).count();
    return {static_cast<double>(cycles) / seconds, static_cast<double>(counter.paints - paintsBefore) / seconds};
}

bool measureCycles(const Settings &settings, const std::array<QImage, frameCount> &pictures)
{
    Report::section("5. Pace and cycle rate in a shown Form1");
    Form1 form(pictures);
    form.show();
    // Waits up to ten seconds for the window to appear on screen.
    if (!QTest::qWaitForWindowExposed(&form, 10000))
        return fail(QStringLiteral("the Form1 window was not exposed"));
    // Every entry, 0 to frameCount - 1, is filled before any cycle shows one.
    for (int entry = 0; entry < frameCount; ++entry)
        form.fillFrame(entry);
    Player &player = form.player();
    player.setStartValues();
    PaintCounter counter;
    // Installed on picture1 alone, so only paints of that widget are counted.
    form.picture1()->installEventFilter(&counter);

    // The player's own cycle, as play() runs it.
    const auto playerCycle = [&] {
        player.applyCommandRules();
        form.showFrame(player.l);
        // A false from delay() ends runFor's loop.
        return player.delay(form);
    };

    // Frames per second at the start pace and at the paces that mouse moves
    // set, each round trying every pace in turn.
    const struct
    {
        const char *what;
        // Each pace has its own type: a 32-bit count, a float and a 16-bit count.
        PauseLength k;
    } paces[] = {
        {"start pace, k = 1,000,000 (32-bit)", std::int32_t{1000000}},
        {"top or left edge, k = 0 (float)", 0.0f},
        {"visible lower right, k = 8,513 (float)", 8513.0f},
        {"mouse mode, k = 10,000 (16-bit)", std::int16_t{10000}},
    };
    // One list per pace, one figure per round.
    std::vector<std::vector<double>> rates(std::size(paces));
    for (int round = 0; round < settings.paceRounds; ++round) {
        for (std::size_t i = 0; i < std::size(paces); ++i) {
            // Paces are taken in turns within each round, so none gets only the quiet or only the
            // busy moments.
            player.k = paces[i].k;
            rates[i].push_back(runFor(settings.cycleSlice, counter, playerCycle).cycles);
        }
    }
    Report::note(QStringLiteral("frames shown per second, median of %1 x %2 ms each:")
                     .arg(settings.paceRounds)
                     .arg(settings.cycleSlice.count()));
    const double startRate = Report::median(rates[0]);
    for (std::size_t i = 0; i < std::size(paces); ++i) {
        const double rate = Report::median(rates[i]);
        Report::figure(QString::fromLatin1(paces[i].what), Report::number(rate, 1) + " /s",
                       i == 0 ? QStringLiteral("goal 20 to 40 /s") : QString());
        // For example, a start rate of 30 per second against 450 per second at an edge gives a
        // ratio of 15.0.
        if (i > 0 && startRate > 0.0)
            Report::figure(QStringLiteral("  ratio to the start pace"), Report::number(rate / startRate, 1),
                           QStringLiteral("goal >= 10"));
    }

    // With no pass at all, the player's cycle against the least a cycle needs.
    player.k = -1.0f;
    // Only what no player can do without: put a picture up and pump.
    int next = 0;
    // Steps through the pictures in a circle: after entry 23 comes entry 0.
    const auto bareCycle = [&] {
        form.showFrame(next);
        next = (next + 1) % frameCount;
        // A false from pumpEvents() ends runFor's loop, as delay() does in the player's cycle.
        return form.pumpEvents();
    };

    // Warm-up runs of a quarter slice each, 62 ms for 250 ms; their figures are thrown away.
    runFor(settings.cycleSlice / 4, counter, bareCycle);
    runFor(settings.cycleSlice / 4, counter, playerCycle);
    std::vector<double> bare, played, barePaints, playedPaints;
    // Short slices in turns, each loop first every other round, so that
    // neither a change in the machine's load nor the order favours one.
    for (int round = 0; round < settings.cycleRounds; ++round) {
        Rate b, p;
        // Even rounds run the bare loop first, odd rounds the player's.
        if (round % 2 == 0) {
            b = runFor(settings.cycleSlice, counter, bareCycle);
            p = runFor(settings.cycleSlice, counter, playerCycle);
        } else {
            p = runFor(settings.cycleSlice, counter, playerCycle);
            b = runFor(settings.cycleSlice, counter, bareCycle);
        }
        bare.push_back(b.cycles);
        barePaints.push_back(b.paints);
        played.push_back(p.cycles);
        playedPaints.push_back(p.paints);
    }
    // runFor stops without a word when a cycle returns false, so the window is checked only here.
    if (form.hasEnded())
        return fail(QStringLiteral("the Form1 window ended while cycling"));

    const QString of = QStringLiteral(", median of %1 x %2 ms").arg(settings.cycleRounds).arg(settings.cycleSlice.count());
    const auto perSecond = [](double value) { return Report::number(value, 0) + " /s"; };
    Report::figure("player cycles, k = -1.0" + of, perSecond(Report::median(played)));
    Report::figure(QStringLiteral("  pictures painted meanwhile"), perSecond(Report::median(playedPaints)));
    Report::figure("bare showFrame + pumpEvents" + of, perSecond(Report::median(bare)));
    Report::figure(QStringLiteral("  pictures painted meanwhile"), perSecond(Report::median(barePaints)));
    // Guards the division when no bare cycle was counted.
    if (Report::median(bare) > 0.0)
        Report::figure(QStringLiteral("player / bare"), Report::number(Report::median(played) / Report::median(bare), 3),
                       QStringLiteral("goal >= 0.9"));

    Report::section("6. Resident memory (VmRSS) of this process over player cycles");
    // The first tenth shows whether anything is kept once, the rest whether
    // every cycle keeps something.
    const int settle = settings.growthCycles / 10;
    const qint64 before = procMemoryBytes(QStringLiteral("self"), "VmRSS");
    // Stays -1, printed as "unreadable", if the loop never reaches settle.
    qint64 settled = -1;
    for (int cycle = 0; cycle < settings.growthCycles; ++cycle) {
        if (cycle == settle)
            settled = procMemoryBytes(QStringLiteral("self"), "VmRSS");
        // Unlike runFor, this loop fails the section as soon as a cycle returns false.
        if (!playerCycle())
            return fail(QStringLiteral("the Form1 window ended while cycling"));
    }
    const qint64 after = procMemoryBytes(QStringLiteral("self"), "VmRSS");
    const QString cycles = QStringLiteral("%L1").arg(settings.growthCycles);
    Report::figure(QStringLiteral("before"), megabytes(before));
    Report::figure(QStringLiteral("after %L1 cycles").arg(settle), megabytes(settled));
    Report::figure("after " + cycles + " cycles", megabytes(after));
    Report::figure("growth over all " + cycles + " cycles", megabytes(after - before), QStringLiteral("goal: none"));
    Report::figure(QStringLiteral("growth over the last %L1 cycles").arg(settings.growthCycles - settle),
                   megabytes(after - settled), QStringLiteral("goal: none"));
    return true;
}

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: engine-viewer-bench [--short]\n"
                 "  Prints start-up, decoding, memory, pause-count, pace and cycle-rate figures.\n"
                 "  --short  each measurement once, quickly: a smoke run, not figures to go by.\n"
                 "  Needs an X display with a window manager, e.g. tests/with-display.sh engine-viewer-bench\n");
}

} // namespace

int main(int argc, char *argv[])
{
    // Child mode for decodeInFreshProcess: exactly two arguments, the first --decode-once; an
    // unknown name falls back to parallel.
    if (argc == 3 && std::strcmp(argv[1], decodeOnceOption) == 0) {
        // No application object: decoding needs none.
        Decoding how = Decoding::Parallel;
        for (const Decoding each : {Decoding::Parallel, Decoding::Serial, Decoding::QtSerial}) {
            if (std::strcmp(argv[2], decodingNames[int(each)]) == 0)
                how = each;
        }
        const auto ms = decodeAll(how);
        if (!ms)
            return 1;
        // Three decimals, the only output, which the parent reads as the time.
        std::printf("%.3f\n", *ms);
        return 0;
    }
    Settings settings;
    // --short may appear anywhere; any other argument prints the usage and exits with status 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            settings = Settings::quickOnes();
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        usage(stderr);
        fail(QStringLiteral("no X display (DISPLAY is not set)"));
        return 2;
    }
    // Argument-free, so that the toolkit sees no option of ours.
    int qtArgc = 1;
    // Only the program name reaches QApplication.
    QApplication app(qtArgc, argv);

    ScreenProbe probe;
    if (!probe.isConnected()) {
        fail(probe.error());
        return 1;
    }

    // Other work on the machine shows in every figure; the load says how much.
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    // The first three fields of /proc/loadavg, or "unknown" if it cannot be opened.
    const QByteArray load = loadAverage.open(QIODevice::ReadOnly)
        ? loadAverage.readLine().split(' ').mid(0, 3).join(' ')
        : QByteArray("unknown");
    std::printf("engine-viewer benchmark, %s run: %d cores, load average %s (1, 5, 15 min)\nframe pictures from %s%s\n",
                settings.quick ? "short (smoke)" : "full", QThread::idealThreadCount(), load.constData(),
                ENGINE_VIEWER_FRAMES_DIR, BENCH_SANITIZED ? "\nsanitizer build: the figures mean nothing here" : "");

    // The pictures the viewer's window is matched against.
    std::array<QImage, frameCount> pictures;
    {
        // Decoded once up front; these pictures are what the viewer's window must match, and later
        // what Form1 shows.
        FrameDecoder decoder;
        decoder.start();
        if (const QString error = decoder.wait(); !error.isEmpty()) {
            fail(error);
            return 1;
        }
        pictures = decoder.pictures();
    }
    PictureMatcher frames(Form1::clientSize.width(), Form1::clientSize.height(), sampledRows);
    for (const QImage &picture : pictures)
        frames.addPicture(picture);
    // A warning only: the run goes on.
    if (const int uniform = frames.uniformCandidates())
        std::fprintf(stderr, "engine-viewer-bench: note: %d frame(s) are one colour in the sampled rows; "
                             "a blank window of that colour would count as shown\n", uniform);
    PictureMatcher emptyFill(EmptyWindow::clientSize.width(), EmptyWindow::clientSize.height(), sampledRows);
    emptyFill.addFill(EmptyWindow::fillColour);

    // Each measurement is called before ok is tested, so a failure does not skip the sections
    // after it; the pause count has no result to add.
    bool ok = measureStartup(settings, probe, frames, emptyFill);
    ok = measureDecoding(settings) && ok;
    ok = measurePeakMemory(settings, probe, frames, emptyFill) && ok;
    measurePauseCount(settings);
    ok = measureCycles(settings, pictures) && ok;
    std::printf("\n");
    // Status 1 if any section failed.
    return ok ? 0 : 1;
}
