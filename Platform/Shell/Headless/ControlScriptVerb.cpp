/*
 * Checks and runs the script verbs that press a button or move a slider. The check functions judge
 * a verb's arguments and return a message or null; the run functions later fetch the same
 * arguments from the script and pass them to the handlers in gControlHandlers. Report turns a
 * handler's result into the returned bool and, on failure, a line on stdout.
 */
#include "Platform/Shell/Headless/ControlScriptVerb.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "Platform/Shell/Headless/EventScript.h"

namespace
{
ShellScriptControlHandlers gControlHandlers;

// Accepts the text only if strtod consumes all of it: "0.5" passes, while "0.5x" and an empty text
// fail. `value` is written on success only.
bool ParseSliderValue(const core::string& text, float& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(start, &end);
    // The bound lies just under the largest float, so the cast below stays in range: 1e39 is a
    // finite double but is refused here.
    if (end == start || *end != '\0' || errno != 0 || !std::isfinite(parsed) || std::fabs(parsed) > 3.0e38)
        return false;
    value = static_cast<float>(parsed);
    return true;
}

const char* CheckPath(const core::string& path)
{
    return path.empty() ? "expected the path of an object" : nullptr;
}

bool Report(const ShellScriptEvent& event, const char* path, ShellControlResult result, const char* control)
{
    if (result == ShellControlResult::kDone)
        return true;
    if (result == ShellControlResult::kNotInteractable)
        std::printf("line %d: %s %s: the %s is not interactable\n", event.line, event.verb, path, control);
    else if (result == ShellControlResult::kNotReached)
        std::printf("line %d: %s %s: a tap where the %s is drawn does not reach it\n", event.line, event.verb, path, control);
    else
        std::printf("line %d: %s %s: no active object there with a %s\n", event.line, event.verb, path, control);
    // Flushed so that the line appears at once even when stdout is a pipe or a file.
    std::fflush(stdout);
    return false;
}
} // namespace

ShellScriptControlHandlers RegisterShellScriptControlHandlers(const ShellScriptControlHandlers& handlers)
{
    // The old pair is returned by value, so a caller can register it again later.
    const ShellScriptControlHandlers replaced = gControlHandlers;
    gControlHandlers = handlers;
    return replaced;
}

const char* CheckClickScriptArguments(const core::string* arguments, uint32_t count)
{
    return count == 1 ? CheckPath(arguments[0]) : "expected PATH";
}

const char* CheckSlideScriptArguments(const core::string* arguments, uint32_t count)
{
    if (count != 2)
        return "expected PATH VALUE";
    if (const char* problem = CheckPath(arguments[0]))
        return problem;
    float value = 0.0f;
    return ParseSliderValue(arguments[1], value) ? nullptr : "the value is a finite number";
}

bool RunClickScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    const char* path = script.GetArgument(event, 0).c_str();
    // An unregistered handler counts as a control that was not found.
    const ShellControlResult result = gControlHandlers.click ? gControlHandlers.click(path) : ShellControlResult::kNotFound;
    return Report(event, path, result, "Button");
}

bool RunSlideScriptEvent(const ShellEventScript& script, const ShellScriptEvent& event)
{
    const char* path = script.GetArgument(event, 0).c_str();
    float value = 0.0f;
    // The result is not looked at: CheckSlideScriptArguments applies the same parser, and a
    // refused text would leave 0.
    ParseSliderValue(script.GetArgument(event, 1), value);
    const ShellControlResult result =
        gControlHandlers.slide ? gControlHandlers.slide(path, value) : ShellControlResult::kNotFound;
    return Report(event, path, result, "Slider");
}
