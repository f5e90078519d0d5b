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
        return script ? script(passes) : true;
    }

    // Ends the program in the pass after the given number of further passes.
    void endAfter(int pass)
    {
        script = [pass](int current) { return current < pass; };
    }
};

#endif
