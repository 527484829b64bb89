// Arbitrary bytes as a headless run's event script: a script that parses
// holds events in non-decreasing frame order with known verbs and arguments
// that lie inside the argument list; one that does not names a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Platform/Shell/Headless/EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShellEventScript script;
    char error[512];
    if (!script.Parse(reinterpret_cast<const char*>(data), size, "fuzz", error, sizeof(error)))
    {
        if (std::strncmp(error, "fuzz:", 5) != 0 || script.GetEventCount() != 0)
            abort();
        return 0;
    }
    int32_t previous = 0;
    size_t length = 0;
    for (size_t i = 0; i < script.GetEventCount(); ++i)
    {
        const ShellScriptEvent& event = script.GetEvent(i);
        if (event.frame < previous || !event.verb || event.line < 1)
            abort();
        previous = event.frame;
        for (uint32_t a = 0; a < event.argumentCount; ++a)
            length += script.GetArgument(event, a).size();
    }
    if (length > size)
        abort();
    return 0;
}
