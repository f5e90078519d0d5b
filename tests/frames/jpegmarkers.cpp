/*
 * Checks the byte layout of a JPEG file without decoding pixels. walkJpeg steps segment by segment
 * from SOI to EOI, parses only the first frame header and skips scan data, and stops at the first
 * structural fault, which it records in structureError. framePictureProblems compares the
 * resulting layout with the frame picture rules and gathers every mismatch as a message.
 * framePictureFileProblems feeds it a file's bytes.
 */
#include "jpegmarkers.h"

#include <QFile>

namespace {

constexpr quint8 kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp0 = 0xE0, kSof0 = 0xC0;

bool isFrameMarker(quint8 m)
{
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Standalone markers have no length field, so the walker passes over them whole: TEM (0x01) and
// the restart markers 0xD0-0xD7.
bool isStandalone(quint8 m)
{
    return m == 0x01 || (m >= 0xD0 && m <= 0xD7);
}

// Always at least two hex digits, so 5 gives "0x05" and 0x22 gives "0x22".
QString hex(int v)
{
    return QStringLiteral("0x%1").arg(v, 2, 16, QLatin1Char('0'));
}

// Message names for frame markers; 0xC9, for instance, falls to the default and reads "SOF9
// (hierarchical or arithmetic)".
QString frameKind(quint8 m)
{
    switch (m) {
    case 0xC0: return QStringLiteral("SOF0 (baseline)");
    case 0xC1: return QStringLiteral("SOF1 (extended sequential)");
    case 0xC2: return QStringLiteral("SOF2 (progressive)");
    case 0xC3: return QStringLiteral("SOF3 (lossless)");
    default: return QStringLiteral("SOF%1 (hierarchical or arithmetic)").arg(m - 0xC0);
    }
}

} // namespace

// Every return sets structureError except a clean EOI at the very end of the bytes, so an empty
// structureError means the whole file was walked.
JpegLayout walkJpeg(const QByteArray &bytes)
{
    JpegLayout out;
    const auto at = [&](qsizetype i) { return static_cast<quint8>(bytes.at(i)); };
    const qsizetype size = bytes.size();

    // Without FF D8 at the start, startsWithSoi stays false and framePictureProblems skips every
    // layout check.
    if (size < 2 || at(0) != 0xFF || at(1) != kSoi) {
        out.structureError = QStringLiteral("does not start with the SOI marker 0xFFD8");
        return out;
    }
    out.startsWithSoi = true;

    qsizetype pos = 2;
    bool firstSegment = true;
    while (pos < size) {
        if (at(pos) != 0xFF) {
            out.structureError = QStringLiteral("expected a marker at offset %1, found byte %2").arg(pos).arg(hex(at(pos)));
            return out;
        }
        while (pos < size && at(pos) == 0xFF) // fill bytes
            ++pos;
        if (pos >= size) {
            out.structureError = QStringLiteral("file ends inside a marker");
            return out;
        }
        const quint8 marker = at(pos++);
        if (marker == kEoi) {
            out.endsWithEoi = true;
            // endsWithEoi stays true even when trailing bytes are reported as an error.
            if (pos != size)
                out.structureError = QStringLiteral("%1 bytes follow the EOI marker").arg(size - pos);
            return out;
        }
        if (isStandalone(marker))
            continue;
        if (pos + 2 > size) {
            out.structureError = QStringLiteral("file ends inside the length of marker 0xff%1").arg(marker, 2, 16, QLatin1Char('0'));
            return out;
        }
        // The big-endian length counts its own two bytes but not the marker: length 17 read at pos
        // 20 gives a 15-byte body at 22, and the next marker at 37.
        const int length = (at(pos) << 8) | at(pos + 1);
        if (length < 2 || pos + length > size) {
            out.structureError = QStringLiteral("segment 0xff%1 at offset %2 runs past the end of the file")
                                     .arg(marker, 2, 16, QLatin1Char('0'))
                                     .arg(pos - 2);
            return out;
        }
        const QByteArray body = bytes.mid(pos + 2, length - 2);

        // Standalone markers continue above and never reach here, so only the first segment that
        // has a length decides jfifAfterSoi.
        if (firstSegment)
            out.jfifAfterSoi = marker == kApp0 && body.startsWith(QByteArray("JFIF\0", 5));
        firstSegment = false;

        if (isFrameMarker(marker)) {
            out.frameMarkers.append(marker);
            // Only the first frame header fills precision, size and sampling; later ones are just
            // listed so the checks can report them.
            if (out.frameMarkers.size() == 1) {
                if (body.size() < 6) {
                    out.structureError = QStringLiteral("frame header is %1 bytes, too short").arg(body.size());
                    return out;
                }
                const auto b = [&](int i) { return static_cast<quint8>(body.at(i)); };
                out.precision = b(0);
                out.height = (b(1) << 8) | b(2);
                out.width = (b(3) << 8) | b(4);
                const int components = b(5);
                // Each component takes three bytes after the six fixed ones (identifier, sampling,
                // table selector), so three components need a 15-byte body.
                if (body.size() < 6 + 3 * components) {
                    out.structureError = QStringLiteral("frame header lists %1 components but holds fewer").arg(components);
                    return out;
                }
                for (int c = 0; c < components; ++c)
                    out.componentSampling.append(b(6 + 3 * c + 1));
            }
        }
        pos += length;

        // The SOS length covers only the scan header. The compressed data after it has no length,
        // so it is scanned until a 0xFF whose next byte is neither 0x00 nor a restart marker,
        // which leaves pos on the next marker.
        if (marker == kSos) {
            ++out.scans;
            // Entropy-coded data: 0xFF is followed by a stuffed 0x00 or a
            // restart marker; anything else is the next marker.
            while (pos + 1 < size && !(at(pos) == 0xFF && at(pos + 1) != 0x00 && !(at(pos + 1) >= 0xD0 && at(pos + 1) <= 0xD7)))
                ++pos;
            if (pos + 1 >= size) {
                out.structureError = QStringLiteral("scan data runs to the end of the file without an EOI marker");
                return out;
            }
        }
    }
    out.structureError = QStringLiteral("file ends without an EOI marker");
    return out;
}

QStringList framePictureProblems(const QByteArray &bytes)
{
    QStringList problems;
    if (bytes.size() < kFrameMinBytes || bytes.size() > kFrameMaxBytes)
        problems << QStringLiteral("file size %1 bytes is outside %2-%3").arg(bytes.size()).arg(kFrameMinBytes).arg(kFrameMaxBytes);

    const JpegLayout j = walkJpeg(bytes);
    if (!j.structureError.isEmpty())
        problems << QStringLiteral("broken JPEG structure: %1").arg(j.structureError);
    // Without SOI the remaining fields are still defaults, so further checks would add nothing.
    if (!j.startsWithSoi)
        return problems;
    if (!j.jfifAfterSoi)
        problems << QStringLiteral("no APP0 \"JFIF\" segment right after SOI");

    if (j.frameMarkers.isEmpty()) {
        problems << QStringLiteral("no frame header (SOFn)");
        return problems;
    }
    for (quint8 m : j.frameMarkers) {
        if (m != kSof0)
            problems << QStringLiteral("frame header is %1, not SOF0 (baseline)").arg(frameKind(m));
    }
    if (j.frameMarkers.size() > 1)
        problems << QStringLiteral("%1 frame headers, expected one").arg(j.frameMarkers.size());
    if (j.precision != 8)
        problems << QStringLiteral("sample precision %1 bits, expected 8").arg(j.precision);
    if (j.width != 1024 || j.height != 768)
        problems << QStringLiteral("size %1 x %2, expected 1024 x 768").arg(j.width).arg(j.height);
    // 0x22 is 2 x 2 sampling for the first component, and 0x11 is 1 x 1 for each of the other two.
    const QList<quint8> sampling420{0x22, 0x11, 0x11};
    if (j.componentSampling.size() != 3) {
        problems << QStringLiteral("%1 components, expected 3").arg(j.componentSampling.size());
    } else if (j.componentSampling != sampling420) {
        QStringList got;
        for (quint8 s : j.componentSampling)
            got << hex(s);
        problems << QStringLiteral("sampling factors %1, expected 0x22 0x11 0x11 (4:2:0)").arg(got.join(QLatin1Char(' ')));
    }
    // A walk cut short may stop before any SOS, so a missing scan is only reported when the walk
    // completed.
    if (j.structureError.isEmpty() && j.scans == 0)
        problems << QStringLiteral("no scan (SOS)");
    return problems;
}

QStringList framePictureFileProblems(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read: %1").arg(file.errorString())};
    return framePictureProblems(file.readAll());
}
