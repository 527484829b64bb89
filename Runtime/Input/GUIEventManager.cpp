/*
 * Queues input events in first-in, first-out order across fixed-size blocks reached through a
 * growing pointer map. Queueing appends at m_First + m_Count, popping advances m_First, and
 * consumed blocks are released from the front. Only the m_Count slots from m_First on hold
 * constructed events; the rest is raw memory.
 */
#include "Runtime/Input/GUIEventManager.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/Input/GUIEventManager";
// Two whole blocks consumed: the first one goes.
constexpr size_t kFreeFirstBlockAt = 2 * GUIEventManager::kBlockSize;

RuntimeStatic<GUIEventManager> gGUIEventManager(kMemInput, "Managers", "GUIEventManager");

bool IsDroppedType(int64_t type)
{
    switch (type)
    {
        case 9:
        case 10:
        case 11:
        case 15:
        case 16:
        case 20:
        case 21:
            return true;
        default:
            return false;
    }
}
} // namespace

GUIEventManager& GetGUIEventManager()
{
    return *gGUIEventManager;
}

GUIEventManager::~GUIEventManager()
{
    Clear();
    if (m_Blocks)
        FreeMemory(m_Blocks, kMemInput);
}

InputEvent* GUIEventManager::Slot(size_t index) const
{
    // Positions count from the start of block 0: with m_First at kBlockSize + 3, index 0 is slot 3
    // of block 1.
    const size_t position = m_First + index;
    return m_Blocks[position / kBlockSize] + position % kBlockSize;
}

InputEvent& GUIEventManager::At(size_t index)
{
    return *Slot(index);
}

const InputEvent& GUIEventManager::At(size_t index) const
{
    return *Slot(index);
}

// Adds at most one block, which suffices because the queue grows by one event at a time. The map
// grows 4, 8, 16; on failure the old map and its capacity stay in use.
bool GUIEventManager::EnsureBlockFor(size_t position)
{
    const size_t block = position / kBlockSize;
    if (block < m_BlockCount)
        return true;
    if (m_BlockCount == m_MapCapacity)
    {
        const size_t capacity = m_MapCapacity ? m_MapCapacity * 2 : 4;
        void* map = ReallocateMemory(m_Blocks, capacity * sizeof(InputEvent*), alignof(InputEvent*), kMemInput, 0, kSourceFile, __LINE__);
        if (!map)
            return false;
        m_Blocks = static_cast<InputEvent**>(map);
        m_MapCapacity = capacity;
    }
    void* memory = AllocateMemory(kBlockSize * sizeof(InputEvent), alignof(InputEvent), kMemInput, 0, kSourceFile, __LINE__);
    if (!memory)
        return false;
    m_Blocks[m_BlockCount++] = static_cast<InputEvent*>(memory);
    return true;
}

// Requires block 0 to be wholly consumed. Lowering m_First by a block keeps each live index on the
// same event after the map shifts.
void GUIEventManager::FreeFirstBlock()
{
    FreeMemory(m_Blocks[0], kMemInput);
    std::memmove(m_Blocks, m_Blocks + 1, (m_BlockCount - 1) * sizeof(InputEvent*));
    --m_BlockCount;
    m_First -= kBlockSize;
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (IsDroppedType(event.type))
        return;
    // When memory runs out the event is dropped silently.
    if (!EnsureBlockFor(m_First + m_Count))
        return;
    new (Slot(m_Count)) InputEvent(event);
    ++m_Count;
}

bool GUIEventManager::PopEvent(InputEvent& event)
{
    if (m_Count == 0)
        return false;
    InputEvent* first = Slot(0);
    event = *first;
    first->~InputEvent();
    ++m_First;
    --m_Count;
    // One consumed block remains after the release, with m_First back at kBlockSize.
    if (m_First >= kFreeFirstBlockAt)
        FreeFirstBlock();
    return true;
}

// The pointer map is kept for reuse; the destructor frees it.
void GUIEventManager::Clear()
{
    for (size_t i = 0; i < m_Count; ++i)
        Slot(i)->~InputEvent();
    for (size_t b = 0; b < m_BlockCount; ++b)
        FreeMemory(m_Blocks[b], kMemInput);
    m_BlockCount = 0;
    m_First = 0;
    m_Count = 0;
}

void GUIEventManager::EraseAt(size_t index)
{
    if (index >= m_Count)
        return;
    // Later events move down one slot, leaving a surplus last one to destroy.
    for (size_t i = index; i + 1 < m_Count; ++i)
        *Slot(i) = *Slot(i + 1);
    Slot(m_Count - 1)->~InputEvent();
    --m_Count;
}

// Searches from the newest event back. The pointer refers into the queue, so popping, erasing or
// clearing can invalidate it.
InputEvent* GUIEventManager::FindLastForDisplay(int32_t displayIndex)
{
    for (size_t i = m_Count; i > 0; --i)
    {
        InputEvent* event = Slot(i - 1);
        if (event->displayIndex == displayIndex)
            return event;
    }
    return nullptr;
}
