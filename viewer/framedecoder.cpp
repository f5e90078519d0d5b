#include "framedecoder.h"

#include <QResource>
#include <QSysInfo>

#include <turbojpeg.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace {

constexpr int frameWidth = 1024;
constexpr int frameHeight = 768;
constexpr int frameStride = frameWidth * 4;
constexpr std::size_t frameBytes = std::size_t(frameStride) * frameHeight;

// Enough to decode the pictures while the window is mapped and activated
// (see bench/README.md); more would only add malloc arenas and stacks.
constexpr int mostThreads = 4;

// QImage::Format_RGB32 is 0xffRRGGBB in native byte order.
constexpr TJPF rgb32 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;

// One allocation for all the pictures: at start-up, faulting in fresh pages
// costs more than decoding into them, and one block can use huge pages. The
// block goes when the last picture over it has gone.
class PictureBlock
{
public:
    PictureBlock()
    {
        constexpr std::size_t hugePage = std::size_t(2) << 20;
        constexpr std::size_t size = (frameBytes * frameCount + hugePage - 1) / hugePage * hugePage;
        m_data = static_cast<uchar *>(std::aligned_alloc(hugePage, size));
        if (m_data)
            madvise(m_data, size, MADV_HUGEPAGE);
    }
    ~PictureBlock() { std::free(m_data); }
    PictureBlock(const PictureBlock &) = delete;
    PictureBlock &operator=(const PictureBlock &) = delete;

    // Null without a block.
    uchar *pixels(int index) const { return m_data ? m_data + index * frameBytes : nullptr; }

    // A picture over its part of the block, or a null picture without a block.
    QImage picture(int index)
    {
        if (!m_data)
            return {};
        m_references.fetch_add(1, std::memory_order_relaxed);
        return QImage(pixels(index), frameWidth, frameHeight, frameStride, QImage::Format_RGB32, &PictureBlock::release,
                      this);
    }

    static void release(void *block)
    {
        auto *self = static_cast<PictureBlock *>(block);
        if (self->m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete self;
    }

private:
    uchar *m_data = nullptr;
    std::atomic<int> m_references{1}; // the creator's own
};

QString turboJpegError(tjhandle handle)
{
    return QString::fromUtf8(tjGetErrorStr2(handle)).trimmed();
}

QString embeddedName(int index)
{
    return QStringLiteral(":/frames/Image%1.jpg").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// An embedded picture is read once. Stored uncompressed, it lies in the
// program's read-only image, so its pages can go back to the system once it
// is decoded: the 1.6 MB of encoded pictures then never count all at once.
// Should anything read it again, the pages come back from the program file.
void releaseEmbedded(int index)
{
    const QResource resource(embeddedName(index));
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(resource.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + static_cast<std::uintptr_t>(resource.size())) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

} // namespace

FrameDecoder::FrameDecoder() : FrameDecoder(embeddedPictures(), true) {}

FrameDecoder::FrameDecoder(const std::array<QByteArray, frameCount> &encoded) : FrameDecoder(encoded, false) {}

FrameDecoder::FrameDecoder(const std::array<QByteArray, frameCount> &encoded, bool embedded)
    : m_embedded(embedded), m_encoded(encoded)
{
    auto *block = new PictureBlock;
    for (int i = 0; i < frameCount; ++i) {
        m_pixels[i] = block->pixels(i);
        m_pictures[i] = block->picture(i);
    }
    PictureBlock::release(block);
}

int FrameDecoder::threadCount()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, mostThreads);
}

void FrameDecoder::start()
{
    try {
        while (static_cast<int>(m_threads.size()) < threadCount())
            m_threads.emplace_back(&FrameDecoder::decodeRemaining, this);
    } catch (const std::system_error &) {
        // Fewer threads, or none: wait() decodes what is left.
    }
}

FrameDecoder::~FrameDecoder()
{
    wait();
}

// Run by every thread, and by wait(): each takes the next picture nobody has
// taken, so each picture is decoded once and its error written by one thread.
void FrameDecoder::decodeRemaining()
{
    for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < frameCount;
         i = m_next.fetch_add(1, std::memory_order_relaxed)) {
        m_errors[i] = decode(m_encoded[i], m_pixels[i]);
        if (m_embedded)
            releaseEmbedded(i);
    }
}

QString FrameDecoder::wait()
{
    decodeRemaining();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();

    QString error;
    for (int i = 0; i < frameCount; ++i) {
        if (m_errors[i].isEmpty())
            continue;
        if (error.isEmpty())
            error = QStringLiteral("cannot decode the picture of Image%1: %2").arg(i + 1).arg(m_errors[i]);
        m_pictures[i] = QImage();
    }
    return error;
}

std::array<QByteArray, frameCount> FrameDecoder::embeddedPictures()
{
    std::array<QByteArray, frameCount> encoded;
    for (int i = 0; i < frameCount; ++i) {
        // Stored uncompressed, so the bytes are used in place.
        const QResource resource(embeddedName(i));
        if (resource.isValid())
            encoded[i] = resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
                : resource.uncompressedData();
    }
    return encoded;
}

QString FrameDecoder::decode(const QByteArray &encoded, uchar *into)
{
    if (encoded.isEmpty())
        return QStringLiteral("the picture is missing from the program");
    if (!into)
        return QStringLiteral("there is no memory for the picture");
    const std::unique_ptr<void, decltype(&tjDestroy)> decompressor(tjInitDecompress(), &tjDestroy);
    if (!decompressor)
        return turboJpegError(nullptr);
    tjhandle handle = decompressor.get();
    const auto *bytes = reinterpret_cast<const unsigned char *>(encoded.constData());
    const auto size = static_cast<unsigned long>(encoded.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle, bytes, size, &width, &height, &subsampling, &colourspace) != 0)
        return turboJpegError(handle);
    // Data that ends before the frame header reads as tables only, with no size.
    if (width == 0 && height == 0)
        return QStringLiteral("the data ends before the picture begins");
    if (width != frameWidth || height != frameHeight)
        return QStringLiteral("the picture is %1 x %2 pixels, not 1024 x 768").arg(width).arg(height);
    // A warning means damaged data, which would leave part of the picture made up.
    if (tjDecompress2(handle, bytes, size, into, frameWidth, frameStride, frameHeight, rgb32, TJFLAG_STOPONWARNING) != 0)
        return turboJpegError(handle);
    return {};
}
