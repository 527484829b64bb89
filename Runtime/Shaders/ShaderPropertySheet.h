#pragma once
// A small set of named shader vectors: property id -> four floats. Holds what
// the lighting code reads of a material's or renderer's property block.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ShaderPropertyID
{
    int32_t index = -1;

    constexpr bool operator==(const ShaderPropertyID&) const = default;
    constexpr bool IsValid() const { return index >= 0; }
};

class ShaderPropertySheet
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemShader);

    // Adds the property or replaces its value; an invalid id is ignored.
    void SetVector(ShaderPropertyID id, const Vector4f& value);
    // Null when the sheet has no vector of that id.
    const Vector4f* FindVector(ShaderPropertyID id) const;
    void Clear();

    size_t GetVectorCount() const { return m_Ids.size(); }
    ShaderPropertyID GetVectorID(size_t i) const { return m_Ids[i]; }
    const Vector4f& GetVector(size_t i) const { return m_Values[i]; }

private:
    dynamic_array<ShaderPropertyID> m_Ids;
    dynamic_array<Vector4f> m_Values;
};
