#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

namespace
{
void EnsureBuiltinNames()
{
    // The tables are built at start-up; a later rebuild (after a device
    // shut-down) is the only write, and it happens before threads read them.
    if (!BuiltinShaderParamNames::IsInitialized())
        BuiltinShaderParamNames::Initialize();
}
} // namespace

int32_t ClassifyBuiltinShaderPropertyName(const char* name)
{
    if (!name)
        return -1;
    EnsureBuiltinNames();
    int32_t index = -1;
    if (GetBuiltinVectorIndex(name, index))
        return kBuiltinShaderVectorBits | index;
    if (GetBuiltinMatrixIndex(name, index))
        return kBuiltinShaderMatrixBits | index;
    if (GetBuiltinTextureIndex(name, index))
        return kBuiltinShaderTextureBits | index;
    return -1;
}

const char* GetBuiltinShaderPropertyName(int32_t id)
{
    if (!IsBuiltinShaderPropertyID(id))
        return nullptr;
    EnsureBuiltinNames();
    const int32_t index = id & kBuiltinShaderIndexMask;
    switch (id & kBuiltinShaderKindMask)
    {
        case kBuiltinShaderVectorBits: return GetBuiltinVectorName(index);
        case kBuiltinShaderMatrixBits: return GetBuiltinMatrixName(index);
        default: return GetBuiltinTextureName(index);
    }
}
