#pragma once
// The plug-in trace service: IQuarnXRTrace, whose one slot prints a plug-in's
// printf-style message to the engine's console at the given level, after "[XR] ".
#include <cstdint>

// Plug-in ABI, 8 bytes.
struct IQuarnXRTrace
{
    int32_t (*Trace)(int32_t level, const char* format, ...);
};
static_assert(sizeof(IQuarnXRTrace) == 8);

// Owns the table's registration; one per process, created at start-up or on first use.
class XRTrace
{
public:
    // Registers the table under its GUID unless one is registered there; it is never unregistered.
    XRTrace();
    virtual ~XRTrace() = default;
    XRTrace(const XRTrace&) = delete;
    XRTrace& operator=(const XRTrace&) = delete;
};

// Makes sure the instance (and with it the interface) exists.
XRTrace& GetXRTrace();

// The slot: formats into 1024 bytes (longer messages are cut to 1023
// characters) and prints "[XR] <message>" at the level through the console
// hook. Any thread. A null format prints nothing. Answers 0.
int32_t XRTraceMessage(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
