// Pixel helpers shared by the frame picture tests.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdlib>

// Decodes a picture to tightly comparable 8-bit RGB; null if it cannot be read.
inline QImage loadRgb(const QString &path)
{
    const QImage image(path);
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB888);
}

// Mean absolute difference per channel (0-255) over a region of two
// same-sized RGB888 images; the region defaults to the whole picture.
inline double meanAbsDifference(const QImage &a, const QImage &b, QRect ra = QRect(), QRect rb = QRect())
{
    if (ra.isNull())
        ra = a.rect();
    if (rb.isNull())
        rb = ra;
    quint64 sum = 0;
    for (int y = 0; y < ra.height(); ++y) {
        const uchar *pa = a.constScanLine(ra.top() + y) + 3 * ra.left();
        const uchar *pb = b.constScanLine(rb.top() + y) + 3 * rb.left();
        for (int i = 0; i < 3 * ra.width(); ++i)
            sum += static_cast<quint64>(std::abs(int(pa[i]) - int(pb[i])));
    }
    return double(sum) / (3.0 * ra.width() * ra.height());
}

inline int luma(const uchar *rgb)
{
    return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000;
}
