/*
 * Moves the stack to a heap buffer of twice the capacity when it is full, 256 to 512 first, and
 * releases that buffer at the end.
 */
#include "External/Rigid2D/Rigid2D/Common/r2GrowableStack.h"

#include <cstring>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"

r2GrowableStack::~r2GrowableStack()
{
    if (m_Stack != m_Inline)
        r2Free(m_Stack, kMemTempAlloc);
}

void r2GrowableStack::Grow()
{
    int32_t* old = m_Stack;
    m_Capacity *= 2;
    m_Stack = static_cast<int32_t*>(r2Alloc(m_Capacity * static_cast<int32_t>(sizeof(int32_t)), kMemTempAlloc));
    std::memcpy(m_Stack, old, static_cast<size_t>(m_Count) * sizeof(int32_t));
    // The inline buffer is part of the object and must not reach r2Free.
    if (old != m_Inline)
        r2Free(old, kMemTempAlloc);
}
