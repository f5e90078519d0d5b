#include "applicationstart.h"
#include "form1.h"
#include "framedecoder.h"

#include <QApplication>

int main()
{
    ApplicationStart::makeStandardStreamsValid();
    // The program takes no arguments: the toolkit sees only the program's
    // name and the platform chosen for it.
    ApplicationStart start;
    QApplication app(start.argumentCount(), start.arguments());
    start.finish();
    // In mouse mode every pointer move counts, judged against the one before,
    // so the moves that queue up during a pause must not be merged into the
    // last. After the construction: the X11 platform turns merging on in it.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);

    FrameDecoder decoder;
    Form1 form(decoder);
    form.show();
    return form.run();
}
