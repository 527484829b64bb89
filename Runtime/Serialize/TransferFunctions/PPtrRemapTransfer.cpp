#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

namespace
{
constexpr uint64_t kReservedDepth = 4;
}

PPtrRemapTransfer::PPtrRemapTransfer(uint32_t options, bool writeBack)
    : m_Options(options), m_Functor(nullptr), m_MetaFlagStack(kMemSerialization), m_CurrentMetaFlags(0),
      m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(kReservedDepth);
    m_MetaFlagStack.push_back(0);
}

void PPtrRemapTransfer::PushMetaFlag(uint32_t flags)
{
    m_CurrentMetaFlags |= flags;
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void PPtrRemapTransfer::PopMetaFlag()
{
    // The bottom entry stays.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}

void PPtrRemapTransfer::AddMetaFlag(uint32_t flags)
{
    // The bottom entry belongs to no field.
    if (m_MetaFlagStack.size() <= 1)
        return;
    m_MetaFlagStack.back() |= flags;
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}

void PPtrRemapTransfer::RemapInstanceID(int32_t& instanceID)
{
    if (!m_Functor)
        return;
    const int32_t mapped = m_Functor->MapInstanceID(instanceID, m_CurrentMetaFlags);
    if (m_WriteBack)
        instanceID = mapped;
}
