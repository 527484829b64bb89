// QuarnEngine.Graphics: the static drawing class. Its static constructor asks
// the engine for the maximum instance count of instanced mesh drawing; its
// texture drawing is the extern that takes the argument record by reference.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// One texture draw as the engine reads it, by reference.
struct Internal_DrawTextureArguments
{
    Rect screenRect;
    Rect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    Color color;
    Vector4 borderWidths;
    Vector4 cornerRadiuses;
    int32_t pass;
    Texture* texture;
    Material* mat;
};

struct Graphics : KavexObject {};
} // namespace QuarnEngine

namespace
{
using QuarnEngine::Graphics;
using QuarnEngine::Internal_DrawTextureArguments;

int32_t gMaxDrawMeshInstanceCount = 0;

struct GraphicsMembers : Graphics
{
    static void StaticConstructor()
    {
        static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Graphics>, "Internal_GetMaxDrawMeshInstanceCount", 0);
        gMaxDrawMeshInstanceCount = site();
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Internal_DrawTextureArguments", Internal_DrawTextureArguments, System::ValueType)
    kx.Flags(kKavexClassSealed);
    KX_FIELD(screenRect)
    KX_FIELD(sourceRect)
    KX_FIELD(leftBorder)
    KX_FIELD(rightBorder)
    KX_FIELD(topBorder)
    KX_FIELD(bottomBorder)
    KX_FIELD(color)
    KX_FIELD(borderWidths)
    KX_FIELD(cornerRadiuses)
    KX_FIELD(pass)
    KX_FIELD(texture)
    KX_FIELD(mat)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Graphics", Graphics, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("kMaxDrawMeshInstanceCount", &gMaxDrawMeshInstanceCount, 0);
    kx.StaticConstructor<&GraphicsMembers::StaticConstructor>();
    kx.StaticInternalCall<int32_t()>("Internal_GetMaxDrawMeshInstanceCount");
    kx.StaticInternalCall<void(Internal_DrawTextureArguments&)>("Internal_DrawTexture");
KX_END()
