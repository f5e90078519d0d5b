#ifndef SCRIPTEDPLATFORM_H
#define SCRIPTEDPLATFORM_H

#include "player.h"

#include <functional>
#include <string>
#include <vector>

// A platform that records what the player asks of it. Each pump pass runs
// the script, which stands in for the handlers of that pass and answers
// whether the program goes on.
class ScriptedPlatform : public Platform
{
public:
    std::vector<std::string> trace;
    std::vector<int> shown;
    int passes = 0;
    std::function<bool(int pass)> script;
    // When set, that player gets the quickest pace (k = 0, as a move along
    // the top edge gives) after the script of the first pass of play, so
    // that later cycles do not each wait out the start pace.
    Player *quicken = nullptr;

    void fillFrame(int entry) override { trace.push_back("fill " + std::to_string(entry)); }
    void showFrame(int entry) override
    {
        trace.push_back("show " + std::to_string(entry));
        shown.push_back(entry);
    }
    bool pumpEvents() override
    {
        trace.push_back("pump");
        ++passes;
        const bool goesOn = script ? script(passes) : true;
        if (quicken && passes == frameCount)
            quicken->k = 0.0f;
        return goesOn;
    }

    // Ends the program in the pass after the given number of further passes.
    void endAfter(int pass)
    {
        script = [pass](int current) { return current < pass; };
    }
};

#endif
