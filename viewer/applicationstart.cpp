/*
 * Prepares the process before the Qt application exists. It reopens any closed descriptor 0 to 2
 * on /dev/null and builds the argument vector handed to QApplication. From construction until
 * finish(), Qt messages are held in a mutex-guarded list. finish() restores the earlier handler
 * and replays the held messages through it. A fatal message in that window prints one line naming
 * the display variables and exits with status 1.
 */
#include "applicationstart.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// Mutable arrays, since the argument vector is char ** and string literals may not be stored in
// it.
char programName[] = "engine-viewer";
char platformOption[] = "-platform";
// X11 first: there the window manager honours the fixed, buttonless window.
char x11ThenWayland[] = "xcb;wayland";

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

std::mutex heldMutex;
QList<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Qt may call the handler from any thread, hence the mutex. A fatal message leaves through _Exit,
// which runs no atexit handlers or static destructors, before Qt can abort.
void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(ApplicationStart::noDisplayMessage()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(heldMutex);
    // The context's strings are copied into byte arrays so that they outlive this call.
    held.append({type, context.category, context.file, context.function, context.line, text});
}

QByteArray quotedVariable(const char *name)
{
    const QByteArray value = qgetenv(name);
    // An unset or empty variable reads "DISPLAY is not set"; a set one reads DISPLAY=":0" with its
    // value quoted.
    return value.isEmpty() ? QByteArray(name) + " is not set" : QByteArray(name) + "=\"" + value + '"';
}

} // namespace

void ApplicationStart::makeStandardStreamsValid()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // Skips open descriptors, and any whose check failed for a reason other than EBADF.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number, which is fd itself since those below are open.
        const int null = open("/dev/null", O_RDWR);
        // When open returned fd itself, the descriptor is already in place and nothing more is
        // done.
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

ApplicationStart::ApplicationStart()
{
    // At most three of the four zero-initialised slots are filled, so the last one stays null and
    // ends the vector.
    m_arguments[m_argumentCount++] = programName;
    // A platform the user chose still wins; otherwise X11 where it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        m_arguments[m_argumentCount++] = platformOption;
        m_arguments[m_argumentCount++] = x11ThenWayland;
    }
    // The old handler is kept so that finish() can put it back.
    previousHandler = qInstallMessageHandler(holdMessage);
}

ApplicationStart::~ApplicationStart()
{
    finish();
}

void ApplicationStart::finish()
{
    // The exchange makes finish() run once: the destructor's later call then returns at once.
    if (std::exchange(m_finished, true))
        return;
    qInstallMessageHandler(previousHandler);
    QList<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        // The list is swapped out under the lock and replayed outside it, so output never holds
        // the mutex.
        messages.swap(held);
    }
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        // This reaches the handler restored above; restoring it first keeps replayed messages from
        // being held again.
        qt_message_output(message.type, context, message.text);
    }
}

QString ApplicationStart::noDisplayMessage()
{
    QByteArray tried = quotedVariable("DISPLAY");
    // DISPLAY is always named; these two are named only when set.
    for (const char *name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            tried += ", " + quotedVariable(name);
    }
    return QStringLiteral("engine-viewer: the viewer needs a display to show its window, and none could be opened (%1)")
        .arg(QString::fromLocal8Bit(tried));
}
