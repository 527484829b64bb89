/*
 * Formats plug-in messages for the console and publishes the function that does so as a plug-in
 * interface table. Constructing the XRTrace instance registers the table, whose slot is
 * XRTraceMessage.
 */
#include "Modules/XR/Tracing/XRTrace.h"
#include <cstdarg>
#include <cstdio>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRTrace> gXRTrace(kMemVR, "XR", "XRTrace", RuntimeStaticCreation::kAtStartup);

constexpr size_t kTraceBufferSize = 1024;

// Turns variable arguments into the va_list that ConsoleVPrintfAtLevel takes.
void PrintTraceLine(int32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintfAtLevel(level, format, args);
    va_end(args);
}

void FillTraceInterface(void* memory)
{
    static_cast<IQuarnXRTrace*>(memory)->Trace = &XRTraceMessage;
}
} // namespace

XRTrace::XRTrace()
{
    RegisterXRKindInterface(kXRTraceGUID, sizeof(IQuarnXRTrace), &FillTraceInterface);
}

XRTrace& GetXRTrace()
{
    return *gXRTrace;
}

int32_t XRTraceMessage(int32_t level, const char* format, ...)
{
    // Comes before the null test, so even a call with a null format creates the instance.
    GetXRTrace();
    if (!format)
        return 0;
    char buffer[kTraceBufferSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // The finished text goes in as a %s argument, so a percent sign left in it is not read as a
    // format again.
    PrintTraceLine(level, "[XR] %s", buffer);
    return 0;
}
