#pragma once
// A stack of ints for tree traversals: 256 entries inline on the caller's
// stack, doubling on the heap ("TempAlloc") beyond them.
#include <cstdint>

class r2GrowableStack
{
public:
    static constexpr int32_t kInlineCapacity = 256;

    r2GrowableStack() : m_Stack(m_Inline), m_Count(0), m_Capacity(kInlineCapacity) {}
    ~r2GrowableStack();
    r2GrowableStack(const r2GrowableStack&) = delete;
    r2GrowableStack& operator=(const r2GrowableStack&) = delete;

    void Push(int32_t element)
    {
        if (m_Count == m_Capacity)
            Grow();
        m_Stack[m_Count++] = element;
    }
    int32_t Pop() { return m_Stack[--m_Count]; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetCapacity() const { return m_Capacity; }
    bool IsInline() const { return m_Stack == m_Inline; }

private:
    void Grow();

    int32_t* m_Stack;
    int32_t m_Inline[kInlineCapacity];
    int32_t m_Count;
    int32_t m_Capacity;
};
