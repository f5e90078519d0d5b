// Where the committed frame pictures live and what they are called.
#pragma once

#include <QDir>
#include <QString>

#ifndef FRAMES_DIR
#error "FRAMES_DIR must name the directory of the committed frame pictures"
#endif

inline constexpr int kFrameCount = 24;
inline constexpr int kFrameWidth = 1024;
inline constexpr int kFrameHeight = 768;

// index counts from 0; the files count from Image01.jpg.
inline QString frameName(int index)
{
    return QStringLiteral("Image%1.jpg").arg(index + 1, 2, 10, QLatin1Char('0'));
}

inline QString framePath(int index)
{
    return QDir(QStringLiteral(FRAMES_DIR)).filePath(frameName(index));
}
