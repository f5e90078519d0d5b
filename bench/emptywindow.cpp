// The start-up baseline: the least a Qt widget program can do to put a
// picture on screen the way the viewer must, started and watched exactly as
// the viewer is. Like the viewer, it paints its picture (here a fill) only
// once the window is first activated.
#include "emptywindow.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

namespace {

class ActivatedFill : public QWidget
{
protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && !m_activated) {
            m_activated = true;
            update();
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), m_activated ? QColor(QRgb(EmptyWindow::fillColour)) : palette().window());
    }

private:
    bool m_activated = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    ActivatedFill window;
    window.setWindowTitle(QStringLiteral("empty window"));
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setFixedSize(EmptyWindow::clientSize);
    window.show();

    // The benchmark ends it; this only keeps a stray one from lingering.
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
