#pragma once
// Gives each distinct marker name an id and lets observers (native plug-ins,
// script recorders) watch categories, markers and begin/end events. Created by
// a start-up initialiser, which registers every static marker already linked.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class ProfilerMarker;
class ProfilerRecorder;
struct ProfilerEventCallbackNode;
class ProfilerManagerState;

using ProfilerCategoryCallback = void (*)(uint16_t category, void* userData);
using ProfilerMarkerCreatedCallback = void (*)(const ProfilerMarker* marker, void* userData);
using ProfilerFrameCallback = void (*)(void* userData);
using ProfilerTicksFunction = uint64_t (*)();

class ProfilerManager
{
public:
    explicit ProfilerManager(MemLabelId label = kMemProfiler);
    // Frees every recorder and every marker the manager created; static markers
    // lose their ids and callback chains.
    ~ProfilerManager();
    ProfilerManager(const ProfilerManager&) = delete;
    ProfilerManager& operator=(const ProfilerManager&) = delete;

    // Registers a list of static markers at once: a name seen before gives its
    // id to every later marker of that name, whatever the category.
    void RegisterMarkers(ProfilerMarker* head);
    // Static markers must outlive the manager that registers them.
    // Registers one static marker: a known name in the same category shares the
    // id silently; otherwise the marker gets a new id and the marker-created
    // callbacks run.
    void RegisterMarker(ProfilerMarker& marker);
    // A marker the manager owns (for plug-ins); an existing marker of that name
    // and category is returned instead. Null when memory ran out.
    ProfilerMarker* CreateMarker(const char* name, uint16_t category, uint16_t flags);
    ProfilerMarker* FindMarker(const char* name) const;
    uint64_t GetMarkerCount() const;
    ProfilerMarker* GetMarker(uint64_t index) const;
    int32_t GetLastMarkerId() const;

    // Registering calls every registered callback once per category (0..30).
    void RegisterCategoryCallback(ProfilerCategoryCallback callback, void* userData);
    void UnregisterCategoryCallback(ProfilerCategoryCallback callback, void* userData);
    // Registering calls every registered callback once per registered marker.
    void RegisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData);
    void UnregisterMarkerCreatedCallback(ProfilerMarkerCreatedCallback callback, void* userData);
    // Called at the end of every player frame, in registration order.
    void RegisterFrameCallback(ProfilerFrameCallback callback, void* userData);
    void UnregisterFrameCallback(ProfilerFrameCallback callback, void* userData);
    uint64_t GetFrameCallbackCount() const;
    // The frame's end: every frame callback once.
    void InvokeFrameCallbacks();

    // Pushes the node at the head of the marker's chain / unlinks it. Readers of
    // the chain see either the old or the new chain; an unlinked node must stay
    // valid until no begin or end can still be walking it.
    void AddEventCallback(ProfilerMarker& marker, ProfilerEventCallbackNode& node);
    void RemoveEventCallback(ProfilerMarker& marker, ProfilerEventCallbackNode& node);

    // A recorder of the marker's begin/end pairs, disabled, reference count 1.
    ProfilerRecorder* CreateRecorder(ProfilerMarker& marker);
    // Drops one reference; the last one disables and retires the recorder
    // (freed with the manager, since a begin or end may still be walking it).
    void ReleaseRecorder(ProfilerRecorder* recorder);

    // The clock of the recorders (tests install a fake one).
    void SetTicksFunction(ProfilerTicksFunction ticks);
    ProfilerTicksFunction GetTicksFunction() const;

    MemLabelId GetLabel() const { return m_Label; }

private:
    ProfilerManagerState* m_State;
    MemLabelId m_Label;
};

// The instance, or null before start-up and after clean-up.
ProfilerManager* GetProfilerManager();
// Creates the instance (registering the global marker list) / destroys it.
// The start-up and clean-up passes call these; tests may too.
void CreateProfilerManager();
void DestroyProfilerManager();
