/*
 * Checks and plays the touch and tap verbs of the event script. Both verbs end in RunFinger, which
 * creates or updates the finger's touch, delivers one kit event and drops the finger once it has
 * ended or been cancelled. The list of fingers that are down is shared between events, so a begin
 * in one frame can be moved and ended in later ones. The run functions use their lookups untested
 * and need arguments that have passed the check.
 */
#include "Platform/Shell/Headless/TouchScriptVerb.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/ShellClock.h"
#include "Platform/Shell/ShellTouch.h"

namespace
{
constexpr long kMaxTouchID = 1 << 20;
constexpr double kMaxTouchPoint = 1 << 20;

// A finger that is down. The list holds a reference on touch, which is released when the finger is
// forgotten.
struct ScriptFinger
{
    long id;
    ShellTouch* touch;
};

// The fingers that are down, in the order they went down.
dynamic_array<ScriptFinger> gScriptFingers{kMemDefault};

struct PhaseWord
{
    const char* word;
    int32_t phase;
};

constexpr PhaseWord kPhaseWords[] = {
    {"begin", kShellTouchBegan},
    {"move", kShellTouchMoved},
    {"end", kShellTouchEnded},
    {"cancel", kShellTouchCancelled},
};

// Accepts whole decimal numbers from 0 to 1048576, which is 1 << 20. "1.5" fails because strtol
// stops at the point.
bool ParseTouchID(const core::string& text, long& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtol(start, &end, 10);
    return end != start && *end == '\0' && errno == 0 && value >= 0 && value <= kMaxTouchID;
}

// Negative points are allowed, so a finger may be placed outside the view.
bool ParsePoint(const core::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(start, &end);
    return end != start && *end == '\0' && errno == 0 && std::isfinite(value) && std::fabs(value) <= kMaxTouchPoint;
}

const char* CheckFinger(const core::string* arguments)
{
    long id = 0;
    double x = 0.0, y = 0.0;
    if (!ParseTouchID(arguments[0], id))
        return "the finger ID is a whole number from 0 to 1048576";
    if (!ParsePoint(arguments[1], x) || !ParsePoint(arguments[2], y))
        return "X and Y are points, at most 1048576 from 0";
    return nullptr;
}

const PhaseWord* FindPhase(const core::string& word)
{
    for (const PhaseWord& phase : kPhaseWords)
        if (std::strcmp(phase.word, word.c_str()) == 0)
            return &phase;
    return nullptr;
}

ScriptFinger* FindFinger(long id)
{
    for (ScriptFinger& finger : gScriptFingers)
        if (finger.id == id)
            return &finger;
    return nullptr;
}

// An id is in the list at most once, since a second begin is refused, so the search stops at the
// first match. Erasing keeps the others in the order they went down.
void ForgetFinger(long id)
{
    for (size_t i = 0; i < gScriptFingers.size(); ++i)
        if (gScriptFingers[i].id == id)
        {
            gScriptFingers[i].touch->Release();
            gScriptFingers.erase(gScriptFingers.begin() + i);
            return;
        }
}

// One kit event: the finger's touch changed; every finger down is in the event.
void DeliverScriptedTouch(int32_t phase, ShellTouch* touch)
{
    ShellTouchSet changed;
    changed.Add(touch);
    ShellEvent event;
    // A finger that is lifting is still in the list here, so the event of its end includes it.
    for (const ScriptFinger& finger : gScriptFingers)
        event.GetAllTouches().Add(finger.touch);
    ShellDeliverTouches(phase, changed, event);
}

bool RunFinger(int32_t phase, long id, double x, double y)
{
    ScriptFinger* finger = FindFinger(id);
    // Refuses when both sides agree: a begin for a finger that is down, or another phase for one
    // that is not. Past this line, finger is null exactly for a begin.
    if ((phase == kShellTouchBegan) == (finger != nullptr))
        return false;
    const double now = ShellClockNow();
    // The pointer comes from emplace_back itself, because growing the list can move its elements.
    if (phase == kShellTouchBegan)
        finger = &gScriptFingers.emplace_back(ScriptFinger{id, ShellTouch::Create(ShellGetTouchView(), {x, y}, now)});
    else
        finger->touch->Update(phase, {x, y}, now);
    DeliverScriptedTouch(phase, finger->touch);
    // Only after delivery, as the touch must stay alive and listed while the event is handled.
    if (phase == kShellTouchEnded || phase == kShellTouchCancelled)
        ForgetFinger(id);
    return true;
}

// first is the position of the ID: 1 for touch, where the phase word comes before it, and 0 for
// tap.
void ReadFinger(const ShellEventScript& script, const ShellScriptEvent& event, uint32_t first, long& id, double& x, double& y)
{
    ParseTouchID(script.GetArgument(event, first), id);
    ParsePoint(script.GetArgument(event, first + 1), x);
    ParsePoint(script.GetArgument(event, first + 2), y);
}
} // namespace

const char* CheckTouchScriptArguments(const core::string* arguments, uint32_t count)
{
    if (count != 4 || !FindPhase(arguments[0]))
        return "expected begin, move, end or cancel, then ID X Y";
    // Skips the phase word, so ID, X and Y sit at 0, 1 and 2 as they do for tap.
    return CheckFinger(arguments + 1);
}

const char* CheckTapScriptArguments(const core::string* arguments, uint32_t count)
{
    if (count != 3)
        return "expected ID X Y";
    return CheckFinger(arguments);
}

bool RunTouchScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    long id = 0;
    double x = 0.0, y = 0.0;
    ReadFinger(script, event, 1, id, x, y);
    return RunFinger(FindPhase(script.GetArgument(event, 0))->phase, id, x, y);
}

bool RunTapScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    long id = 0;
    double x = 0.0, y = 0.0;
    ReadFinger(script, event, 0, id, x, y);
    // If the finger is already down the begin fails and the && skips the end, so a tap does not
    // lift a finger that a touch event holds.
    return RunFinger(kShellTouchBegan, id, x, y) && RunFinger(kShellTouchEnded, id, x, y);
}

// Releases the list's references without delivering an end or a cancel to the view.
void ResetScriptTouches()
{
    for (ScriptFinger& finger : gScriptFingers)
        finger.touch->Release();
    gScriptFingers.clear();
}
