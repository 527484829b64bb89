#pragma once
// The profiler-callbacks interface that the engine registers for native
// plug-ins, in two versions: plug-ins watch categories, markers, marker
// begin/end events, frames and threads. Every function returns 0 on success
// and -1 on failure, and fails while the engine's profiler does not exist.
#include <cstdint>

class ProfilerMarker;
class ProfilerThreadRegistry;

// Valid during the call only.
struct PluginCategoryInfo
{
    uint16_t id;
    uint16_t flags;
    uint32_t color;
    const char* name;
};

struct PluginThreadInfo
{
    uint64_t threadId;
    const char* groupName;
    const char* name;
};

using PluginCategoryCreatedCallback = void (*)(const PluginCategoryInfo* category, void* userData);
using PluginMarkerCreatedCallback = void (*)(const ProfilerMarker* marker, void* userData);
// (marker, event kind, data count, data, user data), as the profiler runs it.
using PluginMarkerEventCallback = void (*)(const ProfilerMarker* marker, uint16_t eventKind, uint16_t dataCount, const void* data,
                                           void* userData);
using PluginFrameCallback = void (*)(void* userData);
using PluginThreadCreatedCallback = void (*)(const PluginThreadInfo* thread, void* userData);

// The table's layout is part of the plug-in ABI.
struct PluginProfilerCallbacks
{
    // At most four at a time.
    int32_t (*AddCategoryCreatedCallback)(PluginCategoryCreatedCallback callback, void* userData);
    // -1 when the pair is not registered.
    int32_t (*RemoveCategoryCreatedCallback)(PluginCategoryCreatedCallback callback, void* userData);
    // At most four at a time.
    int32_t (*AddMarkerCreatedCallback)(PluginMarkerCreatedCallback callback, void* userData);
    // 0 whether or not the pair was registered.
    int32_t (*RemoveMarkerCreatedCallback)(PluginMarkerCreatedCallback callback, void* userData);
    int32_t (*AddMarkerEventCallback)(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData);
    // A null marker removes the callback from every marker; a null user data
    // matches any. -1 when nothing matched.
    int32_t (*RemoveMarkerEventCallback)(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData);
    int32_t (*AddFrameCallback)(PluginFrameCallback callback, void* userData);
    int32_t (*RemoveFrameCallback)(PluginFrameCallback callback, void* userData);
    int32_t (*AddThreadCreatedCallback)(PluginThreadCreatedCallback callback, void* userData);
    int32_t (*RemoveThreadCreatedCallback)(PluginThreadCreatedCallback callback, void* userData);
};

// Version 2: the same functions, then two that do nothing and return 0.
struct PluginProfilerCallbacksV2
{
    PluginProfilerCallbacks base;
    int32_t (*Reserved0)();
    int32_t (*Reserved1)();
};

const PluginProfilerCallbacks& GetPluginProfilerCallbacks();
const PluginProfilerCallbacksV2& GetPluginProfilerCallbacksV2();

// The registry of threads that thread-created callbacks watch; null (the
// default) makes those two functions fail. Replacing a registry drops the
// callbacks registered with it: set null before destroying it.
void SetPluginProfilerThreadRegistry(ProfilerThreadRegistry* registry);

// Records removed from marker chains wait two frame boundaries before they
// are freed, since a thread may still be running them.
uint64_t GetPluginProfilerPendingFreeCount();

// What the profiler's frame callback does once per frame (tests stand in for
// the profiler, which has no frame loop yet).
void RunPluginProfilerFrameForTests();
// Destroys the state behind the interface and creates it again with the
// current profiler (tests).
void ResetPluginProfilerCallbacksForTests();
