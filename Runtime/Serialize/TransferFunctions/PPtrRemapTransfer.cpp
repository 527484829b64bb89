/*
 * Sets up the meta flag stack and lets a field add flags while it is being visited.
 */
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

void PPtrRemapTransfer::AddMetaFlag(uint32_t flags)
{
    // The bottom entry belongs to no field.
    if (m_MetaFlagStack.size() <= 1)
        return;
    // Only the top entry changes, so the added flags disappear when PopMetaFlag leaves the field.
    m_MetaFlagStack.back() |= flags;
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}
