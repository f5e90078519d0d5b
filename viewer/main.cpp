#include "form1.h"
#include "framedecoder.h"

#include <QApplication>

int main()
{
    // The program takes no arguments: the toolkit sees only the program's name.
    static char name[] = "engine-viewer";
    static char *arguments[] = {name, nullptr};
    static int argumentCount = 1;
    QApplication app(argumentCount, arguments);

    FrameDecoder decoder;
    Form1 form(decoder);
    form.show();
    return form.run();
}
