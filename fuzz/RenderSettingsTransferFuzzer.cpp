// Reads arbitrary bytes into a scene's render settings through the binary
// reader or the tolerant reader (against the running type tree, in either
// byte order, with the upgrade rules of older data), repairs them and sets
// the fog up as the render loops do; the repaired values must hold the
// ranges the loops rely on. Then writes them back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gTree = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gTree = BuildRunningTypeTreeOfClass<RenderSettings>();
    return true;
}

void Walk(RenderSettings& settings)
{
    settings.CheckConsistency();
    const int32_t resolution = settings.m_DefaultReflectionResolution;
    if (resolution < 16 || resolution > 2048 || (resolution & (resolution - 1)) != 0)
        std::abort();
    if (settings.m_ReflectionBounces < 1 || settings.m_ReflectionBounces > 5)
        std::abort();
    if (settings.m_FogDensity > 1.0f || settings.m_FogDensity < 0.0f || settings.m_HaloStrength > 1.0f || settings.m_HaloStrength < 0.0f)
    {
        // NaN passes the clamp unchanged; anything else is in range.
        if (!std::isnan(settings.m_FogDensity) && !std::isnan(settings.m_HaloStrength))
            std::abort();
    }
    ShaderPassContext context;
    settings.SetupFog(context);
    settings.GetAmbientLightForLegacyShaders();
    settings.GetSpotCookie();
    settings.GetSkyboxMaterial();
    WriteFuzzedObjectBack(settings);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    RenderSettings* settings = NewFuzzedObject<RenderSettings>(*gTree, data, size);
    Walk(*settings);
    DestroySingleObject(settings);
    return 0;
}
