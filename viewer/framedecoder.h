#ifndef FRAMEDECODER_H
#define FRAMEDECODER_H

#include "player.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

// Decodes the frame pictures straight into one block of memory, on threads
// of its own once started; it needs no image plugin. Picture i belongs to the
// holder numbered i + 1.
class FrameDecoder
{
public:
    // The pictures embedded in the program.
    FrameDecoder();
    // Any encoded pictures; for checking how failures are reported.
    explicit FrameDecoder(const std::array<QByteArray, frameCount> &encoded);
    // Waits for the threads, which write into the pictures' memory.
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder &) = delete;
    FrameDecoder &operator=(const FrameDecoder &) = delete;

    // The pictures, from the start: each a view onto its part of the block
    // that decoding fills. Their pixels are valid only once wait() has
    // returned no error.
    const std::array<QImage, frameCount> &pictures() const { return m_pictures; }

    // Starts decoding on threadCount() threads.
    void start();
    // Decodes what no thread has taken yet, then waits for the threads.
    // Returns an empty string, or the first failure in holder order, naming
    // the holder and the reason; the pictures that failed are then null.
    QString wait();

    static std::array<QByteArray, frameCount> embeddedPictures();
    // The threads a decoder starts.
    static int threadCount();

    // Decodes one picture on the calling thread into `into`, 1024 x 768
    // pixels laid out as QImage::Format_RGB32 with rows of 4096 bytes.
    // Returns the reason it failed, or an empty string.
    static QString decode(const QByteArray &encoded, uchar *into);

private:
    FrameDecoder(const std::array<QByteArray, frameCount> &encoded, bool embedded);
    void decodeRemaining();

    const bool m_embedded = false;
    std::array<QByteArray, frameCount> m_encoded;
    std::array<uchar *, frameCount> m_pixels{};
    std::array<QImage, frameCount> m_pictures;
    std::array<QString, frameCount> m_errors;
    std::atomic<int> m_next{0};
    std::vector<std::thread> m_threads;
};

#endif
