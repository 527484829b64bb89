#include "Modules/ParticleSystem/ParticleSystemRendererGeometry.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleColorLinear.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/RendererCallbackContext.h"

namespace
{
struct ParticleQuadVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(ParticleQuadVertex) == kLineVertexStride);

struct ParticleQuadJobData
{
    ParticleSystemParticles* particles;
    Matrix4x4f simulationToWorld;
    Vector3f right;
    Vector3f up;
    int32_t count;
    bool currentSize;
};

ParticleSystem* ParticleSystemOfRenderer(const ParticleSystemRenderer& renderer)
{
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject ? static_cast<ParticleSystem*>(gameObject->QueryComponentByType(ParticleSystem::GetClassType())) : nullptr;
}
} // namespace

uint64_t ParticleQuadVertexCount(int32_t particleCount)
{
    return particleCount > 0 ? 6u * static_cast<uint64_t>(particleCount) - 2u : 0u;
}

bool ParticleSizesWrittenByModules(const ParticleSystemParticles& p, const ParticleSystemModules& modules)
{
    return p.usesSize && (modules.size.GetEnabled() || modules.sizeBySpeed.GetEnabled());
}

void ComputeParticleRenderColors(const ParticleSystemParticles& p, const ParticleSystemModules& modules, uint32_t* out, bool linear)
{
    if (p.count <= 0)
        return;
    const size_t count = static_cast<size_t>(p.count);
    std::memcpy(out, p.color.data(), sizeof(uint32_t) * count);
    if (modules.color.GetEnabled())
        modules.color.ApplyToColors(p, out);
    if (linear)
        ConvertParticleColorsToLinear(out, count);
}

void BuildParticleQuads(void* output, const ParticleSystemParticles& p, int32_t count, const uint32_t* colors, bool currentSize,
                        const Matrix4x4f& simulationToWorld, const Vector3f& right, const Vector3f& up)
{
    const float* sizes = currentSize ? p.size[0].data() : p.startSize[0].data();
    static constexpr float kCornerX[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    static constexpr float kCornerY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    ParticleQuadVertex* out = static_cast<ParticleQuadVertex*>(output);
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3f centre = simulationToWorld.MultiplyPoint3(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
        const float half = 0.5f * sizes[i];
        const float angle = p.rotation[2][i];
        const float c = std::cos(angle) * half;
        const float s = std::sin(angle) * half;
        ParticleQuadVertex quad[4];
        for (int corner = 0; corner < 4; ++corner)
        {
            const float x = kCornerX[corner] * c - kCornerY[corner] * s;
            const float y = kCornerX[corner] * s + kCornerY[corner] * c;
            const Vector3f position = centre + right * x + up * y;
            quad[corner] = ParticleQuadVertex{{position.x, position.y, position.z}, colors[i],
                                              {0.5f + 0.5f * kCornerX[corner], 0.5f + 0.5f * kCornerY[corner]}};
        }
        // Repeated vertices join the quads with triangles of no area.
        if (i > 0)
            *out++ = quad[0];
        std::memcpy(out, quad, sizeof(quad));
        out += 4;
        if (i + 1 < count)
            *out++ = quad[3];
    }
}

Matrix4x4f ParticleSimulationToWorld(const ParticleSystemState& state, bool worldSpace)
{
    return worldSpace ? Matrix4x4f::identity : state.localToWorld;
}

// What the geometry road asks of particle renderers.
struct ParticleQuadRoad
{
    static bool Measure(BaseRenderer& base, LineDrawRecord*& record, uint64_t& vertexCount)
    {
        ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(base);
        renderer.m_DrawRecord.vertexCount = 0;
        ParticleSystem* system = ParticleSystemOfRenderer(renderer);
        if (!system)
            return false;
        // The job reads the buffers the system's update writes: that update ends first.
        if (system->IsUpdatePending())
            GetParticleSystemManager().SyncJobs(*system, false);
        vertexCount = ParticleQuadVertexCount(system->GetParticleCount());
        if (vertexCount == 0)
            return false;
        renderer.m_DrawRecord.lighting = 0;
        record = &renderer.m_DrawRecord;
        return true;
    }

    static void SetupJob(BaseRenderer& base, const Matrix4x4f&, const Matrix4x4f& inverseView, const RendererCallbackContext&, void* memory)
    {
        ParticleSystem& system = *ParticleSystemOfRenderer(static_cast<ParticleSystemRenderer&>(base));
        ParticleQuadJobData& job = *static_cast<ParticleQuadJobData*>(memory);
        job.particles = &system.GetParticles();
        job.particles->AddRef();
        job.count = system.GetParticleCount();
        job.simulationToWorld =
            ParticleSimulationToWorld(system.GetState(), system.GetReadOnlyState().moveWithTransform == kParticleSimulationWorld);
        job.right = inverseView.GetAxisX();
        job.up = inverseView.GetAxisY();
        job.currentSize = ParticleSizesWrittenByModules(*job.particles, system.GetModules());
    }

    static void RunJob(void* memory, void* output)
    {
        ParticleQuadJobData& job = *static_cast<ParticleQuadJobData*>(memory);
        if (output && job.count > 0)
        {
            // The job's own colours: the buffers' stay as they are.
            dynamic_array<uint32_t> colors(kMemTempJobAlloc);
            colors.resize_uninitialized(static_cast<size_t>(std::max(job.count, job.particles->count)));
            ComputeParticleRenderColors(*job.particles, *job.particles->moduleBlock, colors.data(), false);
            BuildParticleQuads(output, *job.particles, job.count, colors.data(), job.currentSize, job.simulationToWorld, job.right, job.up);
        }
        ReleaseParticleBuffers(job.particles);
    }
};

namespace
{
const LineGeometryRoad kParticleQuadRoad = {sizeof(ParticleQuadJobData), &ParticleQuadRoad::Measure, &ParticleQuadRoad::SetupJob,
                                            &ParticleQuadRoad::RunJob};
} // namespace

void PrepareParticleGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context)
{
    PrepareLineGeometryJobs(renderers, count, context, kParticleQuadRoad);
    ParticleSystemManager* manager = GetParticleSystemManagerPtr();
    if (!manager)
        return;
    // Every renderer of the view shares the batch's fence: a later write to
    // the buffers (a script's emission, the next update) waits for it.
    for (int32_t i = 0; i < count; ++i)
    {
        const LineDrawRecord& record = static_cast<ParticleSystemRenderer*>(renderers[i])->GetDrawRecord();
        if (record.vertexCount != 0 && record.geometryFence >= 0)
        {
            manager->HoldGeometryJobFence(static_cast<GeometryJobFence>(record.geometryFence));
            break;
        }
    }
}
