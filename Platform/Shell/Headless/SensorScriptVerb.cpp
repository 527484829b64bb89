/*
 * Checks and plays the accel and pad verbs of the event script. The checks match words against two
 * tables and numbers against their ranges; the run functions look the same words up again and use
 * the results without testing them, so an event has to pass its check before it is run. Connected
 * pads are kept in a table shared by all pad events, which is how a later button or axis event
 * finds the controller that an earlier connect made. ResetScriptPads empties that table so that
 * the next run starts without pads.
 */
#include "Platform/Shell/Headless/SensorScriptVerb.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Platform/Sensors/ShellGameController.h"
#include "Platform/Sensors/ShellMotion.h"
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/ShellClock.h"

namespace
{
constexpr long kScriptPadCount = 16;
constexpr double kMaxAcceleration = 1000.0;

// The scripted pads by number (index N - 1); null while not connected.
ShellGameController* gScriptPads[kScriptPadCount] = {};

// Ties a button's word in the script to the controller element it sets.
struct PadButtonWord
{
    const char* word;
    ShellControllerElement element;
};

// The trigger words are in the axis table as well: "pad 1 left-trigger down" sets the button,
// while "pad 1 axis left-trigger 0.5" sets the axis.
constexpr PadButtonWord kPadButtonWords[] = {
    {"a", kShellControllerA},
    {"b", kShellControllerB},
    {"x", kShellControllerX},
    {"y", kShellControllerY},
    {"up", kShellControllerDpadUp},
    {"down", kShellControllerDpadDown},
    {"left", kShellControllerDpadLeft},
    {"right", kShellControllerDpadRight},
    {"left-shoulder", kShellControllerLeftShoulder},
    {"right-shoulder", kShellControllerRightShoulder},
    {"left-trigger", kShellControllerLeftTrigger},
    {"right-trigger", kShellControllerRightTrigger},
    {"start", kShellControllerPause},
};

struct PadAxisWord
{
    const char* word;
    ShellControllerAxis axis;
    // Lowest value the axis takes; the highest is 1 throughout. A minimum below 0 also marks the
    // axis as a stick when an error text is chosen.
    double minimum;
};

constexpr PadAxisWord kPadAxisWords[] = {
    {"left-x", kShellControllerLeftX, -1.0},
    {"left-y", kShellControllerLeftY, -1.0},
    {"right-x", kShellControllerRightX, -1.0},
    {"right-y", kShellControllerRightY, -1.0},
    {"left-trigger", kShellControllerLeftTriggerAxis, 0.0},
    {"right-trigger", kShellControllerRightTriggerAxis, 0.0},
};

// Takes any finite number that fills the whole text, with either sign; the range is left to the
// caller. errno is cleared first because strtod leaves an older error standing.
bool ParseNumber(const core::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(start, &end);
    return end != start && *end == '\0' && errno == 0 && std::isfinite(value);
}

// The range 1 to 16 is what keeps the later index, number - 1, inside the pad table.
bool ParsePadNumber(const core::string& text, long& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = std::strtol(start, &end, 10);
    return end != start && *end == '\0' && errno == 0 && value >= 1 && value <= kScriptPadCount;
}

// The match is exact, including case. The pointer leads into the constant table, so it stays
// valid.
const PadButtonWord* FindPadButton(const core::string& word)
{
    for (const PadButtonWord& button : kPadButtonWords)
        if (std::strcmp(button.word, word.c_str()) == 0)
            return &button;
    return nullptr;
}

const PadAxisWord* FindPadAxis(const core::string& word)
{
    for (const PadAxisWord& axis : kPadAxisWords)
        if (std::strcmp(axis.word, word.c_str()) == 0)
            return &axis;
    return nullptr;
}

bool IsWord(const core::string& text, const char* word)
{
    return std::strcmp(text.c_str(), word) == 0;
}
} // namespace

const char* CheckAccelScriptArguments(const core::string* arguments, uint32_t count)
{
    if (count != 3)
        return "expected X Y Z";
    for (uint32_t i = 0; i < 3; ++i)
    {
        double value = 0.0;
        // The limit is for each axis by itself, not for the length of the vector: 1000 1000 1000
        // passes.
        if (!ParseNumber(arguments[i], value) || std::fabs(value) > kMaxAcceleration)
            return "X, Y and Z are accelerations in g, at most 1000 from 0";
    }
    return nullptr;
}

const char* CheckPadScriptArguments(const core::string* arguments, uint32_t count)
{
    long pad = 0;
    // The count is tested first, so the first two arguments can be read from here on.
    if (count < 2 || !ParsePadNumber(arguments[0], pad))
        return "expected a pad number from 1 to 16, then connect, disconnect, BUTTON down|up or axis A V";
    // The || binds tighter than the ?:, so either word gives null.
    if (count == 2)
        return IsWord(arguments[1], "connect") || IsWord(arguments[1], "disconnect") ? nullptr : "expected connect or disconnect";
    if (count == 3)
    {
        if (!FindPadButton(arguments[1]))
            return "unknown button (a b x y up down left right left-shoulder right-shoulder left-trigger right-trigger start)";
        return IsWord(arguments[2], "down") || IsWord(arguments[2], "up") ? nullptr : "expected down or up after the button";
    }
    if (!IsWord(arguments[1], "axis"))
        return "expected axis A V";
    const PadAxisWord* axis = FindPadAxis(arguments[2]);
    if (!axis)
        return "unknown axis (left-x left-y right-x right-y left-trigger right-trigger)";
    double value = 0.0;
    // For example, -0.5 passes for left-x, whose minimum is -1, but is refused for left-trigger,
    // whose minimum is 0.
    if (!ParseNumber(arguments[3], value) || value < axis->minimum || value > 1.0)
        return axis->minimum < 0.0 ? "a stick's value is from -1 to 1" : "a trigger's value is from 0 to 1";
    return nullptr;
}

void RunAccelScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    ShellAccelerometerData data;
    ParseNumber(script.GetArgument(event, 0), data.acceleration.x);
    ParseNumber(script.GetArgument(event, 1), data.acceleration.y);
    ParseNumber(script.GetArgument(event, 2), data.acceleration.z);
    // The kit's clock, not the machine's, stamps the sample, so its time agrees with the run's
    // other events.
    data.timestamp = ShellClockNow();
    ShellPushAccelerometerSample(data);
}

bool RunPadScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    long number = 0;
    ParsePadNumber(script.GetArgument(event, 0), number);
    // A reference to the slot, so that assigning pad below updates the table. Pad 1 is slot 0 and
    // pad 16 is slot 15.
    ShellGameController*& pad = gScriptPads[number - 1];
    const core::string& what = script.GetArgument(event, 1);
    if (event.argumentCount == 2 && IsWord(what, "connect"))
    {
        // A second connect would overwrite the pointer to the pad already there.
        if (pad)
            return false;
        char vendor[32];
        std::snprintf(vendor, sizeof(vendor), "Scripted Pad %ld", number);
        pad = ShellConnectGameController(vendor, true, true);
        return pad != nullptr;
    }
    // Past this point the pad is connected, which the disconnect, button and axis branches all
    // need.
    if (!pad)
        return false;
    if (event.argumentCount == 2)
    {
        ShellDisconnectGameController(pad);
        // An empty slot lets the same number connect again later.
        pad = nullptr;
    }
    else if (event.argumentCount == 3)
    {
        const bool down = IsWord(script.GetArgument(event, 2), "down");
        // A button has no in-between value here: down is 1 and up is 0. The lookup is used
        // unchecked, as CheckPadScriptArguments has matched the word.
        pad->SetButton(FindPadButton(what)->element, down, down ? 1.0f : 0.0f);
    }
    else
    {
        double value = 0.0;
        ParseNumber(script.GetArgument(event, 3), value);
        pad->SetAxis(FindPadAxis(script.GetArgument(event, 2))->axis, static_cast<float>(value));
    }
    return true;
}

void ResetScriptPads()
{
    for (ShellGameController*& pad : gScriptPads)
    {
        ShellDisconnectGameController(pad);
        pad = nullptr;
    }
}
