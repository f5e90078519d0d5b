/*
 * Implements the picture area. It paints the current image unscaled and turns key, button and move
 * events into click, dblClick, keyPress and mouseMove signals with small integer codes and scaled
 * positions. m_releaseEndsDoubleClick links press, double-click and release, so a double-click
 * does not also report a second click.
 */
#include "picture1.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

std::int16_t buttonState(Qt::MouseButtons buttons)
{
    // Left is 1, right is 2 and middle is 4, so left plus middle gives 5.
    return static_cast<std::int16_t>((buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
                                     | (buttons & Qt::MiddleButton ? 4 : 0));
}

std::int16_t shiftState(Qt::KeyboardModifiers modifiers)
{
    // Shift is 1, Control is 2 and Alt is 4.
    return static_cast<std::int16_t>((modifiers & Qt::ShiftModifier ? 1 : 0)
                                     | (modifiers & Qt::ControlModifier ? 2 : 0)
                                     | (modifiers & Qt::AltModifier ? 4 : 0));
}

} // namespace

Picture1::Picture1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setGeometry(0, 0, pixelWidth, pixelHeight);
    setFocusPolicy(Qt::StrongFocus);
    // With tracking, moves arrive with no button held.
    setMouseTracking(true);
    // paintEvent covers every pixel it is asked for, so Qt skips erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Picture1::setPicture(const QImage &picture)
{
    // Copies of one QImage share a cache key, so putting the same frame again causes no repaint.
    const bool unchanged = picture.cacheKey() == m_picture.cacheKey();
    m_picture = picture;
    if (!unchanged) // a standing animation puts the same picture every cycle
        update();
}

float Picture1::scaleX(qreal pixelX)
{
    // Half the width, 509 pixels, gives 509 * 14.882802 / 1018 = 7.441401.
    return static_cast<float>(pixelX * scaleWidth / pixelWidth);
}

float Picture1::scaleY(qreal pixelY)
{
    // 384 pixels gives 384 * 29.84375 / 768 = 14.921875.
    return static_cast<float>(pixelY * scaleHeight / pixelHeight);
}

void Picture1::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    // Source and target rectangles match because drawing is 1:1, so only the damaged part is
    // copied.
    painter.drawImage(event->rect().topLeft(), m_picture, event->rect());
}

// Characters, not keys: every code unit the key typed, held keys repeating.
void Picture1::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Each UTF-16 unit is sent on its own; units above 32767 turn negative in the cast.
    for (const QChar character : text)
        emit keyPress(static_cast<std::int16_t>(character.unicode()));
}

void Picture1::mousePressEvent(QMouseEvent *event)
{
    // A new press clears the flag, so the release after it can count as a click.
    m_releaseEndsDoubleClick = false;
    QWidget::mousePressEvent(event);
}

// A click is a press and release on the area; the release that ends a
// double-click makes no click of its own.
void Picture1::mouseReleaseEvent(QMouseEvent *event)
{
    const bool endsDoubleClick = std::exchange(m_releaseEndsDoubleClick, false);
    // A release outside the area gives no click, and the flag is cleared either way.
    if (!endsDoubleClick && rect().contains(event->position().toPoint()))
        emit click();
}

void Picture1::mouseDoubleClickEvent(QMouseEvent *)
{
    // Qt sends press, release, double-click, release; the flag keeps the final release from adding
    // a click.
    m_releaseEndsDoubleClick = true;
    emit dblClick();
}

void Picture1::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    emit mouseMove(buttonState(event->buttons()), shiftState(event->modifiers()), scaleX(position.x()),
                   scaleY(position.y()));
}
