#pragma once
// The registered legacy GUI elements, by instance id in ascending order.
// Elements queue their registration as they go live or stop being live; the
// queue is applied when the GUI layer next renders, so hit tests see the set
// as it stood after the last render. One per process, from the GUI layer's
// class set-up to its clean-up. Main thread.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GUIManager
{
public:
    GUIManager();

    void QueueAdd(int32_t instanceID);
    void QueueRemove(int32_t instanceID);
    // In queue order: an add inserts (no duplicate), a remove erases (an
    // absent id is ignored); the queue empties.
    void ApplyPendingRegistrations();

    const dynamic_array<int32_t>& GetElements() const { return m_Elements; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    struct Registration
    {
        int32_t add;
        int32_t instanceID;
    };
    dynamic_array<int32_t> m_Elements;
    dynamic_array<Registration> m_Pending;
};

// Null outside the GUI layer class's life.
GUIManager* GetGUIManagerPtr();
void CreateGUIManager();
void DestroyGUIManager();
