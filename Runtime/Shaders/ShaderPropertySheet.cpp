#include "Runtime/Shaders/ShaderPropertySheet.h"

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label) : m_Ids(label), m_Values(label)
{
}

void ShaderPropertySheet::SetVector(ShaderPropertyID id, const Vector4f& value)
{
    if (!id.IsValid())
        return;
    for (size_t i = 0; i < m_Ids.size(); ++i)
    {
        if (m_Ids[i] == id)
        {
            m_Values[i] = value;
            return;
        }
    }
    m_Ids.push_back(id);
    m_Values.push_back(value);
}

const Vector4f* ShaderPropertySheet::FindVector(ShaderPropertyID id) const
{
    for (size_t i = 0; i < m_Ids.size(); ++i)
    {
        if (m_Ids[i] == id)
            return &m_Values[i];
    }
    return nullptr;
}

void ShaderPropertySheet::Clear()
{
    m_Ids.clear_dealloc();
    m_Values.clear_dealloc();
}
