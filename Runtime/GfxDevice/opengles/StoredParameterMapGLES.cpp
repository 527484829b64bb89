/*
 * Builds tables that take positions in one set of parameter lists to positions in another, and
 * answers lookups from them. Build first compares the two sets position by position; when they
 * agree it keeps no tables and a lookup hands back its own argument. Otherwise it searches the
 * second set for each entry of the first, and -1 marks an entry without a counterpart. Only the
 * addresses of both sets are kept, so they must outlive the map or the next Build.
 */
#include "Runtime/GfxDevice/opengles/StoredParameterMapGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
// The stream carries 4x4 floats for every matrix: the stored form keeps
// matrices with 4 columns whatever the shader declares.
bool SameValue(const GpuValueParameter& a, const GpuValueParameter& b)
{
    const bool matrix = (a.flags & GpuProgramParameters::kValueFlagMatrix) != 0;
    if (matrix != ((b.flags & GpuProgramParameters::kValueFlagMatrix) != 0) || a.name != b.name || a.arraySize != b.arraySize ||
        a.type != b.type)
        return false;
    // A 3 x 3 matrix matches a 4 x 4 one of the same name, type and array size, but a vector of 3
    // does not match a vector of 4.
    return matrix || (a.rows == b.rows && a.columns == b.columns);
}

bool SameValues(const dynamic_array<GpuValueParameter>& a, const dynamic_array<GpuValueParameter>& b)
{
    if (a.size() != b.size())
        return false;
    // Order counts: the same values in another order are unequal, because equality here later lets
    // a position stand for itself.
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameValue(a[i], b[i]))
            return false;
    return true;
}

bool SameLists(const GpuProgramParameters& a, const GpuProgramParameters& b)
{
    // All the list sizes are compared first, so the loops below can index both sides with the
    // bounds of one.
    if (!SameValues(a.GetValueParams(), b.GetValueParams()) || a.GetConstantBuffers().size() != b.GetConstantBuffers().size() ||
        a.GetTextureParams().size() != b.GetTextureParams().size() || a.GetBufferParams().size() != b.GetBufferParams().size())
        return false;
    for (size_t i = 0; i < a.GetConstantBuffers().size(); ++i)
    {
        const GpuConstantBuffer& x = a.GetConstantBuffers()[i];
        const GpuConstantBuffer& y = b.GetConstantBuffers()[i];
        if (x.name != y.name || x.size != y.size || !SameValues(x.values, y.values))
            return false;
    }
    for (size_t i = 0; i < a.GetTextureParams().size(); ++i)
        if (a.GetTextureParams()[i].name != b.GetTextureParams()[i].name || a.GetTextureParams()[i].index != b.GetTextureParams()[i].index)
            return false;
    for (size_t i = 0; i < a.GetBufferParams().size(); ++i)
        if (a.GetBufferParams()[i].name != b.GetBufferParams()[i].name)
            return false;
    return true;
}

// Same name and shape: the stream's payload for it fits the program's value.
template <class List, class Match>
void MapByName(const List& stored, const List& own, dynamic_array<int32_t>& out, Match match)
{
    // Appends exactly one entry per stored element, found or not, so an entry's offset from the
    // old end of the output is the stored position. The first match wins when names repeat. The
    // output is not cleared, which lets Build chain the values of several buffers in one array.
    for (size_t i = 0; i < stored.size(); ++i)
    {
        int32_t found = -1;
        for (size_t j = 0; j < own.size() && found < 0; ++j)
            if (match(stored[i], own[j]))
                found = static_cast<int32_t>(j);
        out.push_back(found);
    }
}
} // namespace

void StoredParameterMapGLES::Build(const GpuProgramParameters& stored, const GpuProgramParameters& own)
{
    m_Stored = &stored;
    m_Own = &own;
    m_Values.clear();
    m_Buffers.clear();
    m_BufferValueStarts.clear();
    m_BufferValues.clear();
    m_TextureUnits.clear();
    m_BufferParams.clear();
    // The tables are already empty here, so a rebuild that turns out equal leaves nothing behind
    // from an earlier pair.
    m_Identity = SameLists(stored, own);
    if (m_Identity)
        return;
    MapByName(stored.GetValueParams(), own.GetValueParams(), m_Values, SameValue);
    // Buffers pair by name alone: one whose size or values differ still maps, and its values are
    // then matched one by one.
    MapByName(stored.GetConstantBuffers(), own.GetConstantBuffers(), m_Buffers,
              [](const GpuConstantBuffer& a, const GpuConstantBuffer& b) { return a.name == b.name; });
    for (size_t i = 0; i < stored.GetConstantBuffers().size(); ++i)
    {
        // Pushed for unmatched buffers too, so that the index into the starts stays the stored
        // buffer's position.
        m_BufferValueStarts.push_back(static_cast<uint32_t>(m_BufferValues.size()));
        const dynamic_array<GpuValueParameter>& values = stored.GetConstantBuffers()[i].values;
        if (m_Buffers[i] < 0)
        {
            for (size_t v = 0; v < values.size(); ++v)
                m_BufferValues.push_back(-1);
            continue;
        }
        MapByName(values, own.GetConstantBuffers()[static_cast<size_t>(m_Buffers[i])].values, m_BufferValues, SameValue);
    }
    // Holds positions in the program's list for a moment; the loop below turns them into the
    // texture units that are kept.
    dynamic_array<int32_t> textures(kMemTempAlloc);
    MapByName(stored.GetTextureParams(), own.GetTextureParams(), textures,
              [](const GpuProgramParameters::TextureParameter& a, const GpuProgramParameters::TextureParameter& b) { return a.name == b.name; });
    for (int32_t texture : textures)
        m_TextureUnits.push_back(texture < 0 ? -1 : own.GetTextureParams()[static_cast<size_t>(texture)].index);
    MapByName(stored.GetBufferParams(), own.GetBufferParams(), m_BufferParams,
              [](const GpuProgramParameters::BufferParameter& a, const GpuProgramParameters::BufferParameter& b) { return a.name == b.name; });
}

int32_t StoredParameterMapGLES::BufferValue(uint32_t storedBuffer, uint32_t stored) const
{
    if (m_Identity)
        return static_cast<int32_t>(stored);
    if (storedBuffer >= m_BufferValueStarts.size())
        return -1;
    // A buffer's values end where the next one's start, or at the end of the array for the last.
    // With buffers of 3 and 2 values the starts are 0 and 3: value 1 of buffer 1 reads entry 4,
    // and value 2 fails 2 < 5 - 3 and gives -1.
    const uint32_t start = m_BufferValueStarts[storedBuffer];
    const uint32_t end = storedBuffer + 1 < m_BufferValueStarts.size() ? m_BufferValueStarts[storedBuffer + 1]
                                                                        : static_cast<uint32_t>(m_BufferValues.size());
    return stored < end - start ? m_BufferValues[start + stored] : -1;
}

int32_t StoredParameterMapGLES::TextureUnit(uint32_t stored) const
{
    // Even with equal lists the answer is a unit and not a position, so it is read from the
    // program's list, with a bounds check.
    if (m_Identity)
        return stored < m_Own->GetTextureParams().size() ? m_Own->GetTextureParams()[stored].index : -1;
    return stored < m_TextureUnits.size() ? m_TextureUnits[stored] : -1;
}
