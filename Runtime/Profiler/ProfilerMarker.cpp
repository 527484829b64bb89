/*
 * Links markers into an intrusive list as they are constructed, registers them at once if a
 * manager already exists, and passes begin and end events to each node of a callback chain.
 */
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/ProfilerManager.h"

ProfilerMarkerList gProfilerMarkerList;

ProfilerMarker::ProfilerMarker(uint16_t category, const char* name, uint16_t flags)
    : ProfilerMarker(category, name, flags, &gProfilerMarkerList)
{
    if (ProfilerManager* manager = GetProfilerManager())
        manager->RegisterMarker(*this);
}

ProfilerMarker::ProfilerMarker(uint16_t category, const char* name, uint16_t flags, ProfilerMarkerList* list)
    : m_Flags(flags)
    , m_Category(category)
    , m_Name(name ? name : "")
{
    if (!list)
        return;
    m_Next = list->head;
    list->head = this;
}

void DispatchProfilerEvent(const ProfilerMarker& marker, ProfilerEventCallbackNode* chain, uint16_t eventKind)
{
    // The next pointer is read after the callback returns, so a node must stay valid through its
    // own callback.
    for (ProfilerEventCallbackNode* node = chain; node; node = node->next.load(std::memory_order_acquire))
        node->callback(&marker, eventKind, 0, nullptr, node->userData);
}
