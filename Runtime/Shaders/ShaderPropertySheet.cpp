#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Misc/ActiveColorSpace.h"

namespace
{
constexpr int32_t kLinearColorSpace = 1;

bool InLinearSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

Vector4f ColorToLinear(const Vector4f& value)
{
    return Vector4f(GammaToLinearSpace(value.x), GammaToLinearSpace(value.y), GammaToLinearSpace(value.z), value.w);
}

Vector4f ColorToGamma(const Vector4f& value)
{
    return Vector4f(LinearToGammaSpace(value.x), LinearToGammaSpace(value.y), LinearToGammaSpace(value.z), value.w);
}
} // namespace

template <class Value>
int32_t ShaderPropertySheet::Properties<Value>::Find(ShaderPropertyID id) const
{
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

template <class Value>
int32_t ShaderPropertySheet::Properties<Value>::FindOrAdd(ShaderPropertyID id)
{
    const int32_t found = Find(id);
    if (found >= 0)
        return found;
    ids.push_back(id);
    values.push_back(Value{});
    colorFlags.push_back(0);
    return static_cast<int32_t>(ids.size() - 1);
}

template <class Value>
void ShaderPropertySheet::Properties<Value>::Clear()
{
    ids.clear_dealloc();
    values.clear_dealloc();
    colorFlags.clear_dealloc();
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label) : m_Floats(label), m_Vectors(label), m_Textures(label)
{
}

void ShaderPropertySheet::SetVector(ShaderPropertyID id, const Vector4f& value)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Vectors.FindOrAdd(id);
    m_Vectors.values[slot] = m_Vectors.colorFlags[slot] && InLinearSpace() ? ColorToLinear(value) : value;
}

void ShaderPropertySheet::SetFloat(ShaderPropertyID id, float value)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Floats.FindOrAdd(id);
    m_Floats.values[slot] = m_Floats.colorFlags[slot] && InLinearSpace() ? GammaToLinearSpace(value) : value;
}

void ShaderPropertySheet::SetTexture(ShaderPropertyID id, int32_t textureInstanceID)
{
    if (!id.IsValid())
        return;
    m_Textures.values[m_Textures.FindOrAdd(id)] = textureInstanceID;
}

void ShaderPropertySheet::SetColorFlag(ShaderPropertyID id, bool isColor)
{
    const int32_t vector = m_Vectors.Find(id);
    if (vector >= 0)
        m_Vectors.colorFlags[vector] = isColor ? 1 : 0;
    const int32_t scalar = m_Floats.Find(id);
    if (scalar >= 0)
        m_Floats.colorFlags[scalar] = isColor ? 1 : 0;
}

bool ShaderPropertySheet::IsColor(ShaderPropertyID id) const
{
    const int32_t vector = m_Vectors.Find(id);
    if (vector >= 0)
        return m_Vectors.colorFlags[vector] != 0;
    const int32_t scalar = m_Floats.Find(id);
    return scalar >= 0 && m_Floats.colorFlags[scalar] != 0;
}

const Vector4f* ShaderPropertySheet::FindVector(ShaderPropertyID id) const
{
    const int32_t slot = m_Vectors.Find(id);
    return slot >= 0 ? &m_Vectors.values[slot] : nullptr;
}

const float* ShaderPropertySheet::FindFloat(ShaderPropertyID id) const
{
    const int32_t slot = m_Floats.Find(id);
    return slot >= 0 ? &m_Floats.values[slot] : nullptr;
}

const int32_t* ShaderPropertySheet::FindTexture(ShaderPropertyID id) const
{
    const int32_t slot = m_Textures.Find(id);
    return slot >= 0 ? &m_Textures.values[slot] : nullptr;
}

bool ShaderPropertySheet::GetColor(ShaderPropertyID id, Vector4f& out) const
{
    const int32_t slot = m_Vectors.Find(id);
    if (slot < 0)
        return false;
    out = m_Vectors.colorFlags[slot] && InLinearSpace() ? ColorToGamma(m_Vectors.values[slot]) : m_Vectors.values[slot];
    return true;
}

bool ShaderPropertySheet::HasProperty(ShaderPropertyID id) const
{
    return id.IsValid() && (m_Floats.Find(id) >= 0 || m_Vectors.Find(id) >= 0 || m_Textures.Find(id) >= 0);
}

void ShaderPropertySheet::Clear()
{
    m_Floats.Clear();
    m_Vectors.Clear();
    m_Textures.Clear();
}
