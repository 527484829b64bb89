// The per-draw sheet's pending additions and their one-pass merge.
#include <cstring>
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

DynamicPropertySheet::DynamicPropertySheet(MemLabelId label) : ShaderPropertySheet(label), m_Pending(label) {}

// Linear scan over the additions not merged yet. Both id and kind must match, so one id can be
// pending under two kinds at once.
int32_t DynamicPropertySheet::FindPendingProperty(ShaderPropertyID id, ShaderPropertyKind kind) const
{
    for (size_t i = 0; i < m_Pending.size(); ++i)
    {
        if (m_Pending[i].name == id && m_Pending[i].kind == kind)
            return int32_t(i);
    }
    return -1;
}

// Returns the byte offset of the value in m_Values, or -1 on bad input or when the value does not
// fit. The index is set only for an entry already merged; a pending or new one has no final
// position before MergePendingProperties, so it stays -1.
int32_t DynamicPropertySheet::AddProperty(ShaderPropertyID id, ShaderPropertyKind kind, size_t byteLength, uint32_t flags, int32_t count,
                                          int32_t& index)
{
    index = -1;
    if (!id.IsValid() || kind < kShaderPropertyFloat || kind > kShaderPropertyMatrix || count < 1 || count > kShaderPropertyMaxArraySize)
        return -1;
    // Appending skips both searches, so the caller answers for the id not being there already.
    if (!(flags & kPropertyFlagAppend))
    {
        const int32_t found = FindPropertyIndex(id, kind);
        if (found >= 0)
        {
            if (flags & kPropertyFlagColor)
                m_OffsetWords[size_t(found)] |= kShaderPropertyColorBit;
            index = found;
            return int32_t(m_OffsetWords[size_t(found)] & kShaderPropertyOffsetMask);
        }
        const int32_t pending = FindPendingProperty(id, kind);
        if (pending >= 0)
            return int32_t(m_Pending[size_t(pending)].offsetWord & kShaderPropertyOffsetMask);
    }
    if (!ValuesFit(id, byteLength))
        return -1;
    // The value goes at the current end, so the offset is taken before m_Values grows.
    const uint32_t offset = uint32_t(m_Values.size());
    uint32_t word = offset | (uint32_t(count) << kShaderPropertyCountShift);
    if (flags & kPropertyFlagColor)
        word |= kShaderPropertyColorBit;
    m_Pending.push_back(Pending{int32_t(kind), id, word});
    m_Values.resize_zeroed(m_Values.size() + byteLength);
    return int32_t(offset);
}

// Opens a gap at the end of each kind's range and drops the pending entries into it. Offsets do
// not change, since values were stored when they were added.
void DynamicPropertySheet::MergePendingProperties()
{
    if (m_Pending.empty())
        return;
    int32_t pendingOfKind[kShaderPropertyKindCount] = {};
    for (const Pending& p : m_Pending)
        ++pendingOfKind[p.kind];
    int32_t oldSize[kShaderPropertyKindCount] = {};
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
        oldSize[k] = m_KindStart[k + 1] - m_KindStart[k];
    const int32_t oldTotal = m_KindStart[kShaderPropertyKindCount];
    m_Names.resize(size_t(oldTotal) + m_Pending.size());
    m_OffsetWords.resize(size_t(oldTotal) + m_Pending.size());

    // With two entries of kind 0, one of kind 1 and one pending of kind 0, kind 1 moves from 2 to
    // 3 and the new entry goes to 2.
    int32_t newStart[kShaderPropertyKindCount] = {};
    int32_t insertAt[kShaderPropertyKindCount] = {};
    int32_t shift = 0;
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        newStart[k] = m_KindStart[k] + shift;
        insertAt[k] = newStart[k] + oldSize[k];
        shift += pendingOfKind[k];
    }
    // Later kinds move furthest: move them first, each from its last entry,
    // so no entry is overwritten before it moved.
    for (int32_t k = kShaderPropertyKindCount - 1; k >= 0; --k)
    {
        if (newStart[k] == m_KindStart[k])
            continue;
        for (int32_t i = oldSize[k] - 1; i >= 0; --i)
        {
            m_Names[size_t(newStart[k] + i)] = m_Names[size_t(m_KindStart[k] + i)];
            m_OffsetWords[size_t(newStart[k] + i)] = m_OffsetWords[size_t(m_KindStart[k] + i)];
        }
    }
    // The moves above read the old starts, so these are replaced only now.
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
        m_KindStart[k + 1] = newStart[k] + oldSize[k] + pendingOfKind[k];
    for (const Pending& p : m_Pending)
    {
        const int32_t at = insertAt[p.kind]++;
        m_Names[size_t(at)] = p.name;
        m_OffsetWords[size_t(at)] = p.offsetWord;
    }
    m_Pending.clear();
    // Entries have changed position, so the index has to be rebuilt.
    RebuildIndex();
}
