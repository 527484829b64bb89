#include "Runtime/PluginInterface/PluginRenderingEvents.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct PluginEventCallbackEntry
{
    // Kept for the plug-in that owns the entry; not used here.
    void* owner;
    PluginEventIssueFunction issue;
    PluginEventQueryFunction query;
};

struct PluginEventCallbackList
{
    dynamic_array<PluginEventCallbackEntry> entries{kMemDynamicArray};
};

RuntimeStatic<PluginEventCallbackList> gPluginEventCallbacks(kMemRenderer, "PluginInterface", "PluginEventCallbackList");

dynamic_array<PluginEventCallbackEntry>* Entries()
{
    PluginEventCallbackList* list = gPluginEventCallbacks.Get();
    return list ? &list->entries : nullptr;
}
}

void AddPluginEventCallbacks(PluginEventIssueFunction issue, PluginEventQueryFunction query)
{
    if (dynamic_array<PluginEventCallbackEntry>* entries = Entries(); entries && (issue || query))
        entries->push_back(PluginEventCallbackEntry{nullptr, issue, query});
}

uint64_t GetPluginEventCallbackCount()
{
    const dynamic_array<PluginEventCallbackEntry>* entries = Entries();
    return entries ? entries->size() : 0;
}

void InvokePluginEventIssue(uint64_t a, uint64_t b)
{
    const dynamic_array<PluginEventCallbackEntry>* entries = Entries();
    if (!entries)
        return;
    for (const PluginEventCallbackEntry& entry : *entries)
    {
        if (entry.issue)
            entry.issue(a, b);
    }
}

void InvokePluginEventIssueOnDevice(uint64_t value)
{
    const dynamic_array<PluginEventCallbackEntry>* entries = Entries();
    if (!entries || entries->empty() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    for (const PluginEventCallbackEntry& entry : *entries)
    {
        if (entry.issue)
            device.InsertCustomMarkerCallback(entry.issue, value);
    }
}

bool InvokePluginEventCallbacks(int32_t event, int32_t mode)
{
    const dynamic_array<PluginEventCallbackEntry>* entries = Entries();
    if (!entries || entries->empty())
        return false;
    if (mode != kPluginEventQueryNoneTrue && mode != kPluginEventQueryAnyTrue && mode != kPluginEventQueryNotify)
        return false;
    bool anyTrue = false;
    for (const PluginEventCallbackEntry& entry : *entries)
    {
        if (entry.query && entry.query(event))
            anyTrue = true;
    }
    if (mode == kPluginEventQueryAnyTrue)
        return anyTrue;
    if (mode == kPluginEventQueryNoneTrue)
        return !anyTrue;
    return false;
}

void ClearPluginEventCallbacksForTests()
{
    if (dynamic_array<PluginEventCallbackEntry>* entries = Entries())
        entries->clear_dealloc();
}
