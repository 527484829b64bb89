// The view data of a particle geometry job: what the main thread derives
// from the view, the system and its modules when it makes the record, and
// what the job completes on its worker before the writer runs.
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Graphics/LineTransformUpdate.h"
#include "Runtime/Graphics/RendererCallbackContext.h"
#include "Runtime/Math/MathConstants.h"

namespace
{
// The matrix with the fourth component of every column 0.
Matrix4x4f WithoutProjectiveRow(const Matrix4x4f& m)
{
    // The corner element (3,3) becomes 0 as well, so even an identity comes back changed. The
    // result suits code that treats it as a 3x4 matrix; as the right factor of a full 4x4 product
    // it would lose the left matrix's translation.
    Matrix4x4f result = m;
    for (int column = 0; column < 4; ++column)
        result.Get(3, column) = 0.0f;
    return result;
}

// The cutoff is on the squared length, so vectors up to about 1e-15 long give zero. That covers
// the cross product of two parallel axes, which would otherwise turn into NaN.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float squared = SqrMagnitude(v);
    return squared > 1e-30f ? v / std::sqrt(squared) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Clears the bit as well as setting it, so a flag word that already holds values ends up right
// without being reset first.
void SetFlag(uint32_t& flags, uint32_t bit, bool on)
{
    flags = on ? flags | bit : flags & ~bit;
}
} // namespace

void ParticleSystemRenderer::CopySettings(const ParticleSystemRendererData& from, ParticleSystemRendererData& to)
{
    to = from;
}

// The view-to-world matrix is derived from the stored m_WorldToView, so that field has to be
// written first.
void ParticleSystemRenderer::ComputeJobMatrices(ParticleGeometryView& view, const Matrix4x4f& worldToView, const Quaternionf& viewRotation,
                                                const Matrix4x4f& simulationToWorld, const Quaternionf& emitterRotation)
{
    view.m_WorldToView = WithoutProjectiveRow(worldToView);
    view.m_ViewRotation = viewRotation;
    view.m_SimulationToWorld = WithoutProjectiveRow(simulationToWorld);
    view.m_EmitterRotation = emitterRotation;
    // The exact inverse of the linear part (scaled to unit mean length, a
    // near-singular one through its decomposition) and the translation back.
    view.m_ViewToWorld = InverseAffineLinePart(view.m_WorldToView);
}

// Not a pure read: besides filling the view and settings it can change the renderer's own flip and
// the system's texture-sheet module.
void ParticleSystemRenderer::FillJobData(ParticleSystemRenderer& renderer, ParticleSystem& system, const RendererCallbackContext& context,
                                         ParticleSystemParticles&, ParticleGeometryView& view, ParticleSystemRendererData& settings,
                                         bool shadowCaster)
{
    ParticleSystemRendererData& own = renderer.m_Data;
    ParticleSystemModules& modules = system.GetModules();
    UVModule& uv = modules.uv;
    if (own.m_RenderMode == kParticleRenderModeMesh)
        system.EnsureAxisOfRotation();
    // The sheet's flip moved to the renderer: taken over once, for good.
    if (uv.flipU != 0.0f || uv.flipV != 0.0f)
    {
        own.m_Flip.x = uv.flipU;
        own.m_Flip.y = uv.flipV;
        // Jobs read the modules through their record's pointer, so the sync comes before the
        // module's flip is cleared. Zeroing both values also keeps this block from running again
        // on the next call.
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->SyncJobs(system, true);
        uv.flipU = 0.0f;
        uv.flipV = 0.0f;
    }
    // Copied after the flip is taken over, so the job sees it. The alignment override below
    // changes the copy alone and leaves the renderer's own setting as it was.
    CopySettings(own, settings);
    const ShapeModule& shape = modules.shape;
    const bool alignToDirection = shape.GetEnabled() && shape.alignToDirection;
    if (alignToDirection)
        settings.m_RenderAlignment = kParticleRenderSpaceLocal;

    const ParticleSystemReadOnlyState& readOnly = system.GetReadOnlyState();
    const ParticleSystemState& state = system.GetState();
    // Particles simulated in world space need no transform; every other mode goes through the
    // system's localToWorld.
    const Matrix4x4f simulationToWorld = readOnly.moveWithTransform == kParticleSimulationWorld ? Matrix4x4f::identity : state.localToWorld;
    Matrix4x4f depth;
    MultiplyMatrices3x4(context.worldToCamera, simulationToWorld, depth);
    // The third row alone: its dot product with (x, y, z, 1) of a simulation-space point is the
    // point's depth, negative in front. It comes from worldToCamera, while the job matrices below
    // use matrices[0].
    view.m_DepthPlane = Vector4f(depth.Get(2, 0), depth.Get(2, 1), depth.Get(2, 2), depth.Get(2, 3));
    ComputeJobMatrices(view, context.matrices[0], context.viewRotation, simulationToWorld, state.emitterRotation);
    view.m_ViewVelocity = context.viewVelocity;
    view.m_EmitterScale = state.emitterScale;

    uint32_t flags = view.m_Flags;
    SetFlag(flags, kGeometryFlagLinearColors, settings.m_ApplyActiveColorSpace && GetActiveColorSpace() == 1);
    view.m_NearPlane = context.nearPlane;
    const bool orthographic = context.orthographic != 0;
    SetFlag(flags, kGeometryFlagOrthographic, orthographic);
    SetFlag(flags, kGeometryFlagNegate3DRotation, alignToDirection);

    // Size limits as shares of the view's width: per unit of depth in a
    // perspective view, fixed in an orthographic one.
    view.m_MinSizePerDepth = view.m_MaxSizePerDepth = view.m_MinSizeBase = view.m_MaxSizeBase = 0.0f;
    // The clamp keeps a zero or negative x scale from dividing by zero or turning the limits'
    // sign.
    const float scale = std::max(view.m_EmitterScale.x, 0.00001f);
    const float minimum = settings.m_MinParticleSize / scale;
    const float maximum = settings.m_MaxParticleSize / scale;
    const float width = context.farPlaneWidth;
    float& low = orthographic ? view.m_MinSizeBase : view.m_MinSizePerDepth;
    float& high = orthographic ? view.m_MaxSizeBase : view.m_MaxSizePerDepth;
    // Depth in front is negative, hence the minus sign. With width 200, far plane 100 and a
    // maximum of 0.5 at scale 1, the factor is -1: at depth -10 the limit is 10, half of the 20
    // units the view spans there.
    low = orthographic ? minimum * width : minimum * -width / context.farPlane;
    high = orthographic ? maximum * width : maximum * -width / context.farPlane;
    if (!std::isfinite(low))
        low = 0.0f;
    // No maximum: a negative limit at every depth. Per depth -1 would be a
    // limit of the particle's own distance, since depths in front are negative.
    if (!std::isfinite(high))
    {
        // In an orthographic view this reference is m_MaxSizeBase itself, so it must be zeroed
        // before the -1 is stored, not after.
        high = 0.0f;
        view.m_MaxSizeBase = -1.0f;
    }

    SetFlag(flags, kGeometryFlagShadowCaster, shadowCaster);
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    system.GetTextureSheetTiles(tilesX, tilesY);
    // Ten bits for the columns and nine for the rows: 4 by 2 tiles pack as 4 | 2 << 10 = 2052. The
    // frame count below uses the masked values, so it agrees with the flags.
    const uint32_t x = static_cast<uint32_t>(tilesX) & kGeometryFlagTilesXMask;
    const uint32_t y = static_cast<uint32_t>(tilesY) & 0x1FFu;
    flags = (flags & ~(kGeometryFlagTilesXMask | kGeometryFlagTilesYMask)) | x | (y << kGeometryFlagTilesYShift);
    view.m_FrameCount = uv.mode == 1 ? uv.GetFrameCount() : static_cast<float>(x * y);
    const uint32_t channels = static_cast<uint32_t>(uv.uvChannelMask) & 0x3Fu;
    flags = (flags & ~kGeometryFlagUVChannelMask) | (channels << kGeometryFlagUVChannelShift);
    // An active sheet that applies to no UV channel counts as no sheet.
    SetFlag(flags, kGeometryFlagTextureSheet, channels != 0 && uv.IsTextureSheetActive());
    const Vector3f& flip = own.m_Flip;
    SetFlag(flags, kGeometryFlagFlip, flip.x != 0.0f || flip.y != 0.0f || flip.z != 0.0f);
    SetFlag(flags, kGeometryFlagFullLocalMatrix, readOnly.moveWithTransform == kParticleSimulationLocal && readOnly.scalingMode == 0);
    view.m_Flags = flags;
}

void ParticleSystemRenderer::PrepareView(const ParticleSystemModules& modules, ParticleGeometryScratch& scratch,
                                         const ParticleSystemParticles& particles, ParticleGeometryView& view,
                                         const ParticleSystemRendererData& settings, const ParticleMeshTable& meshes)
{
    const Matrix4x4f& toView = view.m_WorldToView;
    // Overwrites the velocity in place with its view-space form, so this function may run only
    // once for each filled view.
    view.m_ViewVelocity = toView.MultiplyVector3(view.m_ViewVelocity);
    // The sort entries exist only if the scratch was built as sorted, so that choice must match
    // this sort mode.
    if (settings.m_SortMode != kParticleSortModeNone)
        SortParticles(view, particles, settings.m_SortMode, scratch);
    ParticleSystem::ComputeRenderColors(modules, particles, scratch.m_Colors, (view.m_Flags & kGeometryFlagLinearColors) != 0,
                                        meshes.m_MeshCount);
    modules.uv.Update(particles, scratch.m_Frames, static_cast<int32_t>(meshes.m_MeshCount));

    Vector3f axisA(-1.0f, 0.0f, 0.0f);
    Vector3f axisB(0.0f, 0.0f, 1.0f);
    const uint16_t mode = settings.m_RenderMode;
    if (mode == kParticleRenderModeVerticalBillboard)
    {
        axisB = Vector3f(0.0f, 1.0f, 0.0f);
        // The product with the up axis has y = 0, so this axis stays level; (0, 0, 1) gives (1, 0,
        // 0). It is zero when the two are parallel.
        axisA = NormalizedOrZero(Cross(Vector3f(0.0f, 1.0f, 0.0f), toView.GetAxisZ()));
    }
    view.m_PlaneAxisA = toView.MultiplyVector3(axisA);
    view.m_PlaneAxisB = toView.MultiplyVector3(axisB);
    Vector3f normalBase(0.0f, 0.0f, 1.0f);
    if (mode == kParticleRenderModeHorizontalBillboard)
        normalBase = toView.MultiplyVector3(NormalizedOrZero(Cross(view.m_PlaneAxisB, view.m_PlaneAxisA)));
    else if (mode == kParticleRenderModeVerticalBillboard)
        normalBase = toView.MultiplyVector3(NormalizedOrZero(Cross(view.m_PlaneAxisA, view.m_PlaneAxisB)));
    // Maps 0 to 1 onto 0 to 90 degrees: 1 leaves only the flat base normal, 0 only the bend. At
    // 0.5 both sine and cosine are about 0.707, and a plain billboard's bend becomes 0.5.
    const float theta = settings.m_NormalDirection * 90.0f * kDegreesToRadians;
    view.m_NormalBase = view.m_ViewToWorld.MultiplyVector3(normalBase * std::sin(theta));
    view.m_NormalBend = std::cos(theta) * (mode == kParticleRenderModeBillboard ? 0.70710677f : 1.0f);
}
