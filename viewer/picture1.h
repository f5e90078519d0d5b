#ifndef PICTURE1_H
#define PICTURE1_H

#include <QImage>
#include <QWidget>

#include <cstdint>

// The picture area: draws its current picture 1:1 from its top-left corner
// and reports the input the player answers, with positions in its own scale.
class Picture1 : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pixelWidth = 1018;
    static constexpr int pixelHeight = 768;
    static constexpr float scaleWidth = 14.882802f;
    static constexpr float scaleHeight = 29.84375f;

    explicit Picture1(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

    static float scaleX(qreal pixelX);
    static float scaleY(qreal pixelY);

signals:
    void click();
    void dblClick();
    void keyPress(std::int16_t keyAscii);
    void mouseMove(std::int16_t button, std::int16_t shift, float x, float y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    bool m_releaseEndsDoubleClick = false;
};

#endif
