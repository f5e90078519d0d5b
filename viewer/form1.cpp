#include "form1.h"

#include "framedecoder.h"
#include "imageholder.h"
#include "picture1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>
#include <QWindow>

#include <cstdio>

#include "window16.xpm"
#include "window32.xpm"

const QString Form1::caption = QStringLiteral(
    "Tolvi   Kestavor Dravenhollt                                            Use: SpaceBar + - / * mouse , .      ESC to Quit");

namespace {

// The order in which the window lists its holders; nothing depends on it,
// since every holder is looked up by its number.
constexpr int holderOrder[frameCount] = {24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 12,
                                         11, 13, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};

constexpr Qt::WindowStates largerStates = Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

Form1::Form1(const std::array<QImage, frameCount> &pictures, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(caption);
    // From the XPM data itself: loading a file would first look through the
    // image plugins, which costs start-up time and memory.
    QIcon icon{QPixmap(window32)};
    icon.addPixmap(QPixmap(window16));
    setWindowIcon(icon);
    setFixedSize(clientSize);

    m_picture1 = new Picture1(this);
    for (const int number : holderOrder)
        new ImageHolder(number, pictures[number - 1], m_picture1);
    m_picture1->setFocus();

    connect(m_picture1, &Picture1::click, this, &Form1::picture1Click);
    connect(m_picture1, &Picture1::dblClick, this, &Form1::picture1DblClick);
    connect(m_picture1, &Picture1::keyPress, this, &Form1::picture1KeyPress);
    connect(m_picture1, &Picture1::mouseMove, this, &Form1::picture1MouseMove);
}

Form1::Form1(FrameDecoder &decoder, QWidget *parent) : Form1(decoder.pictures(), parent)
{
    m_decoder = &decoder;
}

void Form1::fillFrame(int entry)
{
    const QString name = QStringLiteral("Image%1").arg(entry + 1);
    frames.at(entry) = m_picture1->findChild<ImageHolder *>(name, Qt::FindDirectChildrenOnly)->picture();
}

void Form1::showFrame(int entry)
{
    m_picture1->setPicture(frames.at(entry));
}

bool Form1::pumpEvents()
{
    QCoreApplication::processEvents();
    return !m_ended;
}

// The player runs from here rather than inside the activation's delivery, so
// that the toolkit finishes activating (focus included) and each pump pass is
// a top-level one.
int Form1::run()
{
    // Decoding takes processor time from whatever runs beside it, so it waits
    // until the window is shown, when the program itself mostly waits for the
    // window manager; the loading is where the pictures are first needed.
    if (m_decoder)
        m_decoder->start();
    if (!m_activated && !m_ended) {
        QEventLoop untilActivated;
        m_untilActivated = &untilActivated;
        untilActivated.exec();
        m_untilActivated = nullptr;
    }
    if (!m_ended && m_decoder) {
        if (const QString error = m_decoder->wait(); !error.isEmpty()) {
            std::fprintf(stderr, "engine-viewer: %s\n", qPrintable(error));
            endProgram(1);
        }
    }
    if (!m_ended)
        activate();
    return m_exitStatus;
}

void Form1::activate()
{
    m_player.activate(*this);
}

// Only the first activation counts; later ones run nothing.
bool Form1::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        if (m_untilActivated)
            m_untilActivated->exit();
    }
    return QWidget::event(event);
}

// A start-up window is active once shown; ask for that, since without a window
// manager, or with one that does not focus new windows, nothing else would.
void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_activated)
        return;
    activateWindow();
    connect(windowHandle(), &QWindow::windowStateChanged, this, &Form1::windowStateAsked, Qt::UniqueConnection);
}

// The window keeps its fixed size. A frame that offers maximising anyway (the
// toolkit's own, on Wayland) can have the larger size imposed on it, and a
// window that does not then take it exactly is disconnected. So the limit is
// lifted the moment maximising is asked for, the normal state is asked back
// once the larger one has come, and the limit restored once the size is back.
void Form1::windowStateAsked(Qt::WindowState state)
{
    if (largerStates.testFlag(state))
        windowHandle()->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void Form1::changeEvent(QEvent *event)
{
    // Queued, so that the larger size is drawn first: a compositor may ignore
    // a request that comes before that.
    if (event->type() == QEvent::WindowStateChange && (windowState() & largerStates)) {
        m_inLargerState = true;
        QMetaObject::invokeMethod(this, &Form1::backToNormalState, Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

void Form1::backToNormalState()
{
    setWindowState(windowState() & ~largerStates);
}

// Only a return from the larger state restores the limit: a resize that
// comes between asking for it and getting it must leave the limit lifted.
void Form1::resizeEvent(QResizeEvent *event)
{
    if (m_inLargerState && event->size() == clientSize && !(windowState() & largerStates)) {
        m_inLargerState = false;
        windowHandle()->setMaximumSize(clientSize);
    }
    QWidget::resizeEvent(event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (!m_ended)
        endProgram(0);
    event->accept();
}

void Form1::picture1Click()
{
    if (!m_ended)
        m_player.click();
}

void Form1::picture1DblClick()
{
    if (!m_ended)
        endProgram(0);
}

void Form1::picture1KeyPress(std::int16_t keyAscii)
{
    if (!m_ended && m_player.keyPress(keyAscii) == Player::Reaction::End)
        endProgram(0);
}

void Form1::picture1MouseMove(std::int16_t button, std::int16_t shift, float x, float y)
{
    if (!m_ended && m_player.mouseMove(button, shift, x, y) == Player::Reaction::FloatingPointError) {
        std::fprintf(stderr, "engine-viewer: run-time error: floating-point fault: the pace from the pointer position "
                     "(%g, %g) is no finite single-precision number\n",
                     static_cast<double>(x), static_cast<double>(y));
        endProgram(1);
    }
}

// Ends at once: no handler runs after this one, and the player returns at the
// end of the current pump pass, so run() hands the status to main.
void Form1::endProgram(int status)
{
    m_ended = true;
    m_exitStatus = status;
    if (m_untilActivated)
        m_untilActivated->exit();
}
