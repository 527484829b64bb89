// Reads arbitrary bytes into the 2D physics settings, through the binary
// reader or the tolerant reader with the stored root as version 3 or 4 and
// with or without the former field names: whatever was read, the loaded
// object must hold every value within its clamps, keep 32 matrix entries,
// answer layer queries and write back out.
// Byte 0: 0 the binary reader; else the tolerant reader, version 3 + (byte 0 & 1),
// former names when bit 1 is set. The rest is the object's data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/Physics2D/Physics2DSettings.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
const char* const kFormerNames2D[][2] = {
    {"m_QueriesHitTriggers", "m_RaycastsHitTriggers"},
    {"m_QueriesStartInColliders", "m_RaycastsStartInColliders"},
    {"m_DefaultContactOffset", "m_MinPenetrationForPenalty"},
};

// The running tree with its root stored as the version, its fields under their former names if asked.
const TypeTree& Physics2DSettingsTree(int32_t version, bool formerNames)
{
    static TypeTree* trees[2][2] = {};
    TypeTree*& tree = trees[version - 3][formerNames ? 1 : 0];
    if (!tree)
    {
        tree = BuildRunningTypeTreeOfClass<Physics2DSettings>();
        tree->GetData()->m_Nodes[0].m_Version = static_cast<int16_t>(version);
        if (formerNames)
            RenameRootFields(*tree, kFormerNames2D);
    }
    return *tree;
}

bool WithinClamp2D(float value, float maximum)
{
    return std::isfinite(value) && value >= 0.0001f && value <= maximum;
}

void CheckClamped2D(const Physics2DSettings& s)
{
    const float floats[] = {s.m_VelocityThreshold,  s.m_MaxLinearCorrection, s.m_MaxAngularCorrection,       s.m_MaxTranslationSpeed,
                            s.m_MaxRotationSpeed,   s.m_BaumgarteScale,      s.m_BaumgarteTimeOfImpactScale, s.m_TimeToSleep,
                            s.m_LinearSleepTolerance, s.m_AngularSleepTolerance};
    bool clamped = WithinClamp2D(s.m_DefaultContactOffset, 1.0f) && std::isfinite(s.m_Gravity.x) && std::isfinite(s.m_Gravity.y);
    for (float value : floats)
        clamped = clamped && WithinClamp2D(value, 1e6f);
    for (int32_t iterations : {s.m_VelocityIterations, s.m_PositionIterations})
        clamped = clamped && iterations >= 1 && iterations <= Physics2DSettings::kMaximumIterations;
    // The 15 counts follow the two flags and their padding.
    int32_t counts[15];
    std::memcpy(counts, reinterpret_cast<const uint8_t*>(&s.m_JobOptions) + 4, sizeof(counts));
    for (int32_t count : counts)
        clamped = clamped && count >= 1 && count <= Physics2DSettings::kMaximumJobCount;
    clamped = clamped && s.m_LayerCollisionMatrix.size() == Physics2DSettings::kLayerCount;
    if (!clamped)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size == 0)
        return 0;
    Physics2DSettings* settings = NewRegisteredObject<Physics2DSettings>();
    if (!settings)
        return 0;
    const uint8_t mode = data[0];
    const int32_t version = 3 + (mode & 1);
    const bool formerNames = (mode & 2) != 0;
    ReadFuzzedBytes(mode == 0 ? nullptr : &Physics2DSettingsTree(version, formerNames), mode != 0, 0, data + 1, size - 1,
                    [settings](auto& transfer) { settings->VirtualTransfer(transfer); });
    settings->AwakeFromLoad(0);
    CheckClamped2D(*settings);
    for (int32_t layer = 0; layer < Physics2DSettings::kLayerCount; ++layer)
        settings->GetIgnoreLayerCollision(layer, Physics2DSettings::kLayerCount - 1 - layer);
    WriteFuzzedObjectBack(*settings);
    DestroySingleObject(settings);
    r2ResetSettings();
    return 0;
}
