// A small JPEG marker walker for checking how the frame pictures are encoded.
// It reads the marker segments byte by byte and never decodes image data, so
// it sees exactly what a strict decoder would be handed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct JpegLayout {
    bool startsWithSoi = false;
    bool jfifAfterSoi = false;      // the first segment is APP0 with identifier "JFIF\0"
    QList<quint8> frameMarkers;     // second byte of every SOFn marker, in file order
    int precision = -1;             // from the first frame header
    int height = -1;
    int width = -1;
    QList<quint8> componentSampling; // (H << 4) | V per component of the first frame header
    int scans = 0;
    bool endsWithEoi = false;
    QString structureError;         // set when the marker structure itself is broken
};

// Walks the markers of a complete JPEG file.
JpegLayout walkJpeg(const QByteArray &bytes);

// Everything that keeps bytes from being a frame picture: JFIF, baseline
// (SOF0 only), 8 bits, 1024 x 768, three components sampled 4:2:0, and a file
// size of 55,000 to 75,000 bytes. Empty when the file is fine.
QStringList framePictureProblems(const QByteArray &bytes);

// The same for a file on disk; a file that cannot be read is a problem too.
QStringList framePictureFileProblems(const QString &path);

inline constexpr qint64 kFrameMinBytes = 55000;
inline constexpr qint64 kFrameMaxBytes = 75000;
