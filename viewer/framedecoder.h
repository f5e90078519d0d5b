#ifndef FRAMEDECODER_H
#define FRAMEDECODER_H

#include "player.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

#include <array>

// Decodes the frame pictures on all cores from the moment it is created, so
// that decoding overlaps the rest of start-up. Picture i belongs to the
// holder numbered i + 1.
class FrameDecoder
{
public:
    // The pictures embedded in the program.
    FrameDecoder();
    // Any encoded pictures; for checking how failures are reported.
    explicit FrameDecoder(const std::array<QByteArray, frameCount> &encoded);

    struct Result
    {
        std::array<QImage, frameCount> pictures;
        QString error; // empty when every picture decoded
    };

    // Waits for every picture. On failure the error names the holder and the reason.
    Result take();

    static std::array<QByteArray, frameCount> embeddedPictures();

    struct Decoded
    {
        QImage picture;
        QString error;
    };
    // Decodes one picture on the calling thread, into the given picture's
    // memory when it has the size and format of the result.
    static Decoded decode(const QByteArray &encoded, QImage into = {});

private:

    std::array<QFuture<Decoded>, frameCount> m_jobs;
};

#endif
