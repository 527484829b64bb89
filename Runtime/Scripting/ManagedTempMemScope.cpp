#include "Runtime/Scripting/ManagedTempMemScope.h"

namespace
{
thread_local int32_t tManagedTempMemDepth = 0;
}

ManagedTempMemScope::ManagedTempMemScope(bool enabled)
{
    if (enabled)
        Open();
}

void ManagedTempMemScope::Open()
{
    if (m_Open)
        return;
    m_Open = true;
    ++tManagedTempMemDepth;
}

void ManagedTempMemScope::Close()
{
    if (!m_Open)
        return;
    m_Open = false;
    --tManagedTempMemDepth;
}

int32_t ManagedTempMemScope::GetDepth()
{
    return tManagedTempMemDepth;
}
