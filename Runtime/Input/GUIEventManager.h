#pragma once
// The queue of pending native input events: the input back ends queue copies, the
// immediate-mode GUI walks and erases them, the scripting binding pops them.
// Events live in blocks of 64; once two whole blocks are consumed the first one is
// freed.
#include <cstddef>
#include <cstdint>

struct InputEvent;

class GUIEventManager
{
public:
    static constexpr size_t kBlockSize = 64;

    GUIEventManager() = default;
    ~GUIEventManager();
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    // Drops events of types 9, 10, 11, 15, 16, 20 and 21; queues a copy of any other.
    void QueueEvent(const InputEvent& event);
    // Hands out the oldest event; false when the queue is empty.
    bool PopEvent(InputEvent& event);
    void Clear();

    size_t GetCount() const { return m_Count; }
    // index < GetCount().
    InputEvent& At(size_t index);
    const InputEvent& At(size_t index) const;
    // Removes one event and keeps the order of the others; an index past the end
    // does nothing.
    void EraseAt(size_t index);
    // The newest event of that display, or null.
    InputEvent* FindLastForDisplay(int32_t displayIndex);

    size_t GetFirstIndex() const { return m_First; }
    size_t GetBlockCount() const { return m_BlockCount; }

private:
    InputEvent* Slot(size_t index) const;
    bool EnsureBlockFor(size_t position);
    void FreeFirstBlock();

    InputEvent** m_Blocks = nullptr; // the block map; [0] holds the first index
    size_t m_BlockCount = 0;
    size_t m_MapCapacity = 0;
    size_t m_First = 0;
    size_t m_Count = 0;
};

GUIEventManager& GetGUIEventManager();
