// The engine's display list: one entry per screen the shell lists, kept at
// its index while the screen stays connected.
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"

namespace
{
// Entries are addressed by index, so one is never removed: a screen that leaves has its slot
// cleared, and displayCount only grows until the test reset.
struct EngineDisplayList
{
    int32_t displayCount = 0;
    EngineDisplayInfo displays[kMaxEngineDisplays];
    // False means the rendering size in the entry of the same index must be queried again before
    // it is handed out.
    bool displayReported[kMaxEngineDisplays] = {};
};

EngineDisplayList gDisplayList;

bool ContainsDisplay(ShellScreen* const* displays, int32_t count, const ShellScreen* display)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (displays[i] == display)
            return true;
    }
    return false;
}

int32_t FindDisplayEntry(const ShellScreen* display)
{
    for (int32_t i = 0; i < gDisplayList.displayCount; ++i)
    {
        if (gDisplayList.displays[i].nativeDisplay == display)
            return i;
    }
    return -1;
}

// A cleared slot is reused before the list grows. With A, B, C at 0, 1, 2, losing B clears 1 and
// leaves C at 2; a new D then takes 1. A screen beyond kMaxEngineDisplays is dropped silently.
void AddDisplay(ShellScreen* display)
{
    if (FindDisplayEntry(display) >= 0)
        return;
    for (int32_t i = 0; i < gDisplayList.displayCount; ++i)
    {
        if (!gDisplayList.displays[i].nativeDisplay)
        {
            gDisplayList.displays[i] = EngineDisplayInfo{display, 0, 0};
            return;
        }
    }
    if (gDisplayList.displayCount < kMaxEngineDisplays)
        gDisplayList.displays[gDisplayList.displayCount++] = EngineDisplayInfo{display, 0, 0};
}
} // namespace

void EngineUpdateDisplayList(ShellScreen* const* displays, int32_t count)
{
    // A null list counts as an empty one, which clears every entry.
    if (count < 0 || !displays)
        count = 0;
    // Departed screens are cleared before new ones are added, so that a replacement can take the
    // freed slot within the same update.
    for (int32_t i = 0; i < gDisplayList.displayCount; ++i)
    {
        EngineDisplayInfo& entry = gDisplayList.displays[i];
        if (entry.nativeDisplay && !ContainsDisplay(displays, count, entry.nativeDisplay))
            entry = EngineDisplayInfo();
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (displays[i])
            AddDisplay(displays[i]);
    }
    // Sizes are marked stale before the notification, so that a listener asking for one gets a
    // fresh query.
    for (bool& reported : gDisplayList.displayReported)
        reported = false;
    NotifyDisplayListChanged();
}

void EngineInvalidateDisplay(const ShellScreen* display)
{
    // Null is kept away from the search because it would match a cleared slot.
    const int32_t index = display ? FindDisplayEntry(display) : -1;
    if (index >= 0)
        gDisplayList.displayReported[index] = false;
}

// The result points into the list itself, so a later update can clear or refill it under the
// caller.
EngineDisplayInfo* GetDisplayInfo(int32_t index)
{
    if (index < 0 || index >= gDisplayList.displayCount)
        return nullptr;
    EngineDisplayInfo& entry = gDisplayList.displays[index];
    if (!entry.nativeDisplay)
        return nullptr;
    if (!gDisplayList.displayReported[index])
    {
        // Marked after the query: a first query builds the display's surface,
        // which marks the entry for re-reading.
        QueryDisplayRenderingResolution(entry.nativeDisplay, &entry.renderingWidth, &entry.renderingHeight);
        gDisplayList.displayReported[index] = true;
    }
    return &entry;
}

bool IsPrimaryDisplay(int32_t index)
{
    return index == 0;
}

// Cleared slots count too, so a valid index can still yield a null display.
int32_t GetEngineDisplayCount()
{
    return gDisplayList.displayCount;
}

ShellScreen* GetEngineDisplayNative(int32_t index)
{
    return index >= 0 && index < gDisplayList.displayCount ? gDisplayList.displays[index].nativeDisplay : nullptr;
}

void ResetEngineDisplayListForTests()
{
    gDisplayList = EngineDisplayList();
}
