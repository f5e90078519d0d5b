#ifndef FORM1_H
#define FORM1_H

#include "player.h"

#include <QEventLoop>
#include <QImage>
#include <QWidget>

#include <array>

class FrameDecoder;
class Picture1;

// The one window: hosts the player, its frame table, the picture area with
// the hidden picture holders, and the event pump the player runs.
class Form1 : public QWidget, public Platform
{
    Q_OBJECT

public:
    static const QString caption;
    static constexpr QSize clientSize{1018, 736};

    // pictures[i] is carried by the holder numbered i + 1.
    explicit Form1(const std::array<QImage, frameCount> &pictures, QWidget *parent = nullptr);
    // The holders carry the decoder's pictures before they are decoded;
    // run() has them decoded while the window comes up.
    explicit Form1(FrameDecoder &decoder, QWidget *parent = nullptr);

    Player &player() { return m_player; }
    Picture1 *picture1() const { return m_picture1; }
    const QImage &frame(int entry) const { return frames.at(entry); }
    bool hasEnded() const { return m_ended; }

    void fillFrame(int entry) override;
    void showFrame(int entry) override;
    bool pumpEvents() override;

    // Runs the event loop until the window is first activated, then the
    // player until a handler ends the program; returns the exit status. A
    // picture that failed to decode ends it before the loading, with status 1.
    int run();
    void activate();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void picture1Click();
    void picture1DblClick();
    void picture1KeyPress(std::int16_t keyAscii);
    void picture1MouseMove(std::int16_t button, std::int16_t shift, float x, float y);
    void endProgram(int status);
    void windowStateAsked(Qt::WindowState state);
    void backToNormalState();

    Player m_player;
    std::array<QImage, frameCount> frames;
    Picture1 *m_picture1 = nullptr;
    FrameDecoder *m_decoder = nullptr;
    QEventLoop *m_untilActivated = nullptr;
    bool m_activated = false;
    bool m_inLargerState = false; // maximised or full screen, until back at the fixed size
    bool m_ended = false;
    int m_exitStatus = 0;
};

#endif
