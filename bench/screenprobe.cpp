/*
 * Reads pixels back from the X server through XCB to tell when a given process's window shows a
 * known picture. ScreenProbe opens one connection, accepts it only for 24- or 32-bit depth stored
 * as 32-bit little-endian pixels, and then finds a process's window through the window manager's
 * client list and _NET_WM_PID, checks whether a window still exists, and fetches chosen rows of
 * it. PictureMatcher holds each candidate's expected pixels at its own evenly spread rows, and
 * match() compares a fetched sample with each candidate in turn. If the constructor gives up,
 * m_connection stays unset, every query returns an empty answer and m_error holds the reason.
 */
#include "screenprobe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XCB replies come from malloc and must be released with free; Reply does that when it leaves
// scope, on every return path.
template<typename T>
struct FreeReply
{
    void operator()(T *reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// One channel differs by more than this: not the same pixel. Pictures are put
// on screen 1:1 in 24-bit colour, so a shown frame matches exactly; the
// margin only absorbs a software cursor drawn over it.
constexpr int channelTolerance = 24;
// Share of sampled pixels that may differ in a match.
constexpr double mismatchAllowance = 0.01;

// Compares only the low three bytes, one 8-bit channel at a time; the top byte is never looked at.
bool samePixel(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xff);
        const int cb = static_cast<int>((b >> shift) & 0xff);
        if (std::abs(ca - cb) > channelTolerance)
            return false;
    }
    return true;
}

} // namespace

ScreenProbe::ScreenProbe()
{
    int screenNumber = 0;
    // A null display name makes XCB use DISPLAY and report the default screen's number here.
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("cannot connect to the X display (is DISPLAY set?)");
        return;
    }
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Walks to that screen; if the server lists fewer screens, rem reaches zero and the check
    // below gives up.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("the X display has no screen %1").arg(screenNumber);
        return;
    }
    // Rows are read as 32-bit little-endian pixels; other servers are not
    // worth supporting for a benchmark that runs on Xvfb.
    bool fourBytePixels = false;
    // The pixmap format of the root depth decides the pixel size; sampleRows reads 4 bytes a pixel
    // on that basis.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screens.data->root_depth)
            fourBytePixels = f.data->bits_per_pixel == 32;
    }
    if (!fourBytePixels || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST
        || (screens.data->root_depth != 24 && screens.data->root_depth != 32)) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("the X screen is not 24-bit colour in 32-bit little-endian pixels");
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
    // Interned once here, so findWindowOf sends no atom request of its own.
    m_clientList = atom("_NET_CLIENT_LIST");
    m_wmPid = atom("_NET_WM_PID");
}

ScreenProbe::~ScreenProbe()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t ScreenProbe::atom(const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    // XCB_ATOM_NONE when the server gives no reply.
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

// Returns 0 when no listed window carries the pid or the client list cannot be read.
std::uint32_t ScreenProbe::findWindowOf(std::int64_t pid)
{
    if (!m_connection)
        return 0;
    // The window manager lists the windows it manages; a window is listed
    // from its map request on, which is as early as it can be seen at all.
    const xcb_get_property_cookie_t listCookie =
        xcb_get_property(m_connection, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 4096);
    const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(m_connection, listCookie, nullptr));
    if (!list || list->format != 32)
        return 0;
    // The value length counts bytes, so four bytes make one window.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));

    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_property(m_connection, 0, windows[i], m_wmPid, XCB_ATOM_CARDINAL, 0, 1));
    std::uint32_t found = 0;
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(m_connection, cookies[i], nullptr));
        // Every reply is still taken and freed after a match; only the first window with the pid
        // is kept.
        if (found || !owner || owner->format != 32 || xcb_get_property_value_length(owner.get()) != 4)
            continue;
        if (*static_cast<const std::uint32_t *>(xcb_get_property_value(owner.get())) == pid)
            found = windows[i];
    }
    return found;
}

// True only if the server answers the attributes request; a destroyed window answers with an
// error, which is freed here.
bool ScreenProbe::windowExists(std::uint32_t window)
{
    if (!m_connection)
        return false;
    const xcb_get_window_attributes_cookie_t cookie = xcb_get_window_attributes(m_connection, window);
    xcb_generic_error_t *error = nullptr;
    const Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(m_connection, cookie, &error));
    std::free(error);
    return reply != nullptr;
}

std::optional<std::vector<std::uint32_t>> ScreenProbe::sampleRows(std::uint32_t window, const std::vector<int> &rows,
                                                                  int width)
{
    if (!m_connection)
        return std::nullopt;
    // All rows are asked for before any answer is read: one round trip.
    std::vector<xcb_get_image_cookie_t> cookies;
    // One reply a row, each one row of width pixels starting at x = 0.
    cookies.reserve(rows.size());
    for (const int y : rows)
        cookies.push_back(xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0,
                                        static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), 1,
                                        ~0u));
    std::vector<std::uint32_t> pixels;
    pixels.reserve(rows.size() * static_cast<std::size_t>(width));
    bool complete = true;
    for (const xcb_get_image_cookie_t cookie : cookies) {
        // An unmapped or too small window answers with an error.
        xcb_generic_error_t *error = nullptr;
        const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(m_connection, cookie, &error));
        std::free(error);
        // A reply shorter than width four-byte pixels counts as a failed row.
        if (!image || xcb_get_image_data_length(image.get()) < width * 4) {
            complete = false;
            continue;
        }
        const std::uint8_t *data = xcb_get_image_data(image.get());
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + 4 * x, 4);
            pixels.push_back(pixel & 0xffffffu);
        }
    }
    // Any failed row makes the whole sample empty, so match() never sees a partial one.
    if (!complete)
        return std::nullopt;
    return pixels;
}

// With height 736 and 8 rows, (2i+1)·736/16 gives rows 46, 138, 230 and so on up to 690.
PictureMatcher::PictureMatcher(int width, int height, int rowCount) : m_width(width)
{
    // Evenly spread, clear of the very edges.
    for (int i = 0; i < rowCount; ++i)
        m_rows.push_back((2 * i + 1) * height / (2 * rowCount));
}

// The picture must be at least m_width wide and reach every sampled row; it is read as RGB32, top
// byte dropped, in the order sampleRows returns.
void PictureMatcher::addPicture(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> expected;
    expected.reserve(m_rows.size() * static_cast<std::size_t>(m_width));
    for (const int y : m_rows) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < m_width; ++x)
            expected.push_back(line[x] & 0xffffffu);
    }
    m_candidates.push_back(std::move(expected));
}

void PictureMatcher::addFill(std::uint32_t rgb)
{
    // A candidate of one colour, as long as a full sample.
    m_candidates.emplace_back(m_rows.size() * static_cast<std::size_t>(m_width), rgb & 0xffffffu);
}

// Counts candidates whose every sampled pixel is within tolerance of their first, since a blank
// window of that colour would match them.
int PictureMatcher::uniformCandidates() const
{
    return static_cast<int>(std::count_if(m_candidates.begin(), m_candidates.end(), [](const auto &pixels) {
        return std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return samePixel(p, pixels[0]); });
    }));
}

// Returns the index of the first candidate within the allowance, or -1; candidates of another
// length are skipped, and counting stops as soon as mismatches pass the allowance.
int PictureMatcher::match(const std::vector<std::uint32_t> &sample) const
{
    const std::size_t allowed = static_cast<std::size_t>(mismatchAllowance * static_cast<double>(sample.size()));
    for (std::size_t c = 0; c < m_candidates.size(); ++c) {
        const std::vector<std::uint32_t> &expected = m_candidates[c];
        if (expected.size() != sample.size())
            continue;
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < sample.size() && mismatches <= allowed; ++i)
            mismatches += samePixel(sample[i], expected[i]) ? 0 : 1;
        if (mismatches <= allowed)
            return static_cast<int>(c);
    }
    return -1;
}
