// QuarnEngine.Mathf: the scripts' scalar functions.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct Mathf : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Mathf", Mathf, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<float(float)>("GammaToLinearSpace");
    kx.StaticInternalCall<float(float, float)>("PerlinNoise");
KX_END()
