#pragma once
// Native plug-in libraries and the dispatch of render and device events to
// the native plug-ins' records. Nothing in the player adds a record yet, so
// the list stays empty and the dispatchers call nothing.
#include <cstdint>

// One native plug-in's entry points; any may be null.
struct NativePluginRecord
{
    int32_t (*eventFunction)(int32_t eventID) = nullptr;
    void (*deviceEventFunction)(void* device, int32_t deviceType, int32_t eventType) = nullptr;
    void (*renderEventFunction)(int32_t eventID) = nullptr;
};

// Opens a library of the "Plugins" folder beside the executable, binding every
// symbol at once. Only a plain file name is accepted (no "/", no ".."), so no
// caller can open a library from anywhere else. Null on failure, with the
// warning "Plugins: Couldn't open %s, error: %s" when logError is set.
void* LoadPluginLibrary(const char* fileName, bool logError);
// The address of the symbol in a library that LoadPluginLibrary opened; null when absent.
void* FindPluginSymbol(void* library, const char* name);
// A non-empty name with no "/" and no "..": the only library names taken from
// outside files, so that they open nothing outside the folder they are looked up in.
bool IsPlainFileName(const char* name);

int32_t GetPluginCount();
// With a graphics device: every record's render-event function with the
// event id, each between the device's plug-in render brackets.
void PluginsIssueRenderEvent(int32_t eventID);
// The record's event function's answer; 0 for an index past the list or a
// record without one.
int32_t PluginsCallRenderEvent(int32_t index, int32_t eventID);
// Every record's device-event function (the device-event dispatch calls it).
void PluginsCallDeviceEventFunctions(void* device, int32_t deviceType, int32_t eventType);

// Tests: another "Plugins" folder (null: beside the executable), records of
// their own, and an empty list again.
void SetPluginFolderForTests(const char* folder);
void AddPluginRecordForTests(const NativePluginRecord& record);
void ResetPluginsForTests();
