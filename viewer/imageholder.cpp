/*
 * Builds a hidden, input-transparent child named ImageN that only stores one frame picture.
 */
#include "imageholder.h"

ImageHolder::ImageHolder(int number, QImage picture, QWidget *parent)
    : QWidget(parent), m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("Image%1").arg(number));
    setGeometry(0, 0, 1024, 768);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}
