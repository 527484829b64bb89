// Reads arbitrary bytes into a particle system through the binary reader or
// the tolerant reader (against the running type tree stored as the current
// version, as version 5 or as version 1, or against a tree of the oldest
// layouts, in either byte order), checks that every stored limit holds, runs
// the consistency check, counts a cycle's emission, emits a few particles
// from what was read (through the rotation and size modules), runs the
// force, limit-velocity, inherit-velocity and noise modules over them
// (whatever states their axes were stored in) and writes it back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order, bits 2 and 3
// the tree (0 current, 1 version 5, 2 version 1, 3 the oldest layouts), bits
// 4 to 6 the stored version of the shape module's node (0 current, n version
// n + 1, at most 6), bit 7 a version byte after it: bits 0 to 2 the stored
// version of the tree's root (0 the tree's own, else 1 to 6), bits 3 and 4
// that of the initial module's node (0 its own, else 3 - n), bits 5 and 6
// that of the emission module's node (0 its own, else 4 - n), bit 7 a second
// version byte after it: bits 0 and 1 the stored version of the sub-emitter
// module's node (0 its own, 1 version 1, else 2), bits 2 and 3 that of its
// records (0 their own, else n), bits 4 and 5 that of the collision
// module's node (0 its own, else n), bit 6 the external forces module's
// node as version 1 (else 2), bit 7 the texture-sheet module's node as
// version 1, with its old row switch (else its own). The sheet is drawn with
// 3 meshes for inputs of odd length, else none. The oldest layouts hold the first
// layouts of the collision and sub-emitter modules (their own version 1).
// The object's data follows. The velocity module's step, whole-lifetime pass
// and bounds, the colour pass (by speed too, and one particle's tint by
// speed) and the closed-form turn then run on the emitted particles, light
// particles are chosen and the lights module updates (without a template),
// the sub-emitter entries are gathered and the collision and trigger
// modules prepare and take a step with what was read; the
// custom data streams are written, the trails record over many steps of
// moves large and small, and the sheet positions and sprite frames are made.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"
#include "tests/Modules/ParticleSystem/ParticleOldLayouts.h"

namespace
{
// The oldest layouts: a plain start delay, the simulation space as a flag
// and a seed without its switch; the initial module's emitter velocity share
// and plain gravity factor; the emission module's typed rate, four fixed
// pulses and pulses with a count range.
struct OldInitialLayout
{
    static const char* GetTypeString() { return "InitialModule"; }
    bool enabled = true;
    float startSpeed = 5.0f;
    float inheritVelocity = 0.0f;
    float gravityModifier = 0.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(gravityModifier, "gravityModifier");
    }
};
struct OldEmissionLayout
{
    static const char* GetTypeString() { return "EmissionModule"; }
    bool enabled = true;
    int32_t type = 0;
    MinMaxCurve rate{kMemTempAlloc};
    int32_t burstCount = 0;
    dynamic_array<OldBurstLayout> bursts{kMemTempAlloc};
    int32_t counts[8] = {};
    float times[4] = {};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kCountNames[8] = {"cnt0", "cnt1", "cnt2", "cnt3", "cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTimeNames[4] = {"time0", "time1", "time2", "time3"};
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Transfer(bursts, "m_Bursts");
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(counts[i], kCountNames[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(times[i], kTimeNames[i]);
    }
};
struct OldParticleSystemLayout
{
    float lengthInSec = 5.0f;
    bool looping = true;
    float startDelay = 0.0f;
    bool moveWithTransform = true;
    int32_t randomSeed = 0;
    OldInitialLayout initial;
    OldEmissionLayout emission;
    OldCollisionLayout collision;
    OldSubModuleLayout sub;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(looping, "looping");
        transfer.Align();
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        transfer.Align();
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(initial, "InitialModule");
        transfer.Transfer(emission, "EmissionModule");
        transfer.Transfer(collision, "CollisionModule");
        transfer.Transfer(sub, "SubModule");
    }
};

// Current, version 5, version 1, the oldest layouts.
TypeTree* gParticleSystemTrees[4] = {};
int16_t gRootVersions[4] = {};
// The module nodes of each tree, 0 where the tree has none.
uint64_t gShapeNodes[4] = {};
uint64_t gInitialNodes[4] = {};
uint64_t gEmissionNodes[4] = {};
int16_t gInitialVersions[4] = {};
int16_t gEmissionVersions[4] = {};
// The sub-emitter module's node and its records' node, 0 where the tree has none.
uint64_t gSubModuleNodes[4] = {};
uint64_t gSubRecordNodes[4] = {};
uint64_t gCollisionNodes[4] = {};
int16_t gSubModuleVersions[4] = {};
int16_t gCollisionVersions[4] = {};
uint64_t gUVNodes[4] = {};
int16_t gUVVersions[4] = {};
uint64_t gExternalForcesNodes[4] = {};

uint64_t FindRootField(const TypeTree& tree, const char* name)
{
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        if (std::strcmp(field.Name(), name) == 0)
            return field.GetNodeIndex();
    return 0;
}

// The first node below `field` of the given type, 0 for none.
uint64_t FindNodeOfType(const TypeTree& tree, uint64_t field, const char* type)
{
    if (field == 0)
        return 0;
    const uint8_t depth = tree.GetData()->m_Nodes[field].m_Depth;
    for (uint64_t i = field + 1; i < tree.GetData()->m_Nodes.size() && tree.GetData()->m_Nodes[i].m_Depth > depth; ++i)
        if (std::strcmp(tree.Root().AtIndex(i).Type(), type) == 0)
            return i;
    return 0;
}

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    const int16_t versions[3] = {0, 5, 1};
    for (int i = 0; i < 4; ++i)
    {
        if (i < 3)
        {
            gParticleSystemTrees[i] = BuildRunningTypeTreeOfClass<ParticleSystem>();
        }
        else
        {
            gParticleSystemTrees[i] = new TypeTree(kMemTypeTree);
            TypeTreeBuildTransfer builder(*gParticleSystemTrees[i], 0);
            OldParticleSystemLayout old;
            builder.TransferRoot(old, "ParticleSystem");
        }
        TypeTree& tree = *gParticleSystemTrees[i];
        if (i < 3 && versions[i] != 0)
            tree.GetData()->m_Nodes[0].m_Version = versions[i];
        gRootVersions[i] = tree.GetData()->m_Nodes[0].m_Version;
        gShapeNodes[i] = FindRootField(tree, "ShapeModule");
        gInitialNodes[i] = FindRootField(tree, "InitialModule");
        gEmissionNodes[i] = FindRootField(tree, "EmissionModule");
        if (gInitialNodes[i] == 0 || gEmissionNodes[i] == 0 || (i < 3 && gShapeNodes[i] == 0))
            std::abort();
        gSubModuleNodes[i] = FindRootField(tree, "SubModule");
        gSubRecordNodes[i] = FindNodeOfType(tree, gSubModuleNodes[i], "SubEmitterData");
        gExternalForcesNodes[i] = FindRootField(tree, "ExternalForcesModule");
        gCollisionNodes[i] = FindRootField(tree, "CollisionModule");
        if ((i < 3 && gSubRecordNodes[i] == 0) || gSubModuleNodes[i] == 0 || gCollisionNodes[i] == 0)
            std::abort();
        gSubModuleVersions[i] = tree.GetData()->m_Nodes[gSubModuleNodes[i]].m_Version;
        gCollisionVersions[i] = tree.GetData()->m_Nodes[gCollisionNodes[i]].m_Version;
        gInitialVersions[i] = tree.GetData()->m_Nodes[gInitialNodes[i]].m_Version;
        gEmissionVersions[i] = tree.GetData()->m_Nodes[gEmissionNodes[i]].m_Version;
        gUVNodes[i] = FindRootField(tree, "UVModule");
        if (i < 3 && gUVNodes[i] == 0)
            std::abort();
        gUVVersions[i] = gUVNodes[i] != 0 ? tree.GetData()->m_Nodes[gUVNodes[i]].m_Version : 0;
    }
    return true;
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
    const ParticleSystemModules& modules = system.GetModules();
    const ClampVelocityModule& clamp = modules.clampVelocity;
    for (const MinMaxCurve* limit : {&clamp.m_X, &clamp.m_Y, &clamp.m_Z, &clamp.m_Magnitude})
        if (!(limit->GetScalar() >= 0.0f) || !(limit->GetMinScalar() >= 0.0f))
            std::abort();
    if (!InRange(clamp.m_Dampen, 0.0f, 1.0f) || !InRange(clamp.m_Drag.GetScalar(), 0.0f, 100000.0f) ||
        !InRange(clamp.m_Drag.GetMinScalar(), 0.0f, 100000.0f))
        std::abort();
    const InheritVelocityModule& inherit = modules.inheritVelocity;
    if ((inherit.m_Mode != 0 && inherit.m_Mode != 1) || !InRange(inherit.m_Curve.GetScalar(), -100000.0f, 100000.0f))
        std::abort();
    const ExternalForcesModule& forces = modules.externalForces;
    if (forces.influenceFilter < 0 || forces.influenceFilter > 2 || !(forces.multiplierCurve.GetScalar() >= 0.0f) ||
        !(forces.multiplierCurve.GetMinScalar() >= 0.0f))
        std::abort();
    const NoiseModule& noise = modules.noise;
    if (!InRange(noise.m_Frequency, 0.0001f, 100000.0f) || noise.m_Octaves < 1 || noise.m_Octaves > 4 ||
        !InRange(noise.m_OctaveMultiplier, 0.0f, 1.0f) || !InRange(noise.m_OctaveScale, 1.0f, 4.0f) || noise.m_Quality < 0 ||
        noise.m_Quality > 2 || !InRange(noise.m_Strength.GetScalar(), -100000.0f, 100000.0f))
        std::abort();
    // Axes read under x's state hold the curves it reads.
    const MinMaxCurve* const axisSets[2][3] = {{&modules.force.m_X, &modules.force.m_Y, &modules.force.m_Z}, {&clamp.m_X, &clamp.m_Y, &clamp.m_Z}};
    for (const auto& axes : axisSets)
    {
        const uint16_t state = axes[0]->GetState();
        if ((state == kMinMaxCurveCurve || state == kMinMaxCurveTwoCurves) && (!axes[1]->HasMaxCurve() || !axes[2]->HasMaxCurve()))
            std::abort();
    }
    const ShapeModule& shape = system.GetModules().shape;
    // Legacy shell types may stay in newer data: emission skips them.
    if (shape.type < 0 || shape.type > kShapeSpriteRenderer || !InRange(shape.angle, 0.0f, 90.0f) || !(shape.length >= 0.0f) || !InRange(shape.radiusThickness, 0.0f, 1.0f) ||
        !(shape.radius.value >= 0.0001f) || !InRange(shape.arc.value, 0.0f, 360.0f) || shape.arc.mode < 0 || shape.arc.mode > 3 ||
        !InRange(shape.arc.spread, 0.0f, 1.0f) || !InRange(shape.randomDirectionAmount, 0.0f, 1.0f) || shape.m_TextureUVChannel < 0 ||
        shape.m_TextureUVChannel > 7)
        std::abort();
    for (const SubEmitterData& entry : system.GetModules().sub.subEmitters)
        if (entry.type < 0 || entry.type > 4 || !InRange(entry.emitProbability, 0.0f, 1.0f))
            std::abort();
    const CollisionModule& collision = modules.collision;
    const float huge = std::numeric_limits<float>::infinity();
    if (collision.type < 0 || collision.type > 1 || collision.collisionMode < 0 || collision.collisionMode > 1 || collision.quality < 0 ||
        collision.quality > 2 || collision.maxCollisionShapes < 0 || !InRange(collision.colliderForce, 0.0f, huge) ||
        !InRange(collision.minKillSpeed, 0.0f, huge) || !InRange(collision.maxKillSpeed, 0.0f, huge) ||
        !InRange(collision.radiusScale, 0.0001f, huge) || !InRange(collision.voxelSize, 0.0001f, huge) ||
        !InRange(collision.m_Dampen.GetScalar(), 0.0f, 1.0f) || !InRange(collision.m_Bounce.GetScalar(), 0.0f, 2.0f) ||
        !InRange(collision.m_Bounce.GetMinScalar(), 0.0f, 2.0f) || !InRange(collision.m_EnergyLossOnCollision.GetScalar(), 0.0f, 1.0f))
        std::abort();
    const TriggerModule& trigger = modules.trigger;
    for (const int32_t action : {trigger.inside, trigger.outside, trigger.enter, trigger.exit})
        if (action < 0 || action > 2)
            std::abort();
    if (!InRange(trigger.radiusScale, 0.0001f, huge))
        std::abort();
    const CustomDataModule& custom = modules.customData;
    for (int stream = 0; stream < 2; ++stream)
        if (custom.modes[stream] < 0 || custom.modes[stream] > 2 || custom.m_VectorComponentCount[stream] < 1 ||
            custom.m_VectorComponentCount[stream] > 4)
            std::abort();
    const TrailModule& trail = modules.trails;
    if ((trail.mode != 0 && trail.mode != 1) || !InRange(trail.ratio, 0.0f, 1.0f) || !InRange(trail.lifetime.GetScalar(), 0.0f, 1.0f) ||
        !InRange(trail.lifetime.GetMinScalar(), 0.0f, 1.0f) || !InRange(trail.m_MinVertexDistance, 0.0f, huge) || trail.textureMode < 0 ||
        trail.textureMode > 3 || trail.ribbonCount < 1 || !InRange(trail.shadowBias, 0.0f, huge) ||
        !InRange(trail.widthOverTrail.GetScalar(), 0.0f, huge) || !InRange(trail.widthOverTrail.GetMinScalar(), 0.0f, huge))
        std::abort();
    const UVModule& uv = modules.uv;
    if ((uv.mode != 0 && uv.mode != 1) || uv.timeMode < 0 || uv.timeMode > 2 || !InRange(uv.fps, 0.0001f, 100000.0f) ||
        !InRange(uv.cycles, 0.0001f, 100000.0f) || uv.tilesX < 1 || uv.tilesY < 1 || (uv.animationType != 0 && uv.animationType != 1) ||
        uv.rowMode < 0 || uv.rowMode > 2 || !InRange(uv.speedRange.x, 0.0f, huge) || !InRange(uv.speedRange.y, 0.0f, huge))
        std::abort();
    for (const MinMaxCurve* sheet : {&uv.frameOverTime, &uv.startFrame})
        if (!InRange(sheet->GetScalar(), 0.0f, 0.9999f) || !InRange(sheet->GetMinScalar(), 0.0f, 0.9999f))
            std::abort();
    const ColorBySpeedModule& colorBySpeed = modules.colorBySpeed;
    if (!InRange(colorBySpeed.range.x, 0.0f, huge) || !InRange(colorBySpeed.range.y, 0.0f, huge))
        std::abort();
    const LightsModule& lights = modules.lights;
    if (!InRange(lights.ratio, 0.0f, 1.0f) || lights.maxLights < 0)
        std::abort();
    for (const MinMaxCurve* curve : {&lights.rangeCurve, &lights.intensityCurve})
        if (!(curve->GetScalar() >= 0.0f) || !(curve->GetMinScalar() >= 0.0f))
            std::abort();
}

// The custom data streams of the particles read, their trails over steps of
// moves from none to huge (after discarding any recorded), and the sheet
// positions and sprite frames the renderer would ask for.
void RunRenderModules(ParticleSystem& system, int32_t meshCount)
{
    ParticleSystemModules& modules = system.GetModules();
    ParticleSystemParticles& particles = system.GetParticles();
    const size_t count = size_t(particles.count);
    for (int stream = 0; stream < 2; ++stream)
        if (modules.customData.modes[stream] != 0)
            particles.SetUsesCustomData(stream);
    modules.customData.Update(particles, 0, count);
    particles.SetUsesTrails(true);
    TrailModule& trail = modules.trails;
    const float moves[] = {0.0f, 1e-7f, 0.5f, 1e30f, std::numeric_limits<float>::infinity()};
    for (int step = 0; step < 48; ++step)
    {
        for (size_t i = 0; i < count; ++i)
            particles.position[step % 3][i] += moves[step % 5];
        trail.Update(system.GetReadOnlyState(), system.GetState(), particles, 0, count, step % 7 == 0 ? 0.0f : 0.25f);
    }
    const ParticleTrails& rings = particles.trails;
    if (rings.GetPointsPerParticle() > TrailModule::kMaxPointsPerParticle)
        std::abort();
    for (size_t i = 0; i < count && i < rings.GetCapacity(); ++i)
        if (const_cast<ParticleTrails&>(rings).Counts()[i] > rings.GetPointsPerParticle())
            std::abort();
    UVModule& uv = modules.uv;
    uv.CheckConsistency();
    if (uv.rowIndex < 0 || uv.rowIndex > uv.tilesY - 1)
        std::abort();
    float positions[12];
    uv.Update(particles, positions, meshCount);
    for (size_t i = 0; i < count; ++i)
        if (!InRange(positions[i], 0.0f, 1.0f))
            std::abort();
    ParticleRendererDrawData draw;
    uv.BuildSpriteFrames(draw);
    if (uv.GetEnabled() && uv.mode == 1 && uv.sprites.empty())
        std::abort();
}

// The velocity module's passes over the particles read, their colours as
// drawn and their turn in closed form, the gathering of the sub-emitters
// read and a step of the collision and trigger modules.
void RunModules(ParticleSystem& system)
{
    const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticles& particles = system.GetParticles();
    VelocityModule& velocity = system.GetModules().velocity;
    const float dt[4] = {0.02f, 0.02f, 0.0f, 0.5f};
    velocity.Update(settings, state, particles, 0, size_t(particles.count), dt);
    velocity.UpdateAnalytic(settings, state, particles);
    Vector3f lo, hi;
    velocity.GetDisplacementBounds(lo, hi, state.worldToLocal, 5.0f);
    ColorRGBA colors[4];
    system.ComputeRenderColors(colors, true);
    ParticleSystemModules& modules = system.GetModules();
    // One particle's tint by speed, and the light choice and update with the
    // settings read (no template is resolved: the records stay empty).
    if (particles.count > 0)
    {
        ParticleScriptRecord record;
        ReadParticleRecords(particles, &record, 1, 0);
        uint32_t color = record.color;
        modules.colorBySpeed.EvaluateSingleParticle(record, color);
    }
    modules.lights.SelectParticles(particles, 0, size_t(particles.count));
    modules.lights.Update(settings, state, modules, particles, 0, size_t(particles.count), false);
    if (modules.lights.GetActiveLights().size != 0)
        std::abort();
    if (modules.rotation.GetEnabled())
        modules.rotation.IntegrateRotation(particles, modules.initial.randomizeRotationDirection);
    ParticleSystemUpdateData data(system, system.GetReadOnlyState(), state, 0, 0.02f);
    system.GetModules().sub.GatherSubEmitters(data);
    int32_t counted = 0;
    for (int32_t count : data.triggerEntryCounts)
        counted += count;
    if (size_t(counted) != data.subEmitters.size())
        std::abort();
    // A step of the collision and trigger modules under the settings read
    // (with whatever their references and the physics present resolve to).
    CollisionModule& collision = modules.collision;
    TriggerModule& trigger = modules.trigger;
    collision.PrepareWorldQuery(system, data);
    trigger.PrepareColliders(data);
    if (data.collisionPlaneCount > uint64_t(CollisionModule::kMaximumPlanes) ||
        data.triggerColliders.count3D + data.triggerColliders.count2D > ParticleTriggerColliders::kMaximum)
        std::abort();
    ParticleStepContext context{system.GetReadOnlyState(), state, modules, particles};
    context.update = &data;
    const float steps[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    collision.Update(context, 0, size_t(particles.count), steps);
    trigger.Update(context, 0, size_t(particles.count), steps);
}
// A step of the modules that act on velocities and of the noise set-up,
// the closed form and the displacement box, whatever the settings read.
void RunVelocityModules(ParticleSystem& system)
{
    ParticleSystemModules& modules = system.GetModules();
    ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    ParticleSystemState& state = system.GetState();
    ParticleSystemParticles& particles = system.GetParticles();
    const size_t count = size_t(particles.count);
    const int32_t storedSpace = settings.moveWithTransform;
    for (const int32_t space : {kParticleSimulationLocal, kParticleSimulationWorld})
    {
        settings.moveWithTransform = space;
        state.emitterVelocity = Vector3f(1.0f, -2.0f, 3.0f);
        modules.inheritVelocity.Update(settings, state, particles, 0, count);
        modules.force.Update(settings, state, particles, 0, count, 0.02f);
        modules.clampVelocity.Update(settings, state, particles, 0, count, 0.02f);
        modules.noise.Update(settings, particles, 0, count, 0.02f, true, state.t);
        modules.noise.UpdateSize(particles, false, 0, count);
        ParticleSystemUpdateData data(system, settings, state, 0, 0.02f);
        modules.externalForces.GatherForces(data);
        const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        modules.externalForces.Update(data, settings, state, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), particles, 0, count, dt);
        modules.force.UpdateProcedural(settings, state, particles);
    }
    settings.moveWithTransform = storedSpace;
    MinMaxAABB box;
    modules.force.CalculateProceduralBounds(box, state.worldToLocal, modules.initial.startLifetime.FindMaxValue());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const int treeIndex = (data[0] >> 2) & 3;
    const TypeTree& tree = *gParticleSystemTrees[treeIndex];
    auto setVersion = [&tree](uint64_t node, int16_t version) { tree.GetData()->m_Nodes[node].m_Version = version; };
    const int shapeVersion = (data[0] >> 4) & 7;
    if (gShapeNodes[treeIndex] != 0)
        setVersion(gShapeNodes[treeIndex], int16_t(shapeVersion == 0 ? 6 : std::min(shapeVersion + 1, 6)));
    int16_t rootVersion = gRootVersions[treeIndex];
    int16_t initialVersion = gInitialVersions[treeIndex];
    int16_t emissionVersion = gEmissionVersions[treeIndex];
    size_t header = 1;
    setVersion(gSubModuleNodes[treeIndex], gSubModuleVersions[treeIndex]);
    setVersion(gCollisionNodes[treeIndex], gCollisionVersions[treeIndex]);
    if (gUVNodes[treeIndex] != 0)
        setVersion(gUVNodes[treeIndex], gUVVersions[treeIndex]);
    const int32_t meshCount = (size & 1) != 0 ? 3 : 0;
    if (gSubRecordNodes[treeIndex] != 0)
        setVersion(gSubRecordNodes[treeIndex], 3);
    if (gExternalForcesNodes[treeIndex] != 0)
        setVersion(gExternalForcesNodes[treeIndex], 2);
    if ((data[0] & 0x80) != 0 && size >= 2)
    {
        const uint8_t versions = data[1];
        if ((versions & 7) != 0)
            rootVersion = int16_t(std::min(versions & 7, 6));
        if (((versions >> 3) & 3) != 0)
            initialVersion = int16_t(3 - ((versions >> 3) & 3));
        if (((versions >> 5) & 3) != 0)
            emissionVersion = int16_t(4 - ((versions >> 5) & 3));
        header = 2;
        if ((versions & 0x80) != 0 && size >= 3)
        {
            const uint8_t modules = data[2];
            if ((modules & 3) != 0)
                setVersion(gSubModuleNodes[treeIndex], int16_t((modules & 3) == 1 ? 1 : 2));
            if (gSubRecordNodes[treeIndex] != 0)
                setVersion(gSubRecordNodes[treeIndex], int16_t(((modules >> 2) & 3) == 0 ? 3 : (modules >> 2) & 3));
            if (((modules >> 4) & 3) != 0)
                setVersion(gCollisionNodes[treeIndex], int16_t((modules >> 4) & 3));
            if (gExternalForcesNodes[treeIndex] != 0)
                setVersion(gExternalForcesNodes[treeIndex], int16_t((modules & 0x40) ? 1 : 2));
            if ((modules & 0x80) != 0 && gUVNodes[treeIndex] != 0)
                setVersion(gUVNodes[treeIndex], 1);
            header = 3;
        }
    }
    setVersion(0, rootVersion);
    setVersion(gInitialNodes[treeIndex], std::max<int16_t>(initialVersion, 1));
    setVersion(gEmissionNodes[treeIndex], std::max<int16_t>(emissionVersion, 1));
    const uint32_t options = (data[0] & 2) ? uint32_t(kSwapEndianness) : 0u;
    ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
    ReadFuzzedObject(*system, tree, (data[0] & 1) != 0, options, data + header, size - header);
    CheckLimits(*system);
    system->CheckConsistency();
    if (!system->GetReadOnlyState().looping && system->GetReadOnlyState().prewarm)
        std::abort();
    // Every slot within the cycle, and a cycle's counts from what was read.
    EmissionModule& emission = system->GetModules().emission;
    const float duration = system->GetReadOnlyState().lengthInSec;
    for (const ParticleSystemEmissionBurst& burst : emission.GetEmissionData().bursts)
        if (!InRange(burst.time, 0.0f, duration) || !(burst.repeatInterval >= 0.01f))
            std::abort();
    ParticleEmissionState counting;
    SeedParticleRandom(counting.random, 1u);
    uint64_t continuous = 0;
    emission.CountOverTime(counting, continuous, 0.0f, duration, duration);
    emission.CountOverTime(counting, continuous, duration * 0.75f, duration * 0.25f, duration);
    emission.CountPulsesAtOnce(counting, 0.5f);
    if (!(counting.timing.fractionOffset >= 0.0f && counting.timing.fractionOffset < 1.0f))
        std::abort();
    // The start values of a few particles from whatever curves were read,
    // their spin and sizes from the modules, their colours as drawn and
    // their turn in closed form.
    system->Emit(4);
    if (system->GetParticleCount() > 4)
        std::abort();
    RunModules(*system);
    RunVelocityModules(*system);
    RunRenderModules(*system, meshCount);
    WriteFuzzedObjectBack(*system);
    DestroySingleObject(system);
    return 0;
}
