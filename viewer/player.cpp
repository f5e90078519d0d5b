#include "player.h"

#include <cassert>
#include <cmath>

namespace {

std::int16_t wrap(int sum)
{
    assert(sum >= 0);
    return static_cast<std::int16_t>(sum % frameCount);
}

// The last counter value that still makes a pass: floor(k), -1 when none.
std::int64_t lastPass(const PauseLength &k)
{
    struct {
        std::int64_t operator()(std::monostate) const { return 0; }
        std::int64_t operator()(std::int16_t v) const { return v < 0 ? -1 : v; }
        std::int64_t operator()(std::int32_t v) const { return v < 0 ? -1 : v; }
        std::int64_t operator()(float v) const
        {
            if (!(v >= 0.0f))
                return -1;
            // Far beyond any reachable bound; clamped so the counter cannot overflow.
            constexpr double limit = 0x1p62;
            const double whole = std::floor(static_cast<double>(v));
            return whole >= limit ? static_cast<std::int64_t>(limit) : static_cast<std::int64_t>(whole);
        }
    } visitor;
    return std::visit(visitor, k);
}

struct CommandKey
{
    char character;
    std::int16_t command;
};

constexpr CommandKey commandKeys[] = {
    {'-', Command::RunBackwards},
    {'+', Command::RunForwards},
    {',', Command::RunForwards},
    {'/', Command::StopOrStepBackwards},
    {'*', Command::StopOrStepForwards},
    {' ', Command::StopOrStepForwards},
    {'.', Command::StopOrStepForwards},
};

// Rounding to single precision overflows from here on (round to nearest even).
constexpr double singleOverflow = 0x1.ffffffp+127;

// The pause keeps its counter scrambled by an invertible mix, rounds of
// x ^= x >> 32 (its own inverse) and a multiply by an odd constant, so that
// each pass has a fixed amount of work to do; the rounds set the pace.
constexpr int mixRounds = 10;
constexpr std::uint64_t mixFactor = 0x9e3779b97f4a7c15;

constexpr std::uint64_t inverseFactor()
{
    std::uint64_t inverse = mixFactor; // right in the lowest 3 bits; each step doubles that
    for (int step = 0; step < 5; ++step)
        inverse *= 2 - mixFactor * inverse;
    return inverse;
}
constexpr std::uint64_t unmixFactor = inverseFactor();
static_assert(mixFactor * unmixFactor == 1);

constexpr std::uint64_t scrambled(std::uint64_t value)
{
    for (int round = 0; round < mixRounds; ++round) {
        value ^= value >> 32;
        value *= mixFactor;
    }
    return value;
}

constexpr std::uint64_t unscrambled(std::uint64_t value)
{
    for (int round = 0; round < mixRounds; ++round) {
        value *= unmixFactor;
        value ^= value >> 32;
    }
    return value;
}

static_assert(unscrambled(scrambled(1000001)) == 1000001);

} // namespace

std::int64_t countPause(const PauseLength &k)
{
    const std::int64_t last = lastPass(k);
    // A pass costs one chain of 2 x mixRounds dependent multiplies and
    // xor-shifts (unscramble, add 1, scramble again), about 30 ns on the
    // development machine. The volatile store and reload hide the round trip
    // from the optimiser, and each pass needs the result of the one before,
    // so none can be dropped, merged or overlapped.
    volatile std::uint64_t counter = scrambled(0);
    for (;;) {
        const auto value = static_cast<std::int64_t>(unscrambled(counter));
        if (value > last)
            return value;
        counter = scrambled(static_cast<std::uint64_t>(value) + 1);
    }
}

void Player::activate(Platform &platform)
{
    if (!loadFrames(platform))
        return;
    setStartValues();
    play(platform);
}

bool Player::loadFrames(Platform &platform)
{
    platform.fillFrame(0);
    platform.showFrame(0);
    for (int entry = 1; entry < frameCount; ++entry) {
        platform.fillFrame(entry);
        if (!platform.pumpEvents())
            return false;
    }
    return true;
}

void Player::setStartValues()
{
    n = Command::Running;
    k = std::int32_t{1000000};
}

void Player::play(Platform &platform)
{
    for (;;) {
        applyCommandRules();
        platform.showFrame(l);
        if (!delay(platform))
            return;
    }
}

// Each rule tests afresh what the rules before it left; at most one of the
// first four applies, since each leaves n at 1 or 0.
void Player::applyCommandRules()
{
    if (n == Command::RunBackwards) {
        l = wrap(l + 23);
        mm = 0;
        m = 1;
        n = Command::Running;
    }
    if (n == Command::RunForwards) {
        l = wrap(l + 1);
        m = 0;
        mm = 1;
        n = Command::Running;
    }
    if (n == Command::StopOrStepBackwards) {
        l = wrap(l + 23 + m + mm);
        mm = 0;
        m = 0;
        n = Command::Stopped;
    }
    if (n == Command::StopOrStepForwards) {
        l = wrap(l + 1 - m - mm);
        mm = 0;
        m = 0;
        n = Command::Stopped;
    }
    if (n != 0 && m == 0)
        l = wrap(l + n);
    if (m == 1)
        l = wrap(l + 23);
}

bool Player::delay(Platform &platform) const
{
    countPause(k);
    return platform.pumpEvents();
}

Player::Reaction Player::keyPress(std::int16_t keyAscii)
{
    if (keyAscii == escapeCode)
        return Reaction::End;
    for (const CommandKey &key : commandKeys) {
        if (keyAscii == key.character) {
            n = key.command;
            break;
        }
    }
    return Reaction::Continue;
}

void Player::click()
{
    if (nm == 0) {
        n1 = n;
        mm1 = mm;
        m1 = m;
    }
    nm = static_cast<std::int16_t>((nm + 1) % 2);
    if (nm == 0) {
        n = n1;
        mm = mm1;
        m = m1;
    }
}

Player::Reaction Player::mouseMove(std::int16_t, std::int16_t, float x, float y)
{
    if (nm == 0) {
        // Exact in double precision, so the one rounding is the cast below.
        const double product = (static_cast<double>(x) * 20.0) * static_cast<double>(y);
        if (std::isnan(product) || std::fabs(product) >= singleOverflow)
            return Reaction::FloatingPointError;
        k = static_cast<float>(product);
    }
    if (nm != 0) {
        k = std::int16_t{10000};
        n = y >= yyy ? Command::StopOrStepForwards : Command::StopOrStepBackwards;
        yyy = y;
    }
    return Reaction::Continue;
}
