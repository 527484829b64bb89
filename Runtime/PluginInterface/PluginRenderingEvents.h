#pragma once
// Rendering-event hooks of native plug-ins: each entry may issue plug-in
// events and answer queries about them. Plug-ins are linked into the player;
// the list starts empty and nothing in the engine adds to it yet.
#include <cstdint>

using PluginEventIssueFunction = void (*)(uint64_t a, uint64_t b);
using PluginEventQueryFunction = bool (*)(int32_t event);

enum PluginEventQueryMode : int32_t
{
    // True only when no query answered true.
    kPluginEventQueryNoneTrue = 0,
    // The OR of the answers.
    kPluginEventQueryAnyTrue = 1,
    // Every query runs; the answer is always false.
    kPluginEventQueryNotify = 2,
};

// Either function may be null.
void AddPluginEventCallbacks(PluginEventIssueFunction issue, PluginEventQueryFunction query);
uint64_t GetPluginEventCallbackCount();

// Calls every issue function, in order, with (a, b).
void InvokePluginEventIssue(uint64_t a, uint64_t b);
// Hands every issue function with the value to the graphics device, which
// runs it as a device command; nothing happens without a device.
void InvokePluginEventIssueOnDevice(uint64_t value);
// False with an empty list or an unknown mode; otherwise as the mode says.
bool InvokePluginEventCallbacks(int32_t event, int32_t mode);

void ClearPluginEventCallbacksForTests();
