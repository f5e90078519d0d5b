#ifndef IMAGEHOLDER_H
#define IMAGEHOLDER_H

#include <QImage>
#include <QWidget>

// A hidden holder of one decoded frame picture; it is never drawn and takes
// no input, and only gives out shared references to its picture.
class ImageHolder : public QWidget
{
    Q_OBJECT

public:
    ImageHolder(int number, QImage picture, QWidget *parent);

    const QImage &picture() const { return m_picture; }

private:
    QImage m_picture;
};

#endif
