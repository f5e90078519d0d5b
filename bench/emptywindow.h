#ifndef EMPTYWINDOW_H
#define EMPTYWINDOW_H

#include <QSize>

#include <cstdint>

// The baseline's window: as big as the viewer's, filled with a colour no
// frame is made of, so its first paint is easy to tell on screen.
namespace EmptyWindow {
inline constexpr std::uint32_t fillColour = 0x2a7fd4;
inline constexpr QSize clientSize{1018, 736};
}

#endif
