// Reads arbitrary bytes into the graphics settings or a reflection probe
// through the binary reader or the tolerant reader (against the running type
// tree, in either byte order, with the rules of older data): the readers must
// stop at the data's end whatever its counts say. The settings' keyword sets
// and tiers are then read as the engine does, the probe is repaired and must
// hold its ranges, and both are written back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bit 2 the
// probe instead of the settings; the object's data follows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gSettingsTree = nullptr;
TypeTree* gProbeTree = nullptr;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gSettingsTree = BuildRunningTypeTreeOfClass<GraphicsSettings>();
    gProbeTree = BuildRunningTypeTreeOfClass<ReflectionProbe>();
    return true;
}

void Walk(GraphicsSettings& settings)
{
    uint32_t keywords = 0;
    for (const PlatformShaderDefines& defines : settings.GetShaderDefinesPerPlatform())
        keywords |= defines.defines[0] | defines.defines[1] | defines.defines[2];
    for (int32_t tier = -1; tier <= GraphicsSettings::kTierCount; ++tier)
        keywords += static_cast<uint32_t>(settings.GetTierSettings(tier).renderingPath);
    for (int32_t type = -1; type <= kBuiltinShaderTypeCount; ++type)
        keywords += static_cast<uint32_t>(settings.GetBuiltinShaderSettings(type).m_Mode);
    (void)keywords;
    settings.GetDefaultSpriteMaterial();
    WriteFuzzedObjectBack(settings);
}

void Walk(ReflectionProbe& probe)
{
    probe.CheckConsistency();
    if (probe.GetResolution() < 2 || probe.GetImportance() < 0)
        std::abort();
    const float nearClip = probe.GetNearClip();
    if (!(nearClip >= 0.01f) || !(probe.GetFarClip() >= nearClip) || !(probe.GetShadowDistance() >= 0.0f) ||
        !(probe.GetIntensityMultiplier() >= 0.0f))
        std::abort();
    probe.GetWorldCenter();
    probe.GetExtents();
    WriteFuzzedObjectBack(probe);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    if (data[0] & 4)
    {
        ReflectionProbe* probe = NewFuzzedObject<ReflectionProbe>(*gProbeTree, data, size);
        Walk(*probe);
        DestroySingleObject(probe);
        return 0;
    }
    GraphicsSettings* settings = NewFuzzedObject<GraphicsSettings>(*gSettingsTree, data, size);
    Walk(*settings);
    DestroySingleObject(settings);
    return 0;
}
