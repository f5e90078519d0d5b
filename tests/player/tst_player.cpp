/*
 * Qt Test cases for Player. They drive its per-cycle command rules, its key, click and mouse
 * handlers and its pause counting directly. They also run its whole loop through a
 * ScriptedPlatform, then compare the trace and the shown entries it recorded. playerIn and
 * cycleStep put a player into a chosen run state (m, mm, n) with the start pace, and report how
 * far one cycle moves the frame index l, undoing the wrap over the 24 entries. In the loop tests,
 * passes 1 to 23 each follow the fill of one further entry, and cycle c pumps in pass 23 + c, so a
 * script acts on a cycle by its pass number.
 */
#include "player.h"
#include "scriptedplatform.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

// Lets the variant pace type travel through a QTest data column, so pausePasses can fetch it with
// QFETCH.
Q_DECLARE_METATYPE(PauseLength)

namespace {

// A run state, given as the three fields m, mm and n of Player, so that rows can name one of the
// constants below.
struct RunState
{
    std::int16_t m, mm, n;
};

constexpr RunState startRun{0, 0, 1};
// mm = 1 marks a forward run and m = 1 a backward one; commandRules expects steps of +1 and -1
// from these two.
constexpr RunState runningForwards{0, 1, 1};
constexpr RunState runningBackwards{1, 0, 1};
// All zero: commandRules expects no movement and no change.
constexpr RunState stopped{0, 0, 0};

// Builds a player in the given state at index l with the integer start pace 1000000, the value the
// loop test reads in the first pass of play. yyy and the other fields keep Player's defaults.
Player playerIn(RunState state, std::int16_t l = 5)
{
    Player player;
    player.m = state.m;
    player.mm = state.mm;
    player.n = state.n;
    player.l = l;
    player.k = std::int32_t{1000000};
    return player;
}

// One cycle's command rules; returns how far the frame index moved.
int cycleStep(Player &player)
{
    const std::int16_t before = player.l;
    player.applyCommandRules();
    int step = player.l - before;
    // The index wraps over 24 entries, so a raw difference beyond half the ring is read as a wrap:
    // from 23 to 0 gives -23, taken as +1, and from 0 to 22 gives 22, taken as -2.
    if (step > 12)
        step -= 24;
    if (step < -12)
        step += 24;
    return step;
}

} // namespace

Q_DECLARE_METATYPE(RunState)

class tst_Player : public QObject
{
    Q_OBJECT

private slots:
    void commandRules_data();
    void commandRules();
    void wrapAround_data();
    void wrapAround();
    void pausePasses_data();
    void pausePasses();
    void delayPumpsOnceAfterCounting();
    void loadingOrder();
    void startShowsEntryOneAndCyclesTheTurn();
    void loadingLeavesOnlyItsTraces();
    void endingDuringLoadingStopsIt();
    void lastCommandOfAPassWins();
    void invariantsHoldOverRandomInput();
    void keyTable_data();
    void keyTable();
    void escapeEndsAndChangesNothing();
    void keysByRunState_data();
    void keysByRunState();
    void clickSavesAndRestoresRunState_data();
    void clickSavesAndRestoresRunState();
    void twoClicksLeaveRunStateAsItWas_data();
    void twoClicksLeaveRunStateAsItWas();
    void emptySaveFromLoadingStandsStill();
    void paceFromPosition_data();
    void paceFromPosition();
    void paceIsRoundedOnce();
    void paceFaults_data();
    void paceFaults();
    void mouseModeSteps_data();
    void mouseModeSteps();
    void firstMouseModeMoveCountsForwards();
    void lastYSurvivesLeavingMouseMode();
    void severalMovesInOnePass();
};

// Each row gives a state with n's command, the signed step of one cycle, and the state after.
// Commands follow keyTable: -1 runs backwards, 3 runs forwards, -2 and 2 stop or step back or
// forwards. A new run moves two entries in its first cycle, then settles to one of m or mm being 1
// with n = 1. A stop-or-step moves one entry from standing, none while running, and ends all zero.
void tst_Player::commandRules_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("mm");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("mAfter");
    QTest::addColumn<int>("mmAfter");
    QTest::addColumn<int>("nAfter");

    QTest::newRow("start run") << 0 << 0 << 1 << 1 << 0 << 0 << 1;
    QTest::newRow("running forwards") << 0 << 1 << 1 << 1 << 0 << 1 << 1;
    QTest::newRow("running backwards") << 1 << 0 << 1 << -1 << 1 << 0 << 1;
    QTest::newRow("stopped") << 0 << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("run backwards, standing") << 0 << 0 << -1 << -2 << 1 << 0 << 1;
    QTest::newRow("run backwards, backwards") << 1 << 0 << -1 << -2 << 1 << 0 << 1;
    QTest::newRow("run backwards, forwards") << 0 << 1 << -1 << -2 << 1 << 0 << 1;
    QTest::newRow("run forwards, standing") << 0 << 0 << 3 << 2 << 0 << 1 << 1;
    QTest::newRow("run forwards, backwards") << 1 << 0 << 3 << 2 << 0 << 1 << 1;
    QTest::newRow("run forwards, forwards") << 0 << 1 << 3 << 2 << 0 << 1 << 1;
    QTest::newRow("stop or step back, standing") << 0 << 0 << -2 << -1 << 0 << 0 << 0;
    QTest::newRow("stop or step back, backwards") << 1 << 0 << -2 << 0 << 0 << 0 << 0;
    QTest::newRow("stop or step back, forwards") << 0 << 1 << -2 << 0 << 0 << 0 << 0;
    QTest::newRow("stop or step forwards, standing") << 0 << 0 << 2 << 1 << 0 << 0 << 0;
    QTest::newRow("stop or step forwards, backwards") << 1 << 0 << 2 << 0 << 0 << 0 << 0;
    QTest::newRow("stop or step forwards, forwards") << 0 << 1 << 2 << 0 << 0 << 0 << 0;
}

void tst_Player::commandRules()
{
    QFETCH(int, m);
    QFETCH(int, mm);
    QFETCH(int, n);
    QFETCH(int, step);
    // Index 5 keeps every step in this table clear of the wrap, so the raw step equals the signed
    // one.
    Player player = playerIn({std::int16_t(m), std::int16_t(mm), std::int16_t(n)}, 5);

    QCOMPARE(cycleStep(player), step);
    QTEST(int(player.m), "mAfter");
    QTEST(int(player.mm), "mmAfter");
    QTEST(int(player.n), "nAfter");
}

// The same rules at both ends of the ring: forwards from 23 lands on 0, backwards from 0 on 23,
// and a two-entry first step back from 0 lands on 22. The stop rows expect a stop while running to
// leave the index at the edge.
void tst_Player::wrapAround_data()
{
    QTest::addColumn<int>("l");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("mm");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("lAfter");

    QTest::newRow("step forwards from 23") << 23 << 0 << 0 << 2 << 0;
    QTest::newRow("running forwards from 23") << 23 << 0 << 1 << 1 << 0;
    QTest::newRow("first run-forwards cycle from 23") << 23 << 0 << 0 << 3 << 1;
    QTest::newRow("step back from 0") << 0 << 0 << 0 << -2 << 23;
    QTest::newRow("running backwards from 0") << 0 << 1 << 0 << 1 << 23;
    QTest::newRow("first run-backwards cycle from 0") << 0 << 0 << 0 << -1 << 22;
    QTest::newRow("stop back while running forwards at 23") << 23 << 0 << 1 << -2 << 23;
    QTest::newRow("stop forwards while running backwards at 0") << 0 << 1 << 0 << 2 << 0;
}

void tst_Player::wrapAround()
{
    QFETCH(int, l);
    QFETCH(int, m);
    QFETCH(int, mm);
    QFETCH(int, n);
    Player player = playerIn({std::int16_t(m), std::int16_t(mm), std::int16_t(n)}, std::int16_t(l));

    player.applyCommandRules();

    QTEST(int(player.l), "lAfter");
}

// countPause is expected to give k + 1 passes for a whole k, and the whole part plus one for a
// real k of zero or more: 2.6 gives 3, just below 3 still gives 3, and 3 gives 4. Zero and an
// empty pace give one pass, and any negative pace gives none.
void tst_Player::pausePasses_data()
{
    QTest::addColumn<PauseLength>("k");
    QTest::addColumn<qint64>("passes");

    QTest::newRow("start value") << PauseLength{std::int32_t{1000000}} << qint64(1000001);
    QTest::newRow("mouse mode") << PauseLength{std::int16_t{10000}} << qint64(10001);
    QTest::newRow("real 2.5") << PauseLength{2.5f} << qint64(3);
    QTest::newRow("real 2.6") << PauseLength{2.6f} << qint64(3);
    QTest::newRow("real just below 3") << PauseLength{std::nextafter(3.0f, 0.0f)} << qint64(3);
    QTest::newRow("real 3") << PauseLength{3.0f} << qint64(4);
    QTest::newRow("zero") << PauseLength{std::int16_t{0}} << qint64(1);
    QTest::newRow("real zero") << PauseLength{0.0f} << qint64(1);
    QTest::newRow("empty") << PauseLength{} << qint64(1);
    QTest::newRow("real -0.5") << PauseLength{-0.5f} << qint64(0);
    QTest::newRow("whole -5") << PauseLength{std::int16_t{-5}} << qint64(0);
    // 70000 does not fit in 16 bits, so this row expects the 32-bit alternative to be counted
    // whole.
    QTest::newRow("beyond 16 bits") << PauseLength{std::int32_t{70000}} << qint64(70001);
}

void tst_Player::pausePasses()
{
    QFETCH(PauseLength, k);
    QTEST(qint64(countPause(k)), "passes");
}

// k = -5.0f counts no passes, so the single "pump" in the trace shows that counting itself never
// pumps. delay pumps exactly once and returns that pump's answer, checked for both answers.
void tst_Player::delayPumpsOnceAfterCounting()
{
    for (const bool goesOn : {true, false}) {
        Player player;
        player.k = -5.0f;
        ScriptedPlatform platform;
        platform.script = [goesOn](int) { return goesOn; };

        QCOMPARE(player.delay(platform), goesOn);
        QCOMPARE(platform.trace, std::vector<std::string>{"pump"});
    }
}

// Entry 0 is filled and shown before any pump, and each further entry is filled and then pumped
// once, so loading takes 23 passes. endAfter(24) makes pass 24, the pump after entry 1 is shown,
// the last one.
void tst_Player::loadingOrder()
{
    Player player;
    ScriptedPlatform platform;
    platform.endAfter(24); // the first pass of play ends it

    player.activate(platform);

    std::vector<std::string> expected{"fill 0", "show 0"};
    for (int entry = 1; entry < frameCount; ++entry) {
        expected.push_back("fill " + std::to_string(entry));
        expected.push_back("pump");
    }
    expected.insert(expected.end(), {"show 1", "pump"});
    QCOMPARE(platform.trace, expected);
}

// quicken sets k to 0 after pass 24, so each later cycle pumps once and the script's end in pass
// 49 falls on cycle 26. firstPace is read in pass 24 before quicken acts, so it holds the pace the
// loop set after loading.
void tst_Player::startShowsEntryOneAndCyclesTheTurn()
{
    Player player;
    ScriptedPlatform platform;
    PauseLength firstPace;
    platform.script = [&](int pass) {
        if (pass == frameCount) // the first pass of play
            firstPace = player.k;
        return pass < 23 + 26;
    };
    platform.quicken = &player;

    player.activate(platform);

    // Entry 0 during the loading, then entries 1 to 23, 0 again in cycle 24.
    std::vector<int> expected{0};
    // cycle % 24 gives entries 1 to 23, then 0, 1 and 2 for cycles 24 to 26.
    for (int cycle = 1; cycle <= 26; ++cycle)
        expected.push_back(cycle % 24);
    QCOMPARE(platform.shown, expected);
    QCOMPARE(std::get<std::int32_t>(firstPace), 1000000);
    QCOMPARE(std::get<float>(player.k), 0.0f); // the loop itself never sets the pace
}

// Keys, moves and a click in loading passes 1 to 3 all come before the start values. The checks
// expect the start values to reset k, n, m and mm. Mouse mode (nm), the command n1 saved from the
// '-' key, and 12.5, the y of the last mouse-mode move, are expected to remain.
void tst_Player::loadingLeavesOnlyItsTraces()
{
    Player player;
    ScriptedPlatform platform;
    platform.script = [&player](int pass) {
        switch (pass) {
        case 1:
            player.keyPress('-');
            player.mouseMove(0, 0, 10.0f, 20.0f);
            break;
        case 2:
            player.click(); // mouse mode on, saving the key's command
            break;
        case 3:
            player.mouseMove(0, 0, 3.0f, 12.5f);
            player.keyPress('.');
            break;
        case 24: // the first pass of play
            return false;
        }
        return true;
    };

    player.activate(platform);

    QCOMPARE(platform.shown, (std::vector<int>{0, 1}));
    QCOMPARE(std::get<std::int32_t>(player.k), 1000000);
    QCOMPARE(player.n, Command::Running);
    QCOMPARE(player.nm, std::int16_t(1));
    QCOMPARE(player.n1, Command::RunBackwards);
    QCOMPARE(player.yyy, 12.5f);
    QCOMPARE(player.m, std::int16_t(0));
    QCOMPARE(player.mm, std::int16_t(0));
}

// endAfter(5) ends in the pump after entry 5 is filled. The loop stops there without showing entry
// 1 or setting start values, so k stays empty and n keeps its default 0.
void tst_Player::endingDuringLoadingStopsIt()
{
    Player player;
    ScriptedPlatform platform;
    platform.endAfter(5);

    player.activate(platform);

    QCOMPARE(platform.trace.back(), std::string("pump"));
    QCOMPARE(platform.trace[platform.trace.size() - 2], std::string("fill 5"));
    QCOMPARE(platform.shown, std::vector<int>{0});
    QVERIFY(std::holds_alternative<std::monostate>(player.k)); // no start values
    QCOMPARE(player.n, std::int16_t(0));
}

// Pass 30 is cycle 7's pump. '+' would start a forward run, but '/' comes later in the same pass
// and replaces it. From the standing start run, '/' steps one entry back to 6, and the player then
// stands through cycle 10, whose pass 33 ends the program.
void tst_Player::lastCommandOfAPassWins()
{
    Player player;
    ScriptedPlatform platform;
    platform.script = [&player](int pass) {
        if (pass == 30) {
            player.keyPress('+');
            player.keyPress('/');
        }
        return pass < 33;
    };
    platform.quicken = &player;

    player.activate(platform);

    // Cycles 1..7 run forwards from the start; cycle 7's pass asks for +, then /.
    QCOMPARE(platform.shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 6, 6, 6}));
}

void tst_Player::invariantsHoldOverRandomInput()
{
    // A fixed seed makes the 100000 cycles the same on every run.
    std::mt19937 random(20261214);
    const char characters[] = {'-', '+', ',', '/', '*', ' ', '.', 'a', '0'};
    std::uniform_int_distribution<int> action(0, 12);
    std::uniform_real_distribution<float> position(-2.0f, 30.0f);

    Player player;
    player.setStartValues();
    for (int cycle = 0; cycle < 100000; ++cycle) {
        // cycle % 4 also gives cycles with no event, where only the rules run.
        const int events = cycle % 4;
        for (int event = 0; event < events; ++event) {
            // Values 0 to 8 press one of the listed characters, including some the key table
            // ignores; 9 and 10 move the mouse; 11 and 12 click. Coordinates from -2 to 30 reach
            // past both edges.
            const int chosen = action(random);
            if (chosen < 9)
                player.keyPress(characters[chosen]);
            else if (chosen < 11)
                QCOMPARE(player.mouseMove(0, 0, position(random), position(random)), Player::Reaction::Continue);
            else
                player.click();
        }
        // After each cycle's rules every field must be back in its resting range. Any pending
        // command (n of -2, -1, 2 or 3) must be resolved to 0 or 1, and a run may never be both
        // forwards and backwards.
        player.applyCommandRules();

        QVERIFY(player.l >= 0 && player.l < frameCount);
        QVERIFY(player.m == 0 || player.m == 1);
        QVERIFY(player.mm == 0 || player.mm == 1);
        QVERIFY(!(player.m == 1 && player.mm == 1));
        QVERIFY(player.n == 0 || player.n == 1);
        QVERIFY(player.nm == 0 || player.nm == 1);
    }
}

// The first seven rows map characters to commands; every other row expects n to stay at the start
// run's 1. 0xFF0B is passed through int16_t, so it arrives as a negative 16-bit code.
void tst_Player::keyTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("n");

    const int unchanged = 1;
    QTest::newRow("minus") << int('-') << -1;
    QTest::newRow("plus") << int('+') << 3;
    QTest::newRow("comma") << int(',') << 3;
    QTest::newRow("slash") << int('/') << -2;
    QTest::newRow("asterisk") << int('*') << 2;
    QTest::newRow("blank") << int(' ') << 2;
    QTest::newRow("full stop") << int('.') << 2;
    QTest::newRow("letter") << int('a') << unchanged;
    QTest::newRow("capital letter") << int('P') << unchanged;
    QTest::newRow("digit") << int('5') << unchanged;
    QTest::newRow("equals") << int('=') << unchanged;
    QTest::newRow("tab") << 9 << unchanged;
    QTest::newRow("delete") << 127 << unchanged;
    QTest::newRow("e acute") << 0xE9 << unchanged;
    QTest::newRow("minus sign U+2212") << 0x2212 << unchanged;
    QTest::newRow("fullwidth plus U+FF0B") << int(std::int16_t(0xFF0B)) << unchanged;
}

// A key is expected only to set n and to let the loop go on; m, mm and l are left for
// applyCommandRules to change.
void tst_Player::keyTable()
{
    QFETCH(int, code);
    Player player = playerIn(startRun);

    QCOMPARE(player.keyPress(std::int16_t(code)), Player::Reaction::Continue);

    QTEST(int(player.n), "n");
    QCOMPARE(player.m, startRun.m);
    QCOMPARE(player.mm, startRun.mm);
    QCOMPARE(player.l, std::int16_t(5));
}

// Code 27 asks the loop to end and leaves the run state, the index and mouse mode as they were.
void tst_Player::escapeEndsAndChangesNothing()
{
    Player player = playerIn(runningBackwards, 9);
    player.nm = 1;

    QCOMPARE(player.keyPress(std::int16_t{27}), Player::Reaction::End);

    QCOMPARE(player.n, runningBackwards.n);
    QCOMPARE(player.m, runningBackwards.m);
    QCOMPARE(player.mm, runningBackwards.mm);
    QCOMPARE(player.l, std::int16_t(9));
    QCOMPARE(player.nm, std::int16_t(1));
}

// For each key and state, the rows give the step of the first cycle after the key, then the step
// of the two cycles after it. '-' and '+' start a run from any state: two entries first, then one
// per cycle. '/' and '.' step one entry only from standing, where m and mm are both 0, as in
// stopped and start run. While running they stop in place, and either way the player then stands.
void tst_Player::keysByRunState_data()
{
    QTest::addColumn<char>("key");
    QTest::addColumn<RunState>("state");
    QTest::addColumn<int>("firstStep");
    QTest::addColumn<int>("laterStep");

    const std::pair<const char *, RunState> states[] = {
        {"running forwards", runningForwards},
        {"running backwards", runningBackwards},
        {"stopped", stopped},
        {"start run", startRun},
    };
    for (const auto &[name, state] : states) {
        const bool standing = state.m == 0 && state.mm == 0;
        QTest::addRow("- %s", name) << '-' << state << -2 << -1;
        QTest::addRow("+ %s", name) << '+' << state << 2 << 1;
        QTest::addRow("/ %s", name) << '/' << state << (standing ? -1 : 0) << 0;
        QTest::addRow(". %s", name) << '.' << state << (standing ? 1 : 0) << 0;
    }
}

void tst_Player::keysByRunState()
{
    QFETCH(char, key);
    QFETCH(RunState, state);
    // Index 0 makes backward steps wrap at once; cycleStep reads them back as negative.
    Player player = playerIn(state, 0);

    player.keyPress(key);

    QTEST(cycleStep(player), "firstStep");
    QTEST(cycleStep(player), "laterStep");
    QTEST(cycleStep(player), "laterStep");
}

void tst_Player::clickSavesAndRestoresRunState_data()
{
    QTest::addColumn<RunState>("state");
    QTest::addColumn<int>("step");
    QTest::newRow("running forwards") << runningForwards << 1;
    QTest::newRow("running backwards") << runningBackwards << -1;
}

// A click saves the run, a move in mouse mode stops it in place, and the
// click that leaves mouse mode brings the run back in its direction.
void tst_Player::clickSavesAndRestoresRunState()
{
    QFETCH(RunState, state);
    QFETCH(int, step);
    Player player = playerIn(state, 7);
    player.k = 123.5f;
    player.yyy = 4.0f;

    // The click enters mouse mode and copies n, mm and m into n1, mm1 and m1 without stopping the
    // run, so the next cycle still steps.
    player.click();
    QCOMPARE(player.nm, std::int16_t(1));
    QCOMPARE(player.n1, state.n);
    QCOMPARE(player.mm1, state.mm);
    QCOMPARE(player.m1, state.m);
    QCOMPARE(player.n, state.n); // copies: the run goes on
    QCOMPARE(cycleStep(player), step);

    // In mouse mode a move while running is expected to set the pace 10000 and a stop, so the
    // index holds at 7 + step.
    QCOMPARE(player.mouseMove(0, 0, 3.0f, 9.0f), Player::Reaction::Continue);
    QCOMPARE(cycleStep(player), 0); // stops in place
    QCOMPARE(player.m, std::int16_t(0));
    QCOMPARE(player.mm, std::int16_t(0));
    // Leaving mouse mode restores the saved run state. It does not restore k, the index or yyy: l
    // stays at 7 + step after wrapping (6 when running backwards), and yyy keeps the move's 9.
    player.click();

    QCOMPARE(player.nm, std::int16_t(0));
    QCOMPARE(player.n, state.n);
    QCOMPARE(player.mm, state.mm);
    QCOMPARE(player.m, state.m);
    QCOMPARE(std::get<std::int16_t>(player.k), std::int16_t(10000)); // the last move's pace stays
    QCOMPARE(player.l, std::int16_t((frameCount + 7 + step) % frameCount));
    QCOMPARE(player.yyy, 9.0f);
    QCOMPARE(cycleStep(player), step);
    QCOMPARE(cycleStep(player), step);
}

// A click into mouse mode and out again with no move between them must restore every state,
// including the pending command 3 with m = 1, and touch neither l nor the start pace.
void tst_Player::twoClicksLeaveRunStateAsItWas_data()
{
    QTest::addColumn<RunState>("state");
    QTest::newRow("start run") << startRun;
    QTest::newRow("running forwards") << runningForwards;
    QTest::newRow("running backwards") << runningBackwards;
    QTest::newRow("stopped") << stopped;
    QTest::newRow("pending run forwards") << RunState{1, 0, 3};
}

void tst_Player::twoClicksLeaveRunStateAsItWas()
{
    QFETCH(RunState, state);
    Player player = playerIn(state);

    player.click();
    player.click();

    QCOMPARE(player.n, state.n);
    QCOMPARE(player.m, state.m);
    QCOMPARE(player.mm, state.mm);
    QCOMPARE(player.nm, std::int16_t(0));
    QCOMPARE(player.l, std::int16_t(5));
    QCOMPARE(std::get<std::int32_t>(player.k), 1000000);
}

// The click in pass 2 saves the run state of a fresh player before its start values, where n is
// still 0. The click in pass 27, after entry 4 is shown, restores that state. The index then
// stands at 4 until pass 31 ends the program, and n ends at 0.
void tst_Player::emptySaveFromLoadingStandsStill()
{
    Player player;
    ScriptedPlatform platform;
    platform.script = [&player](int pass) {
        if (pass == 2 || pass == 27) // a click in the loading, one in cycle 3's pass
            player.click();
        return pass < 31;
    };
    platform.quicken = &player;

    player.activate(platform);

    QCOMPARE(platform.shown, (std::vector<int>{0, 1, 2, 3, 4, 4, 4, 4, 4}));
    QCOMPARE(player.n, std::int16_t(0));
}

// Outside mouse mode a move sets k to x * 20 * y. -0.5 * 20 * 10 gives -100 and 3 * 20 * -1 gives
// -60. Two negatives give 10, 20 * 20 * 40 gives 16000, and the middle rows give about 2128 and
// 8513, hence their bands.
void tst_Player::paceFromPosition_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");

    QTest::newRow("top edge") << 7.0f << 0.0f << 0.0f << 0.0f;
    QTest::newRow("left edge") << 0.0f << 14.0f << 0.0f << 0.0f;
    QTest::newRow("centre of the visible part") << 7.441401f << 14.3f << 2120.0f << 2135.0f;
    QTest::newRow("visible lower right") << 14.882802f << 28.6f << 8505.0f << 8520.0f;
    QTest::newRow("left of the area") << -0.5f << 10.0f << -100.0f << -100.0f;
    QTest::newRow("above the area") << 3.0f << -1.0f << -60.0f << -60.0f;
    QTest::newRow("left of and above") << -0.5f << -1.0f << 10.0f << 10.0f;
    QTest::newRow("below and right of the window") << 20.0f << 40.0f << 16000.0f << 16000.0f;
}

void tst_Player::paceFromPosition()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, low);
    QFETCH(float, high);
    Player player = playerIn(startRun);

    QCOMPARE(player.mouseMove(1, 1, x, y), Player::Reaction::Continue);

    const float k = std::get<float>(player.k);
    QVERIFY2(k >= low && k <= high, qPrintable(QString::number(k)));
    // The exact comparison expects the product in double, rounded to float once. Outside mouse
    // mode n and yyy stay unchanged.
    QCOMPARE(k, static_cast<float>(static_cast<double>(x) * 20.0 * static_cast<double>(y)));
    QCOMPARE(player.n, startRun.n);
    QCOMPARE(player.yyy, 0.0f);
}

void tst_Player::paceIsRoundedOnce()
{
    // A position where rounding after each product would give another value.
    const float x = 1.61100054f;
    const float y = 1.01699996f;
    // volatile makes the first product be stored as a float before the second multiply, which
    // rounds after each product.
    volatile float twice = x * 20.0f;
    twice = twice * y;
    const float once = static_cast<float>((static_cast<double>(x) * 20.0) * static_cast<double>(y));
    // Without a difference here, the check below would pass under either way of rounding.
    QVERIFY(twice != once);

    Player player;
    player.mouseMove(0, 0, x, y);

    QCOMPARE(std::get<float>(player.k), once);
}

// 1e30 * 20 * 1e30 exceeds float's range in either sign, while NaN input and infinity times zero
// give an invalid result.
void tst_Player::paceFaults_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");

    const float infinity = std::numeric_limits<float>::infinity();
    QTest::newRow("overflow") << 1e30f << 1e30f;
    QTest::newRow("negative overflow") << -1e30f << 1e30f;
    QTest::newRow("invalid: not a number") << std::numeric_limits<float>::quiet_NaN() << 2.0f;
    QTest::newRow("invalid: infinity times zero") << infinity << 0.0f;
}

void tst_Player::paceFaults()
{
    QFETCH(float, x);
    QFETCH(float, y);
    Player player = playerIn(startRun);
    player.k = 42.25f;

    // A fault must be reported as FloatingPointError and must leave the previous pace in place.
    QCOMPARE(player.mouseMove(0, 0, x, y), Player::Reaction::FloatingPointError);

    QCOMPARE(std::get<float>(player.k), 42.25f);
}

// In mouse mode a move while running stops in place. From standing, a y below the previous one
// steps back, and an equal or larger y steps forwards.
void tst_Player::mouseModeSteps_data()
{
    QTest::addColumn<RunState>("state");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("step");

    // The previous mouse-mode move was at y = 10.
    QTest::newRow("running forwards, down") << runningForwards << 12.0f << 0;
    QTest::newRow("running forwards, up") << runningForwards << 8.0f << 0;
    QTest::newRow("running backwards, down") << runningBackwards << 12.0f << 0;
    QTest::newRow("running backwards, up") << runningBackwards << 8.0f << 0;
    QTest::newRow("stopped, down") << stopped << 12.0f << 1;
    QTest::newRow("stopped, sideways") << stopped << 10.0f << 1;
    QTest::newRow("stopped, up") << stopped << 8.0f << -1;
    QTest::newRow("start run, down") << startRun << 12.0f << 1;
    QTest::newRow("start run, up") << startRun << 8.0f << -1;
}

void tst_Player::mouseModeSteps()
{
    QFETCH(RunState, state);
    QFETCH(float, y);
    Player player = playerIn(state);
    player.click();
    // yyy is set after the click so that the move is compared with 10. x = 100 shows that the
    // mouse-mode pace is the fixed 10000, not x * 20 * y.
    player.yyy = 10.0f;

    QCOMPARE(player.mouseMove(2, 3, 100.0f, y), Player::Reaction::Continue);

    QCOMPARE(std::get<std::int16_t>(player.k), std::int16_t(10000));
    QCOMPARE(player.yyy, y);
    QTEST(cycleStep(player), "step");
    QCOMPARE(cycleStep(player), 0); // then it stands
    QCOMPARE(player.n, Command::Stopped);
}

void tst_Player::firstMouseModeMoveCountsForwards()
{
    // A fresh player's last y is 0, so y = 0 and any larger y count as forwards.
    for (const float y : {0.0f, 0.5f, 28.6f}) {
        Player player;
        player.click();
        player.mouseMove(0, 0, 1.0f, y);
        QCOMPARE(player.n, Command::StopOrStepForwards);
    }
}

void tst_Player::lastYSurvivesLeavingMouseMode()
{
    Player player = playerIn(stopped);
    player.click();
    player.mouseMove(0, 0, 1.0f, 20.0f);
    player.click();
    // A move outside mouse mode sets only the pace. The y of 20 stays, so the later move to 15 is
    // compared with it and asks for a step back.
    player.mouseMove(0, 0, 1.0f, 5.0f); // outside mouse mode: pace only
    QCOMPARE(player.yyy, 20.0f);

    player.click();
    player.mouseMove(0, 0, 1.0f, 15.0f);

    QCOMPARE(player.n, Command::StopOrStepBackwards);
}

void tst_Player::severalMovesInOnePass()
{
    Player player = playerIn(stopped);
    player.click();

    // Each move is compared with the move just before it: 5 after 0 asks forwards, 3 asks back,
    // and 4 asks forwards again. The last command decides, and the rules move one entry.
    player.mouseMove(0, 0, 1.0f, 5.0f);
    player.mouseMove(0, 0, 1.0f, 3.0f);
    QCOMPARE(player.n, Command::StopOrStepBackwards);
    player.mouseMove(0, 0, 1.0f, 4.0f);

    QCOMPARE(player.n, Command::StopOrStepForwards);
    QCOMPARE(player.yyy, 4.0f);
    QCOMPARE(cycleStep(player), 1); // one step, however many moves
}

// Runs the slots without creating an application object; the moc include is needed because the
// test class is declared in this file.
QTEST_APPLESS_MAIN(tst_Player)
#include "tst_player.moc"
