// Reads arbitrary bytes into a particle system through the binary reader or
// the tolerant reader (against the running type tree stored as the current
// version, as version 5 or as version 1, in either byte order), checks that
// every stored limit holds, runs the consistency check, emits a few particles
// from what was read and writes it back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bits 2 and 3
// the stored version of the tree (0 current, 1 version 5, 2 and 3 version 1),
// bits 4 to 6 the stored version of the shape module's node (0 current, n
// version n + 1, at most 6); the object's data follows.
//
// Bit 7 reads a particle renderer instead: bits 0 and 1 as above, bits 2 to
// 4 its stored version (0 current, n version n, at most 6), and its stream
// list must come out at most 46 streams with the end marker behind them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
bool InRangeUnit(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

// Current, version 5, version 1.
TypeTree* gParticleSystemTrees[3] = {};
// The shape module's node in each tree.
uint64_t gShapeNodes[3] = {};

uint64_t FindShapeModuleNode(const TypeTree& tree)
{
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        if (std::strcmp(field.Name(), "ShapeModule") == 0)
            return field.GetNodeIndex();
    std::abort();
}

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    const int16_t versions[3] = {0, 5, 1};
    for (int i = 0; i < 3; ++i)
    {
        gParticleSystemTrees[i] = BuildRunningTypeTreeOfClass<ParticleSystem>();
        gShapeNodes[i] = FindShapeModuleNode(*gParticleSystemTrees[i]);
        if (versions[i] != 0)
            gParticleSystemTrees[i]->GetData()->m_Nodes[0].m_Version = versions[i];
    }
    return true;
}

// The renderer's running tree stored as versions 1 to 6.
TypeTree* gRendererTrees[6] = {};

void FuzzRenderer(const uint8_t* data, size_t size)
{
    const int stored = (data[0] >> 2) & 7;
    const int version = stored == 0 ? 6 : std::min(stored, 6);
    TypeTree*& tree = gRendererTrees[version - 1];
    if (!tree)
    {
        tree = BuildRunningTypeTreeOfClass<ParticleSystemRenderer>();
        tree->GetData()->m_Nodes[0].m_Version = int16_t(version);
    }
    ParticleSystemRenderer* renderer = NewFuzzedObject<ParticleSystemRenderer>(*tree, data, size);
    const uint8_t* streams = renderer->GetData().m_VertexStreams;
    if (streams[CountParticleVertexStreams(streams)] != kParticleVertexStreamCount)
        std::abort();
    renderer->CheckConsistency();
    const ParticleSystemRendererData& d = renderer->GetData();
    if (!(d.m_MinParticleSize >= 0.0f) || !(d.m_MaxParticleSize >= d.m_MinParticleSize) || !InRangeUnit(d.m_NormalDirection))
        std::abort();
    renderer->UpdateVertexLayout(true, nullptr);
    WriteFuzzedObjectBack(*renderer);
    DestroySingleObject(renderer);
}

bool InRange(float value, float lo, float hi)
{
    return value >= lo && value <= hi;
}

void CheckLimits(const ParticleSystem& system)
{
    const ParticleSystemReadOnlyState& s = system.GetReadOnlyState();
    if (!InRange(s.lengthInSec, 0.05f, 100000.0f) || !InRange(s.simulationSpeed, 0.0f, 100.0f) || s.stopAction < 0 || s.stopAction > 3 ||
        s.cullingMode < 0 || s.cullingMode > 3 || s.moveWithTransform < 0 || s.moveWithTransform > 2 || s.scalingMode < 0 ||
        s.scalingMode > 2 || s.ringBufferMode < 0 || s.ringBufferMode > 2 || !InRange(s.ringBufferLoopRange.x, 0.0f, 1.0f) ||
        !InRange(s.ringBufferLoopRange.y, 0.0f, 1.0f) || !(s.startDelay.GetScalar() >= 0.0f) || !(s.startDelay.GetMinScalar() >= 0.0f))
        std::abort();
    const InitialModule& initial = system.GetModules().initial;
    if (!(initial.startLifetime.GetScalar() >= 0.0001f) || !(initial.startLifetime.GetMinScalar() >= 0.0001f) ||
        !(initial.startSize.GetScalar() >= 0.0f) || !InRange(initial.startSpeed.GetScalar(), -100000.0f, 100000.0f) ||
        !InRange(initial.gravityModifier.GetScalar(), -100000.0f, 100000.0f) || !InRange(initial.randomizeRotationDirection, 0.0f, 1.0f) ||
        initial.maxNumParticles < 0)
        std::abort();
    const ParticleSystemEmissionData& emission = system.GetModules().emission.GetEmissionData();
    if (emission.burstCount < 0 || emission.burstCount > kMaxParticleEmissionBursts || !(emission.rateOverTime.GetScalar() >= 0.0f) ||
        !(emission.rateOverDistance.GetScalar() >= 0.0f))
        std::abort();
    for (int32_t i = 0; i < emission.burstCount; ++i)
    {
        const ParticleSystemEmissionBurst& burst = emission.bursts[i];
        if (!(burst.time >= 0.0f) || !(burst.countCurve.GetScalar() >= 0.0f) || burst.cycleCount < 0 || !(burst.repeatInterval >= 0.0001f) ||
            !InRange(burst.probability, 0.0f, 1.0f))
            std::abort();
    }
    const ShapeModule& shape = system.GetModules().shape;
    // Legacy shell types may stay in newer data: emission skips them.
    if (shape.type < 0 || shape.type > kShapeSpriteRenderer || !InRange(shape.angle, 0.0f, 90.0f) || !(shape.length >= 0.0f) || !InRange(shape.radiusThickness, 0.0f, 1.0f) ||
        !(shape.radius.value >= 0.0001f) || !InRange(shape.arc.value, 0.0f, 360.0f) || shape.arc.mode < 0 || shape.arc.mode > 3 ||
        !InRange(shape.arc.spread, 0.0f, 1.0f) || !InRange(shape.randomDirectionAmount, 0.0f, 1.0f) || shape.m_TextureUVChannel < 0 ||
        shape.m_TextureUVChannel > 7)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    if (data[0] & 0x80)
    {
        FuzzRenderer(data, size);
        return 0;
    }
    const int version = (data[0] >> 2) & 3;
    const int treeIndex = version == 0 ? 0 : version == 1 ? 1 : 2;
    const TypeTree& tree = *gParticleSystemTrees[treeIndex];
    const int shapeVersion = (data[0] >> 4) & 7;
    tree.GetData()->m_Nodes[gShapeNodes[treeIndex]].m_Version = int16_t(shapeVersion == 0 ? 6 : std::min(shapeVersion + 1, 6));
    ParticleSystem* system = NewFuzzedObject<ParticleSystem>(tree, data, size);
    CheckLimits(*system);
    system->CheckConsistency();
    if (!system->GetReadOnlyState().looping && system->GetReadOnlyState().prewarm)
        std::abort();
    // The start values of a few particles from whatever curves were read.
    system->Emit(4);
    if (system->GetParticleCount() > 4)
        std::abort();
    WriteFuzzedObjectBack(*system);
    DestroySingleObject(system);
    return 0;
}
