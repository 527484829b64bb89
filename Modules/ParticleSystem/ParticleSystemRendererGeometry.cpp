#include "Modules/ParticleSystem/ParticleSystemRendererGeometry.h"
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererData.h"

ParticleQuadVertexPlaces GetParticleQuadVertexPlaces(const ParticleSystemRendererData& settings)
{
    ParticleQuadVertexPlaces places;
    const uint32_t mask = settings.m_ChannelMask;
    int32_t at = 0;
    if (mask & (1u << kParticleVertexStreamPosition))
    {
        places.position = at;
        at += 12;
    }
    if (mask & (1u << kParticleVertexStreamNormal))
    {
        places.normal = at;
        at += 12;
    }
    if (mask & (1u << kParticleVertexStreamTangent))
        at += 16;
    if (mask & (1u << kParticleVertexStreamColor))
    {
        places.color = at;
        at += 4;
    }
    // The block of per-particle streams follows in list order: the first UV
    // is found when it leads the block.
    for (int i = 0; i < kParticleVertexStreamCount && settings.m_ActiveVertexStreams[i] != kParticleVertexStreamCount; ++i)
    {
        const uint8_t stream = settings.m_ActiveVertexStreams[i];
        if (stream <= kParticleVertexStreamColor)
            continue;
        if (stream == kParticleVertexStreamUV && at + 8 <= settings.m_VertexStride)
            places.uv = at;
        break;
    }
    return places;
}

bool ParticleSizesWrittenByModules(const ParticleSystemParticles& p, const ParticleSystemModules& modules)
{
    // The noise scales the sizes only with a size amount and the noise of the step to scale by.
    const bool noiseSizes = modules.noise.GetEnabled() && modules.noise.m_SizeAmount.GetScalar() != 0.0f && p.usesCurrentNoise;
    return p.usesSize && (modules.size.GetEnabled() || modules.sizeBySpeed.GetEnabled() || noiseSizes);
}

void WriteInterimViewFacingQuads(void* output, const ParticleGeometryView& view, const ParticleSystemRendererData& settings,
                                 const ParticleSystemModules& modules, const ParticleSystemParticles& p, const ParticleGeometryScratch& scratch)
{
    static constexpr float kCornerX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    static constexpr float kCornerY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const uint32_t stride = settings.m_VertexStride;
    if (!output || stride == 0 || p.count <= 0)
        return;
    const ParticleQuadVertexPlaces places = GetParticleQuadVertexPlaces(settings);
    const Vector3f right = view.m_ViewToWorld.GetAxisX();
    const Vector3f up = view.m_ViewToWorld.GetAxisY();
    const Vector3f back = view.m_ViewToWorld.GetAxisZ();
    const float backLength = Magnitude(back);
    const Vector3f normal = backLength > 0.0f ? back / backLength : Vector3f(0.0f, 0.0f, 1.0f);
    // The size channel keeps what a size module last wrote, stale once it is disabled.
    const ParticleSystemParticles::Channel* sizes = ParticleSizesWrittenByModules(p, modules) ? p.size : p.startSize;
    const bool separateY = p.uses3DSize && !sizes[1].empty();
    uint8_t* out = static_cast<uint8_t*>(output);
    const size_t count = static_cast<size_t>(p.count);
    std::memset(out, 0, count * 4 * stride);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f centre = view.m_SimulationToWorld.MultiplyPoint3(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
        const float halfX = 0.5f * sizes[0][i];
        const float halfY = 0.5f * (separateY ? sizes[1][i] : sizes[0][i]);
        const float angle = p.rotation[2].empty() ? 0.0f : p.rotation[2][i];
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        for (int corner = 0; corner < 4; ++corner)
        {
            const float cx = kCornerX[corner] * halfX;
            const float cy = kCornerY[corner] * halfY;
            const Vector3f position = centre + right * (cx * c - cy * s) + up * (cx * s + cy * c);
            uint8_t* vertex = out + (i * 4 + static_cast<size_t>(corner)) * stride;
            if (places.position >= 0)
                std::memcpy(vertex + places.position, &position, sizeof(Vector3f));
            if (places.normal >= 0)
                std::memcpy(vertex + places.normal, &normal, sizeof(Vector3f));
            if (places.color >= 0)
                std::memcpy(vertex + places.color, &scratch.m_Colors[i], sizeof(ColorRGBA));
            if (places.uv >= 0)
            {
                const float uv[2] = {0.5f + 0.5f * kCornerX[corner], 0.5f + 0.5f * kCornerY[corner]};
                std::memcpy(vertex + places.uv, uv, sizeof(uv));
            }
        }
    }
}
