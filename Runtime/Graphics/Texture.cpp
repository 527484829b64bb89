#include "Runtime/Graphics/Texture.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gTextureType;
} // namespace

Texture::Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

const Type* Texture::GetClassType()
{
    return &gTextureType;
}

const Type* Texture::GetType() const
{
    return &gTextureType;
}

void Texture::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gTextureType, NamedObject::GetClassType(), "Texture", "", 27, sizeof(Texture), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

Vector2f Texture::GetTexelSize() const
{
    const int32_t width = GetDataWidth();
    const int32_t height = GetDataHeight();
    return Vector2f(width ? 1.0f / float(width) : 0.0f, height ? 1.0f / float(height) : 0.0f);
}

void Texture::SetWrapMode(int32_t mode)
{
    if (m_Settings.wrapU == mode && m_Settings.wrapV == mode && m_Settings.wrapW == mode)
        return;
    m_Settings.wrapU = m_Settings.wrapV = m_Settings.wrapW = mode;
    ApplySettings();
}

void Texture::SetFilterMode(int32_t mode)
{
    if (m_Settings.filterMode == mode)
        return;
    m_Settings.filterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_Settings.anisoLevel == level)
        return;
    m_Settings.anisoLevel = level;
    ApplySettings();
}
