#pragma once
// A cube texture (class 89): a 2D texture of six square faces.
#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);
    ~Cubemap() override = default;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Six faces of extent × extent; the checks and texts of Texture2D.
    bool InitCubemap(int32_t extent, int32_t textureFormat, uint32_t flags, int32_t mipCount, void* nativeTexture);
};
