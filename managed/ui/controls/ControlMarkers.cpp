// The controls' profiler markers, each name made once and held by a strong handle.
#include "managed/ui/controls/ControlMarkers.h"
#include "managed/ui-module/UIModuleTypes.h"

namespace QuarnEngine::UI
{
namespace
{
// Finds the managed string of a marker's literal in a small table, making it on first use, and
// hands it to the profiler with the control.
struct KeptMarkerName
{
    const char* literal;
    KavexString* name;
};

constexpr int kMaxKeptMarkerNames = 16;
KeptMarkerName gKeptMarkerNames[kMaxKeptMarkerNames];
int gKeptMarkerNameCount = 0;

KavexString* KeptName(const char* literal)
{
    // Compares addresses, not text.
    for (int i = 0; i < gKeptMarkerNameCount; ++i)
        if (gKeptMarkerNames[i].literal == literal)
            return gKeptMarkerNames[i].name;
    KavexString* name = KavexStringNew(literal);
    // With all 16 places taken, a further name still works but is made anew on each call.
    if (gKeptMarkerNameCount == kMaxKeptMarkerNames)
        return name;
    KavexGCHandleNew(name, false);
    gKeptMarkerNames[gKeptMarkerNameCount++] = {literal, name};
    return name;
}
} // namespace

void AddControlMarker(const char* name, Object* control)
{
    UISystemProfilerApi::AddMarker(KeptName(name), control);
}
} // namespace QuarnEngine::UI
