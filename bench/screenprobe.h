#ifndef SCREENPROBE_H
#define SCREENPROBE_H

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

// Looks at the X screen from outside, through a connection of its own, so
// that what it reads is what the server shows, not what a program believes
// it has drawn. Every query is one round trip at most, cheap enough to poll
// every millisecond without slowing the server down for the program watched.
class ScreenProbe
{
public:
    ScreenProbe();
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe &) = delete;
    ScreenProbe &operator=(const ScreenProbe &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    const QString &error() const { return m_error; }

    // The managed top-level window of that process, or 0 while it has none.
    std::uint32_t findWindowOf(std::int64_t pid);
    bool windowExists(std::uint32_t window);

    // The given pixel rows of the window, each `width` pixels from x = 0, as
    // 0xRRGGBB; nothing while the window is unmapped or smaller than that.
    std::optional<std::vector<std::uint32_t>> sampleRows(std::uint32_t window, const std::vector<int> &rows,
                                                         int width);

private:
    std::uint32_t atom(const char *name);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_clientList = 0;
    std::uint32_t m_wmPid = 0;
    QString m_error;
};

// Tells whether a window shows one of several known pictures, from a few whole
// rows of it: few enough to read in well under a millisecond, and whole rows,
// so that a frame of the mechanism is never taken for a blank or unpainted
// window.
class PictureMatcher
{
public:
    PictureMatcher(int width, int height, int rowCount);

    const std::vector<int> &rows() const { return m_rows; }
    int width() const { return m_width; }

    void addPicture(const QImage &picture);
    void addFill(std::uint32_t rgb);
    // Candidates whose rows are one colour throughout: they cannot be told
    // from a window filled with that colour.
    int uniformCandidates() const;

    // The index of a candidate the sample shows, or -1.
    int match(const std::vector<std::uint32_t> &sample) const;

private:
    int m_width;
    std::vector<int> m_rows;
    std::vector<std::vector<std::uint32_t>> m_candidates;
};

#endif
