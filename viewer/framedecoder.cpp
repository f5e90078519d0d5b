#include "framedecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QResource>
#include <QtConcurrent/QtConcurrentRun>

FrameDecoder::FrameDecoder() : FrameDecoder(embeddedPictures()) {}

FrameDecoder::FrameDecoder(const std::array<QByteArray, frameCount> &encoded)
{
    for (int i = 0; i < frameCount; ++i)
        m_jobs[i] = QtConcurrent::run(&FrameDecoder::decode, encoded[i]);
}

std::array<QByteArray, frameCount> FrameDecoder::embeddedPictures()
{
    std::array<QByteArray, frameCount> encoded;
    for (int i = 0; i < frameCount; ++i) {
        // Stored uncompressed, so the bytes are used in place.
        const QResource resource(QStringLiteral(":/frames/Image%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        if (resource.isValid())
            encoded[i] = resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
                : resource.uncompressedData();
    }
    return encoded;
}

FrameDecoder::Decoded FrameDecoder::decode(const QByteArray &encoded)
{
    if (encoded.isEmpty())
        return {{}, QStringLiteral("the picture is missing from the program")};
    QByteArray bytes = encoded;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    QImage picture = reader.read();
    if (picture.isNull())
        return {{}, reader.errorString()};
    if (picture.size() != QSize(1024, 768))
        return {{}, QStringLiteral("the picture is %1 x %2 pixels, not 1024 x 768").arg(picture.width()).arg(picture.height())};
    // The format the backing store draws without converting.
    return {picture.convertToFormat(QImage::Format_RGB32), {}};
}

FrameDecoder::Result FrameDecoder::take()
{
    Result result;
    for (int i = 0; i < frameCount; ++i) {
        Decoded decoded = m_jobs[i].result();
        if (!decoded.error.isEmpty() && result.error.isEmpty())
            result.error = QStringLiteral("cannot decode the picture of Image%1: %2").arg(i + 1).arg(decoded.error);
        result.pictures[i] = std::move(decoded.picture);
    }
    return result;
}
