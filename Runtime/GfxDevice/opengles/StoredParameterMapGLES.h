#pragma once
// Values streams are written from the parameter lists a shader stores;
// a GLSL program applies them through the lists its own reflection made.
// The two are equal when the content was built against this driver: then
// every position maps onto itself. Otherwise positions are matched by
// name, and what the program does not read is dropped.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgramParameters;

class StoredParameterMapGLES
{
public:
    // Matches `stored` onto `own` (both ready).
    void Build(const GpuProgramParameters& stored, const GpuProgramParameters& own);
    const GpuProgramParameters* GetStored() const { return m_Stored; }
    bool IsIdentity() const { return m_Identity; }

    // The own position of a stored one; -1 when the program has none.
    int32_t Value(uint32_t stored) const { return Lookup(m_Values, stored); }
    int32_t ConstantBuffer(uint32_t stored) const { return Lookup(m_Buffers, stored); }
    int32_t BufferValue(uint32_t storedBuffer, uint32_t stored) const;
    // The program's texture unit for a stored texture parameter.
    int32_t TextureUnit(uint32_t stored) const;
    int32_t BufferParam(uint32_t stored) const { return Lookup(m_BufferParams, stored); }

private:
    int32_t Lookup(const dynamic_array<int32_t>& map, uint32_t stored) const
    {
        if (m_Identity)
            return static_cast<int32_t>(stored);
        return stored < map.size() ? map[stored] : -1;
    }

    const GpuProgramParameters* m_Stored = nullptr;
    const GpuProgramParameters* m_Own = nullptr;
    bool m_Identity = false;
    dynamic_array<int32_t> m_Values{kMemGfxDevice};
    dynamic_array<int32_t> m_Buffers{kMemGfxDevice};
    // Per stored constant buffer, where its values start in m_BufferValues.
    dynamic_array<uint32_t> m_BufferValueStarts{kMemGfxDevice};
    dynamic_array<int32_t> m_BufferValues{kMemGfxDevice};
    dynamic_array<int32_t> m_TextureUnits{kMemGfxDevice};
    dynamic_array<int32_t> m_BufferParams{kMemGfxDevice};
};
