#ifndef APPLICATIONSTART_H
#define APPLICATIONSTART_H

#include <QString>

// What has to hold before the toolkit starts, however the program was
// launched: valid standard streams, the X11 platform where a Wayland session
// also offers it, and one clear line with exit status 1 instead of the
// toolkit's abort when no display can be opened.
//
//   ApplicationStart::makeStandardStreamsValid();
//   ApplicationStart start;
//   QApplication app(start.argumentCount(), start.arguments());
//   start.finish();
class ApplicationStart
{
public:
    // Points each closed descriptor of 0, 1 and 2 at the null device, so that
    // nothing opened later takes its number and gets stray output.
    static void makeStandardStreamsValid();

    // The toolkit's messages are held from here until finish(); a fatal one
    // (no platform could start) ends the program with the line below.
    ApplicationStart();
    ~ApplicationStart();
    ApplicationStart(const ApplicationStart &) = delete;
    ApplicationStart &operator=(const ApplicationStart &) = delete;

    int &argumentCount() { return m_argumentCount; }
    char **arguments() { return m_arguments; }

    // The application exists: the held messages go out as usual.
    void finish();

    // "engine-viewer: the viewer needs a display ..." with the display tried.
    static QString noDisplayMessage();

private:
    int m_argumentCount = 0;
    char *m_arguments[4] = {};
    bool m_finished = false;
};

#endif
