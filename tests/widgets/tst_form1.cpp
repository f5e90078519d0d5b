/*
 * Qt Test suite for Form1. It checks the window's caption, fixed geometry and flags, the hidden
 * picture holders, how pointer positions are scaled, and how run() loads frames, waits for
 * activation, plays and ends. initTestCase decodes the pictures once into the shared array, and
 * every form is built from them, so constBits comparisons show whether an image was shared or
 * copied. ScriptedForm wraps fillFrame, showFrame and pumpEvents so a test can count work and post
 * events before a chosen pump pass. runBounded keeps a stuck loop from blocking the run, and the
 * decoder tests feed FrameDecoder altered bytes.
 */
#include "form1.h"
#include "framedecoder.h"
#include "imageholder.h"
#include "picture1.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// Filled once by initTestCase and shared by every form the tests build.
std::array<QImage, frameCount> pictures;

// Records what the player asks of the window, and lets a test act inside a
// given pump pass: what beforePass posts is handled by that pass.
class ScriptedForm : public Form1
{
public:
    using Form1::Form1;

    // Called with the 1-based number of the pass about to run, before Form1::pumpEvents handles
    // that pass.
    std::function<void(int pass)> beforePass;
    // When set, the first pass of play gives the player the quickest pace
    // (k = 0, as a move along the top edge does), so that later cycles do
    // not each wait out the start pace.
    bool quicken = false;
    // Number of pumpEvents calls so far, so the first pass is 1.
    int passes = 0;
    // Number of frames loaded so far, counted through fillFrame.
    int fills = 0;
    // Entries in the order showFrame was asked for them.
    std::vector<int> shown;

    void fillFrame(int entry) override
    {
        ++fills;
        Form1::fillFrame(entry);
    }
    void showFrame(int entry) override
    {
        shown.push_back(entry);
        Form1::showFrame(entry);
    }
    bool pumpEvents() override
    {
        ++passes;
        // Setting k before Form1::pumpEvents runs lets the cycle in that same pass already use the
        // quickest pace.
        if (quicken && passes == frameCount)
            player().k = 0.0f;
        if (beforePass)
            beforePass(passes);
        return Form1::pumpEvents();
    }

    // Form1::run() with a bound: a form that has not ended within 20 s (never
    // activated, or a test that forgot to end the program) is closed, and -1
    // returned with a warning that says what was waited for.
    int runBounded()
    {
        bool overdue = false;
        // Posts a close event to the form, which ends run() the same way the close-request case in
        // ending() does; overdue tells that apart from a close a test asked for.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [&] {
            overdue = true;
            QCoreApplication::postEvent(this, new QCloseEvent);
        });
        watchdog.start(20000);
        const int status = run();
        if (!overdue)
            return status;
        qWarning("the form did not end within 20 s: %s, %d pump passes, %zu frames shown",
                 fills == 0 ? "never activated" : "activated", passes, shown.size());
        return -1;
    }

    // Events go to the picture area, the widget that holds the focus and receives keys and mouse
    // input.
    void post(QEvent *event) { QCoreApplication::postEvent(picture1(), event); }
    void postKey(const QString &text, Qt::Key key = Qt::Key_unknown, Qt::KeyboardModifiers modifiers = {})
    {
        // The key code defaults to Key_unknown because the form acts on the event's text (see
        // keysAreCharacters), not on the key.
        post(new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    }
};

QByteArray expectedCaption()
{
    // The padding brings the caption to 120 bytes: 5 + 3 + 20 + 44 + 31 + 6 + 11.
    return "Tolvi" + QByteArray(3, ' ') + "Kestavor Dravenhollt" + QByteArray(44, ' ')
           + "Use: SpaceBar + - / * mouse , ." + QByteArray(6, ' ') + "ESC to Quit";
}

const ImageHolder *holder(const Form1 &form, int number)
{
    // Holders are found by object name, and the number is 1-based, so frame entry e lives in
    // Image(e + 1).
    return form.picture1()->findChild<const ImageHolder *>(QStringLiteral("Image%1").arg(number));
}

} // namespace

class tst_Form1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void caption();
    void windowGeometryAndFlags();
    void pictureAreaTakesTheFocus();
    void holdersAreHiddenAndListedInTheirOrder();
    void frameEntriesComeFromHoldersByNumber_data();
    void frameEntriesComeFromHoldersByNumber();
    void keepsItsSizeWhenMaximisingIsAsked();
    void pictureIsDrawnUnscaledFromTheTopLeft();
    void positionsInTheAreasScale_data();
    void positionsInTheAreasScale();
    void loadingCountsAndFirstPass();
    void playerWaitsForTheFirstActivation();
    void laterActivationsRunNothing();
    void ending_data();
    void ending();
    void keysAreCharacters_data();
    void keysAreCharacters();
    void clicks();
    void doubleClickClicksFirstThenEnds();
    void paceFaultEndsWithAnError();
    void decodingFailuresNameTheHolder_data();
    void decodingFailuresNameTheHolder();
    void picturesAreDecodedAsQtDecodesThem();
    void loadingWaitsForTheDecoder_data();
    void loadingWaitsForTheDecoder();
};

// Decodes once for the whole suite; an error here stops every test, and every picture must be 1024
// x 768.
void tst_Form1::initTestCase()
{
    FrameDecoder decoder;
    decoder.start();
    const QString error = decoder.wait();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    pictures = decoder.pictures();
    for (const QImage &picture : pictures)
        QCOMPARE(picture.size(), QSize(1024, 768));
}

void tst_Form1::caption()
{
    Form1 form(pictures);
    const QByteArray caption = form.windowTitle().toUtf8();
    QCOMPARE(caption.size(), 120);
    QCOMPARE(caption, expectedCaption());
}

void tst_Form1::windowGeometryAndFlags()
{
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The window is fixed at 1018 x 736, smaller than the 1024 x 768 pictures. The picture area is
    // 1018 x 768, so its lowest 32 rows lie below the window's edge.
    QCOMPARE(form.size(), QSize(1018, 736));
    QCOMPARE(form.minimumSize(), QSize(1018, 736));
    QCOMPARE(form.maximumSize(), QSize(1018, 736));
    QCOMPARE(form.picture1()->geometry(), QRect(0, 0, 1018, 768));

    const Qt::WindowFlags flags = form.windowFlags();
    // A title bar is kept, but no system menu or buttons, and the window is not frameless.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (const Qt::WindowType absent : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                        Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                        Qt::WindowContextHelpButtonHint, Qt::FramelessWindowHint})
        QVERIFY(!flags.testFlag(absent));

    // The picture area alone covers the window.
    const QList<QWidget *> children = form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(children.size(), 1);
    QCOMPARE(children.first(), form.picture1());
}

void tst_Form1::pictureAreaTakesTheFocus()
{
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(QApplication::focusWidget(), form.picture1());
    for (const QWidget *widget : form.findChildren<QWidget *>()) {
        if (widget != form.picture1())
            QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
    }
}

void tst_Form1::holdersAreHiddenAndListedInTheirOrder()
{
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // children() gives creation order, so this checks the order in which the holders were made.
    QStringList names;
    for (const QObject *child : form.picture1()->children()) {
        const auto *holder = qobject_cast<const ImageHolder *>(child);
        QVERIFY(holder);
        names << holder->objectName();
        QVERIFY(holder->isHidden());
        QVERIFY(!holder->isVisible());
        QCOMPARE(holder->geometry(), QRect(0, 0, 1024, 768));
        QVERIFY(holder->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    QStringList expected;
    // Not strictly descending: 12 and 11 come before 13, and the test requires exactly this order.
    for (const int number : {24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 12, 11, 13, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})
        expected << QStringLiteral("Image%1").arg(number);
    QCOMPARE(names, expected);
}

void tst_Form1::frameEntriesComeFromHoldersByNumber_data()
{
    QTest::addColumn<int>("entry");
    QTest::newRow("first") << 0;
    QTest::newRow("entry 10") << 10;
    // Rows 10 to 12 cover the holders whose creation order breaks the sequence, which shows that
    // entries are mapped by number and not by child position.
    QTest::newRow("entry 11") << 11;
    QTest::newRow("entry 12") << 12;
    QTest::newRow("last") << 23;
}

void tst_Form1::frameEntriesComeFromHoldersByNumber()
{
    QFETCH(int, entry);
    Form1 form(pictures);
    for (int i = 0; i < frameCount; ++i)
        form.fillFrame(i);

    // The very picture the holder carries: shared, not decoded or copied again.
    QCOMPARE(form.frame(entry).constBits(), holder(form, entry + 1)->picture().constBits());
    QCOMPARE(form.frame(entry).constBits(), pictures[entry].constBits());
}

// As a frame's own maximise button asks: the window may have to take the
// larger size for a moment (so the limit goes at once), then it is normal and
// of its fixed size again.
void tst_Form1::keepsItsSizeWhenMaximisingIsAsked()
{
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWindow *window = form.windowHandle();

    // Stands in for the maximise button; the title has no button, so the request comes straight
    // from the window.
    window->setWindowStates(Qt::WindowMaximized);

    // The fixed limit is lifted at once so the window can take the larger state for a moment.
    QCOMPARE(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // A size report that comes before the larger state (a frame's margins
    // settling, say) must not bring the limit back too early.
    QResizeEvent meanwhile(Form1::clientSize, QSize(1024, 769));
    QCoreApplication::sendEvent(&form, &meanwhile);
    QCOMPARE(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Polls until the form has put itself back to normal; the limits follow afterwards.
    QTRY_COMPARE(form.windowState(), Qt::WindowNoState);
    QTRY_COMPARE(form.size(), Form1::clientSize);
    QTRY_COMPARE(window->maximumSize(), Form1::clientSize);
    QCOMPARE(window->minimumSize(), Form1::clientSize);
    QVERIFY(!form.hasEnded());
}

void tst_Form1::pictureIsDrawnUnscaledFromTheTopLeft()
{
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.fillFrame(5);

    form.showFrame(5);

    QCOMPARE(form.picture1()->picture().constBits(), pictures[5].constBits());
    // The grab is converted to RGB32 so it can be compared pixel by pixel with the decoded
    // picture's top-left 1018 x 768 region.
    const QImage drawn = form.picture1()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(drawn.size(), QSize(1018, 768));
    QVERIFY(drawn == pictures[5].copy(0, 0, 1018, 768));
}

void tst_Form1::positionsInTheAreasScale_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");

    // Each value is the pixel times scaleX(1018) / 1018 = 0.01461965 across, or times scaleY(768)
    // / 768 = 0.0388590 down. For example, 100 px gives 1.461965 across and 3.885905 down, and 384
    // px down gives 14.921875.
    QTest::newRow("left edge") << QPoint(0, 100) << 0.0f << 3.885905f;
    QTest::newRow("top edge") << QPoint(100, 0) << 1.461965f << 0.0f;
    QTest::newRow("centre") << QPoint(509, 384) << 7.441401f << 14.921875f;
    QTest::newRow("visible lower right") << QPoint(1017, 735) << 14.868182f << 28.561401f;
}

void tst_Form1::positionsInTheAreasScale()
{
    QFETCH(QPoint, pixel);
    QFETCH(float, x);
    QFETCH(float, y);
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy moves(form.picture1(), &Picture1::mouseMove);

    QTest::mouseMove(form.windowHandle(), pixel);

    QTRY_VERIFY(!moves.isEmpty());
    const QList<QVariant> move = moves.takeLast();
    // Arguments 2 and 3 of mouseMove are the scaled x and y.
    QVERIFY(qAbs(move.at(2).toFloat() - x) < 1e-4f);
    QVERIFY(qAbs(move.at(3).toFloat() - y) < 1e-4f);
    // The handler set the pace from it.
    const float k = std::get<float>(form.player().k);
    // The pace is x * 20 * y, computed in double and narrowed to float, and compared exactly. The
    // top edge (y = 0) gives k = 0, the quickest pace.
    QCOMPARE(k, float(double(move.at(2).toFloat()) * 20.0 * double(move.at(3).toFloat())));
    QCOMPARE(Picture1::scaleX(1018), 14.882802f);
    QCOMPARE(Picture1::scaleY(768), 29.84375f);
}

void tst_Form1::loadingCountsAndFirstPass()
{
    ScriptedForm form(pictures);
    int fillsAtFirstPass = 0;
    std::int16_t nAfterFirstPass = 0;
    bool entryZeroOnViewAtFirstPass = false;
    int passesBeforePlay = -1;
    form.beforePass = [&](int pass) {
        if (pass == 1) {
            fillsAtFirstPass = form.fills;
            // True if entry 0 was already on view before the first pass was handled.
            entryZeroOnViewAtFirstPass = form.picture1()->picture().constBits() == pictures[0].constBits();
        }
        if (pass == 2)
            nAfterFirstPass = form.player().n;
        // The pass after which the second frame had first been shown, found from the next pass's
        // hook.
        if (form.shown.size() == 2 && passesBeforePlay < 0)
            passesBeforePlay = pass - 1;
        // Escape at pass 24 ends the program once play has begun.
        if (pass == 24)
            form.postKey(QStringLiteral("\x1b"), Qt::Key_Escape);
    };
    // Posted before show(), so it is handled before the loading starts; n after the first pass is
    // still RunForwards.
    form.postKey(QStringLiteral("+"), Qt::Key_Plus); // waiting before the loading starts
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.runBounded(), 0);

    // Two frames were filled before the first pass.
    QCOMPARE(fillsAtFirstPass, 2);
    QVERIFY(entryZeroOnViewAtFirstPass);
    QCOMPARE(nAfterFirstPass, Command::RunForwards);
    QCOMPARE(form.fills, 24);
    QCOMPARE(passesBeforePlay, 23);
    QCOMPARE(form.shown, (std::vector<int>{0, 1})); // the key left no trace
    for (int entry = 0; entry < frameCount; ++entry)
        QCOMPARE(form.frame(entry).constBits(), pictures[entry].constBits());
}

void tst_Form1::playerWaitsForTheFirstActivation()
{
    ScriptedForm form(pictures);
    form.beforePass = [&](int pass) {
        if (pass == 30)
            form.postKey(QStringLiteral("\x1b"), Qt::Key_Escape);
    };
    form.quicken = true;
    form.show();

    // No wait for activation first: run() itself stays in the event loop until the window is
    // activated.
    QCOMPARE(form.runBounded(), 0); // waits in the event loop until activated

    QVERIFY(form.isActiveWindow());
    // Escape posted at pass 30 ends the loop in that same pass.
    QCOMPARE(form.passes, 30);
    // One frame shown during the loading, plus seven during play at the quickened pace.
    QCOMPARE(form.shown.size(), size_t(1 + 7));
}

void tst_Form1::laterActivationsRunNothing()
{
    ScriptedForm form(pictures);
    form.beforePass = [&](int pass) {
        // Both events are sent at once, so a second activation happens in the middle of play.
        if (pass == 26) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(&form, &deactivate);
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&form, &activate);
        }
        if (pass == 30)
            form.postKey(QStringLiteral("\x1b"), Qt::Key_Escape);
    };
    form.quicken = true;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.runBounded(), 0);

    // Same counts as without the extra activation: loading is not run again and play goes on
    // undisturbed.
    QCOMPARE(form.fills, 24);
    QCOMPARE(form.shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

void tst_Form1::ending_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("pass");
    QTest::addColumn<int>("fills");
    QTest::addColumn<int>("shows");

    for (const char *source : {"escape", "control bracket", "double-click", "close request"}) {
        // Ending at pass 5 leaves 6 fills and 1 frame shown; at pass 30 all 24 are filled and 8
        // frames shown, as in playerWaitsForTheFirstActivation.
        QTest::addRow("%s during the loading", source) << source << 5 << 6 << 1;
        QTest::addRow("%s during play", source) << source << 30 << 24 << 8;
    }
}

void tst_Form1::ending()
{
    QFETCH(QString, source);
    QFETCH(int, pass);
    ScriptedForm form(pictures);
    bool started = false;
    form.beforePass = [&](int current) {
        // Play has started once a second frame has been shown; before that the player has no start
        // values.
        started = started || form.shown.size() > 1;
        if (current != pass)
            return;
        // The minus key is handled first and sets n to RunBackwards, but no later cycle acts on
        // it.
        form.postKey(QStringLiteral("-"), Qt::Key_Minus); // handled, then cut short
        if (source == "escape")
            form.postKey(QStringLiteral("\x1b"), Qt::Key_Escape);
        else if (source == "control bracket")
            form.postKey(QStringLiteral("\x1b"), Qt::Key_BracketLeft, Qt::ControlModifier);
        else if (source == "double-click")
            form.post(new QMouseEvent(QEvent::MouseButtonDblClick, QPointF(40, 40), QPointF(40, 40), Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier));
        else
            QCoreApplication::postEvent(&form, new QCloseEvent);
        // Posted after the ending event, so it is never handled and n stays RunBackwards.
        form.postKey(QStringLiteral("+"), Qt::Key_Plus); // never handled
    };
    form.quicken = true;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.runBounded(), 0);

    QVERIFY(form.hasEnded());
    QCOMPARE(form.passes, pass);
    QTEST(form.fills, "fills");
    QTEST(int(form.shown.size()), "shows");
    QCOMPARE(form.player().n, Command::RunBackwards); // handled, but no cycle came to apply it
    if (!started)
        QVERIFY(std::holds_alternative<std::monostate>(form.player().k)); // no start values
}

void tst_Form1::keysAreCharacters_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("n");

    // Rows that leave n unchanged expect 1, the value Running that the test sets beforehand. Plus
    // gives 3, and a full stop or space gives 2, whether from the main keys or the keypad and even
    // on auto-repeat.
    QTest::newRow("main plus") << int(Qt::Key_Plus) << 0 << "+" << false << 3;
    QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "+" << false << 3;
    QTest::newRow("keypad full stop") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << "." << false << 2;
    QTest::newRow("space, repeated") << int(Qt::Key_Space) << 0 << " " << true << 2;
    // With several characters, only the last counts: "-/" acts as '/', which gives -2.
    QTest::newRow("two characters, the last wins") << int(Qt::Key_unknown) << 0 << "-/" << false << -2;
    QTest::newRow("arrow types nothing") << int(Qt::Key_Left) << 0 << "" << false << 1;
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << false << 1;
    QTest::newRow("letter") << int(Qt::Key_Q) << 0 << "q" << false << 1;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << "" << false << 1;
}

void tst_Form1::keysAreCharacters()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, autoRepeat);
    Form1 form(pictures);
    // Set before the key is sent so that a key with no effect shows up as Running.
    form.player().n = Command::Running;

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, autoRepeat);
    QCoreApplication::sendEvent(form.picture1(), &press);

    QTEST(int(form.player().n), "n");
    QVERIFY(!form.hasEnded());
}

void tst_Form1::clicks()
{
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Player &player = form.player();

    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    // Each click toggles nm: 0 to 1, then back to 0.
    QCOMPARE(player.nm, std::int16_t(1));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(player.nm, std::int16_t(0));

    // A press that ends outside the area is no click.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("outside target window"));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
    // y = 1000 lies below the 736 px window, so the release ends outside the picture area and nm
    // is unchanged.
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, QPoint(100, 1000));
    QCOMPARE(player.nm, std::int16_t(0));
    QVERIFY(!form.hasEnded());
}

void tst_Form1::doubleClickClicksFirstThenEnds()
{
    Form1 form(pictures);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy clicks(form.picture1(), &Picture1::click);

    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(200, 200));

    // The double click counts as one click (nm becomes 1) and also ends the form.
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(form.player().nm, std::int16_t(1));
    QVERIFY(form.hasEnded());
}

void tst_Form1::paceFaultEndsWithAnError()
{
    ScriptedForm form(pictures);
    form.beforePass = [&](int pass) {
        if (pass == 28) {
            // Gives k a known value, then emits a move whose product x * 20 * y overflows float.
            form.player().k = 7.5f;
            emit form.picture1()->mouseMove(0, 0, 1e30f, 1e30f);
        }
    };
    form.quicken = true;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // The overflow makes run() return 1 after that pass, and k keeps 7.5, so the bad value was not
    // stored.
    QCOMPARE(form.runBounded(), 1);

    QCOMPARE(form.passes, 28);
    QCOMPARE(std::get<float>(form.player().k), 7.5f);
}

void tst_Form1::decodingFailuresNameTheHolder_data()
{
    QTest::addColumn<int>("broken");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QByteArray small;
    {
        // A valid JPEG of the wrong size.
        QImage tiny(16, 16, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        QBuffer buffer(&small);
        buffer.open(QIODevice::WriteOnly);
        tiny.save(&buffer, "JPEG");
    }
    // The first 100 bytes of Image1's data, too short to decode.
    QByteArray truncated = FrameDecoder::embeddedPictures()[0];
    truncated.truncate(100);

    // An empty reason matches any text; the decoder errors for these rows are left free, and only
    // some detail after the prefix is required.
    QTest::newRow("not a picture") << 6 << QByteArray("not a picture at all") << "";
    QTest::newRow("cut short") << 0 << truncated << "";
    QTest::newRow("missing") << 23 << QByteArray() << "missing";
    QTest::newRow("wrong size") << 12 << small << "16 x 16";
}

void tst_Form1::decodingFailuresNameTheHolder()
{
    QFETCH(int, broken);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    std::array<QByteArray, frameCount> encoded = FrameDecoder::embeddedPictures();
    encoded[broken] = bytes;

    FrameDecoder decoder(encoded);
    const QString error = decoder.wait();

    QVERIFY(error.startsWith(QStringLiteral("cannot decode the picture of Image%1: ").arg(broken + 1)));
    // The length bound assumes a two-digit number, so it demands at least one character of detail,
    // or two for Image1 to Image9.
    QVERIFY2(error.size() > QStringLiteral("cannot decode the picture of ImageNN: ").size(), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A picture that fails to decode stays null.
    QVERIFY(decoder.pictures()[broken].isNull());
}

void tst_Form1::picturesAreDecodedAsQtDecodesThem()
{
    const std::array<QByteArray, frameCount> encoded = FrameDecoder::embeddedPictures();
    for (int i = 0; i < frameCount; ++i) {
        QCOMPARE(pictures[i].format(), QImage::Format_RGB32);
        // Each picture must equal exactly what QImage::fromData gives for the same bytes,
        // converted to RGB32.
        QVERIFY2(pictures[i] == QImage::fromData(encoded[i], "JPEG").convertToFormat(QImage::Format_RGB32),
                 qPrintable(QStringLiteral("Image%1").arg(i + 1)));
        // The format's unused byte is 0xff; the paint engine may rely on it.
        for (int y = 0; y < pictures[i].height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(pictures[i].constScanLine(y));
            // Every pixel's alpha byte must be 0xff.
            QVERIFY(std::all_of(line, line + pictures[i].width(), [](QRgb pixel) { return qAlpha(pixel) == 0xff; }));
        }
    }
}

void tst_Form1::loadingWaitsForTheDecoder_data()
{
    QTest::addColumn<int>("broken");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("fills");

    QTest::newRow("every picture decodes") << -1 << 0 << 24;
    // Truncating Image13 to 4096 bytes makes run() return 1 before any frame is filled or any pass
    // runs.
    QTest::newRow("Image13 cut short") << 12 << 1 << 0;
}

void tst_Form1::loadingWaitsForTheDecoder()
{
    QFETCH(int, broken);
    std::array<QByteArray, frameCount> encoded = FrameDecoder::embeddedPictures();
    if (broken >= 0)
        encoded[broken].truncate(4096);
    FrameDecoder decoder(encoded); // run() has it decode them
    // Built from the decoder rather than from the shared pictures, so run() must wait for the
    // decoding itself.
    ScriptedForm form(decoder);
    form.beforePass = [&](int pass) {
        if (pass == 30)
            form.postKey(QStringLiteral("\x1b"), Qt::Key_Escape);
    };
    form.show();

    // run() is called directly; the Escape posted at pass 30 ends the form if it plays.
    QTEST(form.run(), "status");

    QVERIFY(form.isActiveWindow()); // the decoder was waited for after the activation
    QTEST(form.fills, "fills");
    if (broken >= 0) {
        QCOMPARE(form.passes, 0);
        QVERIFY(form.shown.empty());
        QVERIFY(form.picture1()->picture().isNull());
        return;
    }
    for (int entry = 0; entry < frameCount; ++entry) {
        QCOMPARE(form.frame(entry).constBits(), decoder.pictures()[entry].constBits());
        // The pictures are shared with the decoder, and their content matches the ones
        // initTestCase decoded.
        QVERIFY(form.frame(entry) == pictures[entry]);
    }
}

QTEST_MAIN(tst_Form1)
#include "tst_form1.moc"
