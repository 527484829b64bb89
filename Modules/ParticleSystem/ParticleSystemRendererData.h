#pragma once
// The settings of a particle renderer that every geometry job gets a copy
// of, with the enumerations of its render modes, sort modes and alignments.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/Math/Vector3.h"

class Mesh;

enum ParticleSystemRenderMode : uint16_t
{
    kParticleRenderModeBillboard = 0,
    kParticleRenderModeStretch = 1,
    kParticleRenderModeHorizontalBillboard = 2,
    kParticleRenderModeVerticalBillboard = 3,
    kParticleRenderModeMesh = 4,
    kParticleRenderModeNone = 5,
};

enum ParticleSystemSortMode : uint16_t
{
    kParticleSortModeNone = 0,
    kParticleSortModeDistance = 1,
    kParticleSortModeOldestInFront = 2,
    kParticleSortModeYoungestInFront = 3,
};

enum ParticleSystemRenderSpace : int32_t
{
    kParticleRenderSpaceView = 0,
    kParticleRenderSpaceWorld = 1,
    kParticleRenderSpaceLocal = 2,
    kParticleRenderSpaceFacing = 3,
    kParticleRenderSpaceVelocity = 4,
};

// The settings every geometry job gets a copy of, with the layout the
// stream list gives (rebuilt while m_LayoutHash is 0) and the usable meshes.
struct ParticleSystemRendererData
{
    uint16_t m_RenderMode = kParticleRenderModeBillboard;
    uint16_t m_SortMode = kParticleSortModeNone;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    float m_ShadowBias = 0.0f;
    int32_t m_RenderAlignment = kParticleRenderSpaceView;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    // Per axis, the share of particles drawn mirrored.
    Vector3f m_Flip = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_UseCustomVertexStreams = false;
    bool m_EnableGPUInstancing = true;
    bool m_ApplyActiveColorSpace = true;
    bool m_AllowRoll = true;
    // Set by the layout: the list holds a noise-total or a noise-step stream.
    uint8_t m_UsesNoiseTotal = 0;
    uint8_t m_UsesNoiseStep = 0;
    uint32_t m_LayoutHash = 0;
    // 0 or -1 for each frame by the geometry set-up.
    int32_t m_TrailWord = 0;
    // The user's list and the active one; each ended by kParticleVertexStreamCount.
    uint8_t m_VertexStreams[kParticleStreamListBytes] = {kParticleVertexStreamPosition, kParticleVertexStreamNormal,
                                                         kParticleVertexStreamColor, kParticleVertexStreamUV, kParticleVertexStreamCount};
    uint8_t m_ActiveVertexStreams[kParticleStreamListBytes] = {};
    uint16_t m_VertexStride = 0;
    uint16_t m_BlockSize = 0;
    uint16_t m_UVStreamCount = 0;
    uint16_t m_ChannelFormats[14] = {};
    uint32_t m_ChannelMask = 0;
    Vector3f m_MeshBoundsMin;
    Vector3f m_MeshBoundsMax;
    // The usable meshes, packed at the front (UpdateCachedMesh).
    Mesh* m_CachedMeshes[4] = {};

    ParticleSystemRendererData();
};
