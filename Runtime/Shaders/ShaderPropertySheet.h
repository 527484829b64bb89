#pragma once
// A material's or renderer's live shader properties: floats, vectors and
// textures by property id. A float or vector flagged as a colour is kept in
// linear space while the active colour space is linear: setters convert from
// gamma, the colour read converts back.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ShaderPropertyID
{
    int32_t index = -1;

    constexpr bool operator==(const ShaderPropertyID&) const = default;
    // -1 is no property; built-in ids carry high bits and stay valid.
    constexpr bool IsValid() const { return index != -1; }
};

class ShaderPropertySheet
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemShader);

    // Adds the property or replaces its value; an invalid id is ignored. A
    // colour-flagged value is stored converted to linear in a linear colour
    // space (a vector's r, g and b; alpha unchanged).
    void SetVector(ShaderPropertyID id, const Vector4f& value);
    void SetFloat(ShaderPropertyID id, float value);
    // The texture by instance id (0 for none).
    void SetTexture(ShaderPropertyID id, int32_t textureInstanceID);
    // Marks an existing float or vector as a colour (or not).
    void SetColorFlag(ShaderPropertyID id, bool isColor);
    bool IsColor(ShaderPropertyID id) const;

    // Null when the sheet has no property of that kind and id. The stored
    // value, in linear space for a colour in a linear colour space.
    const Vector4f* FindVector(ShaderPropertyID id) const;
    const float* FindFloat(ShaderPropertyID id) const;
    const int32_t* FindTexture(ShaderPropertyID id) const;
    // The vector as the scripts see it: a colour converted back to gamma.
    bool GetColor(ShaderPropertyID id, Vector4f& out) const;
    bool HasProperty(ShaderPropertyID id) const;
    void Clear();

    size_t GetVectorCount() const { return m_Vectors.ids.size(); }
    ShaderPropertyID GetVectorID(size_t i) const { return m_Vectors.ids[i]; }
    const Vector4f& GetVector(size_t i) const { return m_Vectors.values[i]; }
    size_t GetFloatCount() const { return m_Floats.ids.size(); }
    size_t GetTextureCount() const { return m_Textures.ids.size(); }

private:
    template <class Value>
    struct Properties
    {
        explicit Properties(MemLabelId label) : ids(label), values(label), colorFlags(label) {}
        int32_t Find(ShaderPropertyID id) const;
        // The slot of the id, added (value-initialised) when missing.
        int32_t FindOrAdd(ShaderPropertyID id);
        void Clear();

        dynamic_array<ShaderPropertyID> ids;
        dynamic_array<Value> values;
        dynamic_array<uint8_t> colorFlags;
    };

    Properties<float> m_Floats;
    Properties<Vector4f> m_Vectors;
    Properties<int32_t> m_Textures;
};
