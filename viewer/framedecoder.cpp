#include "framedecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QResource>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>

namespace {

constexpr QSize frameSize(1024, 768);
constexpr qsizetype frameBytes = qsizetype(4) * 1024 * 768;

// One allocation for all the pictures: at start-up, faulting in fresh pages
// costs more than decoding into them, and one block can use huge pages. The
// block goes when the decoder and every picture in it have gone.
class PictureBlock
{
public:
    PictureBlock()
    {
        constexpr std::size_t hugePage = std::size_t(2) << 20;
        constexpr std::size_t size = (std::size_t(frameBytes) * frameCount + hugePage - 1) / hugePage * hugePage;
        m_data = static_cast<uchar *>(std::aligned_alloc(hugePage, size));
        if (m_data)
            madvise(m_data, size, MADV_HUGEPAGE);
    }
    ~PictureBlock() { std::free(m_data); }
    PictureBlock(const PictureBlock &) = delete;
    PictureBlock &operator=(const PictureBlock &) = delete;

    // A picture over its part of the block, or a null picture without a block.
    QImage picture(int index)
    {
        if (!m_data)
            return {};
        m_references.fetch_add(1, std::memory_order_relaxed);
        return QImage(m_data + index * frameBytes, frameSize.width(), frameSize.height(), frameSize.width() * 4,
                      QImage::Format_RGB32, &PictureBlock::release, this);
    }

    static void release(void *block)
    {
        auto *self = static_cast<PictureBlock *>(block);
        if (self->m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete self;
    }

private:
    uchar *m_data = nullptr;
    std::atomic<int> m_references{1}; // the decoder's own
};

} // namespace

FrameDecoder::FrameDecoder() : FrameDecoder(embeddedPictures()) {}

FrameDecoder::FrameDecoder(const std::array<QByteArray, frameCount> &encoded)
{
    auto *block = new PictureBlock;
    for (int i = 0; i < frameCount; ++i) {
        // Moved, never copied: a second reference would make decoding detach.
        m_jobs[i] = QtConcurrent::run([bytes = encoded[i], picture = block->picture(i)]() mutable {
            return decode(bytes, std::move(picture));
        });
    }
    PictureBlock::release(block);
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

FrameDecoder::Decoded FrameDecoder::decode(const QByteArray &encoded, QImage into)
{
    if (encoded.isEmpty())
        return {{}, QStringLiteral("the picture is missing from the program")};
    QByteArray bytes = encoded;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    const auto wrongSize = [](QSize size) {
        return Decoded{{}, QStringLiteral("the picture is %1 x %2 pixels, not 1024 x 768").arg(size.width()).arg(size.height())};
    };
    if (const QSize size = reader.size(); size.isValid() && size != frameSize)
        return wrongSize(size);
    // A picture of the same size and format is decoded into in place.
    if (!reader.read(&into))
        return {{}, reader.errorString()};
    if (into.size() != frameSize)
        return wrongSize(into.size());
    // The format the backing store draws without converting.
    return {into.convertToFormat(QImage::Format_RGB32), {}};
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
