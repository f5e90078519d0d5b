// The start-up baseline: the least a Qt widget program can do to put a
// window on screen, started and watched exactly as the viewer is.
#include "emptywindow.h"

#include <QApplication>
#include <QPalette>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("empty window"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QRgb(EmptyWindow::fillColour)));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setFixedSize(EmptyWindow::clientSize);
    window.show();

    // The benchmark ends it; this only keeps a stray one from lingering.
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
