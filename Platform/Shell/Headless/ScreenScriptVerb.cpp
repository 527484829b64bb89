/*
 * Checks and plays the screen, resize and rotate verbs of the event script. Arguments stay text
 * until they are used: the checks parse them only to accept or refuse, and the functions that take
 * an event parse them again for the values. Those functions repeat their check first, so an event
 * with bad arguments changes nothing. Resize only hands a size back to its caller, while the other
 * verbs act on the kit directly.
 */
#include "Platform/Shell/Headless/ScreenScriptVerb.h"
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "Platform/Shell/Headless/EventScript.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellViewController.h"

namespace
{
// Screens larger than this many points a side, or denser than this scale, are refused.
constexpr double kMaxScreenPoints = 16384.0;
constexpr double kMaxScreenScale = 8.0;
constexpr long kMaxScreenIndex = 1 << 20;

// True only when the whole text is one number above 0 and at most limit. With a limit of 16384,
// "1024" passes while "0", "1024px" and "20000" fail. value is written even when the result is
// false.
bool ParsePositive(const core::string& text, double limit, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an older error would make a
    // good number fail.
    errno = 0;
    value = std::strtod(start, &end);
    // end equal to start means no number was read, and a character left at end means trailing
    // text. isfinite turns away "inf" and "nan", which strtod accepts.
    return end != start && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0.0 && value <= limit;
}

bool ParseIndex(const core::string& text, long& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 10 keeps "0x10" out: strtol stops at the x, so the text is not used up. Index 0 is
    // below the range, so a script cannot name screen 0.
    value = std::strtol(start, &end, 10);
    return end != start && *end == '\0' && errno == 0 && value >= 1 && value <= kMaxScreenIndex;
}
} // namespace

const char* CheckScreenScriptArguments(const core::string* arguments, uint32_t count)
{
    if (count == 0)
        return "expected connect or disconnect";
    if (std::strcmp(arguments[0].c_str(), "connect") == 0)
    {
        if (count != 4)
            return "connect takes a width, a height and a scale";
        double width = 0.0, height = 0.0, scale = 0.0;
        if (!ParsePositive(arguments[1], kMaxScreenPoints, width) || !ParsePositive(arguments[2], kMaxScreenPoints, height))
            return "the width and height are points above 0, at most 16384";
        if (!ParsePositive(arguments[3], kMaxScreenScale, scale))
            return "the scale is above 0, at most 8";
        return nullptr;
    }
    if (std::strcmp(arguments[0].c_str(), "disconnect") == 0)
    {
        long index = 0;
        if (count != 2 || !ParseIndex(arguments[1], index))
            return "disconnect takes the index of a joined screen, from 1";
        return nullptr;
    }
    return "expected connect or disconnect";
}

bool RunScreenScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    // The check returns null when all is well, so a text here means refusal.
    if (CheckScreenScriptArguments(&script.GetArgument(event, 0), event.argumentCount))
        return false;
    if (std::strcmp(script.GetArgument(event, 0).c_str(), "connect") == 0)
    {
        double width = 0.0, height = 0.0, scale = 0.0;
        ParsePositive(script.GetArgument(event, 1), kMaxScreenPoints, width);
        ParsePositive(script.GetArgument(event, 2), kMaxScreenPoints, height);
        ParsePositive(script.GetArgument(event, 3), kMaxScreenScale, scale);
        ShellScreen::Connect(width, height, scale);
        return true;
    }
    long index = 0;
    ParseIndex(script.GetArgument(event, 1), index);
    ShellScreen* screen = ShellScreen::GetScreen(static_cast<size_t>(index));
    // The null test must come first, as Disconnect takes a reference.
    return screen && ShellScreen::Disconnect(*screen);
}

const char* CheckResizeScriptArguments(const core::string* arguments, uint32_t count)
{
    double width = 0.0, height = 0.0;
    if (count != 2 || !ParsePositive(arguments[0], kMaxScreenPoints, width) || !ParsePositive(arguments[1], kMaxScreenPoints, height))
        return "the width and height are points above 0, at most 16384";
    return nullptr;
}

void GetResizeScriptSize(const ShellEventScript& script, const ShellScriptEvent& event, double& width, double& height)
{
    // A size of 0 by 0 tells the caller that the arguments were refused, since a size that passes
    // is above 0 on both sides.
    width = height = 0.0;
    if (CheckResizeScriptArguments(&script.GetArgument(event, 0), event.argumentCount))
        return;
    ParsePositive(script.GetArgument(event, 0), kMaxScreenPoints, width);
    ParsePositive(script.GetArgument(event, 1), kMaxScreenPoints, height);
}

const char* CheckRotateScriptArguments(const core::string* arguments, uint32_t count)
{
    // arguments[0] is read only when there is exactly one argument.
    const char* text = count == 1 ? arguments[0].c_str() : "";
    if (count != 1 || std::strlen(text) != 1 || text[0] < '1' || text[0] > '4')
        return "rotate takes an interface orientation from 1 to 4";
    return nullptr;
}

void RunRotateScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    if (CheckRotateScriptArguments(&script.GetArgument(event, 0), event.argumentCount))
        return;
    // The digit becomes its number: '3' - '0' is 3. The device turns first because the rotation
    // attempt follows the device's orientation.
    ShellSetDeviceOrientation(script.GetArgument(event, 0).c_str()[0] - '0');
    ShellAttemptRotationToDeviceOrientation();
}
