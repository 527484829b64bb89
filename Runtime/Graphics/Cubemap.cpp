#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gCubemapType;
constexpr int32_t kCubemapFaceCount = 6;
} // namespace

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode)
{
}

const Type* Cubemap::GetClassType()
{
    return &gCubemapType;
}

const Type* Cubemap::GetType() const
{
    return &gCubemapType;
}

void Cubemap::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gCubemapType, Texture2D::GetClassType(), "Cubemap", "", 89, sizeof(Cubemap), false);
    desc.init.factory = &ProduceObjectOfClass<Cubemap>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

bool Cubemap::InitCubemap(int32_t extent, int32_t textureFormat, uint32_t flags, int32_t mipCount, void* nativeTexture)
{
    return InitializeStorage(extent, extent, textureFormat, flags, kCubemapFaceCount, mipCount, reinterpret_cast<intptr_t>(nativeTexture));
}
