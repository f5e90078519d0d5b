#ifndef PLAYER_H
#define PLAYER_H

#include <cstdint>
#include <variant>

// Pending-command codes held in n.
namespace Command {
inline constexpr std::int16_t Stopped = 0;
inline constexpr std::int16_t Running = 1;
inline constexpr std::int16_t RunForwards = 3;
inline constexpr std::int16_t RunBackwards = -1;
inline constexpr std::int16_t StopOrStepForwards = 2;
inline constexpr std::int16_t StopOrStepBackwards = -2;
}

inline constexpr int frameCount = 24;
inline constexpr std::int16_t escapeCode = 27;

// The pause length keeps the kind of the value written into it: the count
// compares a real bound exactly, and 1000000 needs 32 bits. Empty counts as 0.
using PauseLength = std::variant<std::monostate, std::int16_t, std::int32_t, float>;

// Runs the empty count of the pause: floor(k) + 1 passes for k >= 0, none
// below 0. Returns the number of passes made.
std::int64_t countPause(const PauseLength &k);

// What the player needs of its window. pumpEvents() runs one pass of the
// event pump and answers false once a handler in that pass ended the program.
class Platform
{
public:
    virtual ~Platform() = default;
    virtual void fillFrame(int entry) = 0; // frames[entry] = picture of holder entry + 1
    virtual void showFrame(int entry) = 0; // put frames[entry] into the picture area
    virtual bool pumpEvents() = 0;
};

// The player state and its rules. The whole-number fields store empty as 0,
// which no rule tells apart from 0; yyy likewise, since y >= empty means y >= 0.
class Player
{
public:
    enum class Reaction { Continue, End, FloatingPointError };

    PauseLength k;         // pause length: the count between frames runs from 0 to k
    std::int16_t l = 0;    // frame index, 0 to 23: the entry of frames shown
    std::int16_t m = 0;    // backwards flag: 1 while running backwards
    std::int16_t mm = 0;   // forwards flag: 1 while running forwards
    std::int16_t n = 0;    // pending command (see Command), carried out by the next cycle
    std::int16_t m1 = 0;   // m as it was when mouse mode began
    std::int16_t mm1 = 0;  // mm as it was when mouse mode began
    std::int16_t n1 = 0;   // n as it was when mouse mode began
    std::int16_t nm = 0;   // mouse mode: 1 on, 0 off
    float yyy = 0.0f;      // pointer's y at the last move in mouse mode

    // The body of the window's first activation: load the frame table, set
    // the start values, then play until a handler ends the program.
    void activate(Platform &platform);

    static bool loadFrames(Platform &platform);
    void setStartValues();
    void play(Platform &platform);
    void applyCommandRules();
    bool delay(Platform &platform) const;

    // Handlers; button and shift are accepted and ignored, as the mouse
    // commands do not depend on them.
    Reaction keyPress(std::int16_t keyAscii);
    void click();
    Reaction mouseMove(std::int16_t button, std::int16_t shift, float x, float y);
};

#endif
