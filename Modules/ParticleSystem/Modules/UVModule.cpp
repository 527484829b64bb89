/*
 * Turns the texture-sheet settings into per-particle sheet positions and into the sprite frame
 * table. Update picks a routine by time mode; each packs the settings into a SheetKernelInput,
 * chooses a kernel group and leaves the particle loop to the kernels. BuildSpriteFrames is a
 * separate path: it resolves the sprite list on the main thread and fills sprites, whose size
 * GetFrameCount reports in sprite mode, so it has to run before that count is used.
 */
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include <algorithm>
#include <cassert>
#include "Modules/ParticleSystem/Modules/UVModuleKernels.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Sprite mode wins over animationType, so a leftover single-row setting has no effect on a list of
// sprites.
SheetKernelGroup SheetGroupOf(const UVModule& uv)
{
    if (uv.mode == 1)
        return SheetKernelGroup::Sprite;
    return uv.animationType == 1 ? SheetKernelGroup::SingleRow : SheetKernelGroup::WholeSheet;
}

SheetKernelInput SheetInputOf(const UVModule& uv, int32_t meshCount)
{
    SheetKernelInput in;
    in.multiplier = uv.GetKernelMultiplier();
    in.frameOverTime = &uv.frameOverTime;
    in.startFrame = &uv.startFrame;
    // The pair holds the factor first and the addend second: the speed kernel clamps speedOffset +
    // speed * speedScale to [0, 1].
    const std::pair<float, float> mapping = CalculateInverseLerpOffsetScale(uv.speedRange.x, uv.speedRange.y);
    in.speedScale = mapping.first;
    in.speedOffset = mapping.second;
    in.tilesX = uv.tilesX;
    in.tilesY = uv.tilesY;
    in.rowMode = uv.rowMode;
    in.rowIndex = uv.rowIndex;
    in.meshCount = meshCount;
    return in;
}
} // namespace

UVModule::UVModule(MemLabelId label)
    : ParticleSystemModule(false), frameOverTime(label), startFrame(label), spriteList(label), sprites(label)
{
    spriteList.resize(1);
    Reset();
}

void UVModule::Reset()
{
    SetEnabled(false);
    mode = 0;
    timeMode = kUVTimeLifetime;
    fps = 30.0f;
    // The ramp ends below 1 because the kernel keeps just the fraction: at one cycle an end value
    // of 1 would wrap to 0 and show the first frame again.
    frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    startFrame.Reset(kMinMaxCurveScalar, 0.0f);
    speedRange = Vector2f(0.0f, 1.0f);
    tilesX = 1;
    tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    rowMode = kUVRowRandom;
    flipU = flipV = 0.0f;
    // The list keeps its first entry (one null entry when it had none).
    spriteList.resize(1);
}

void UVModule::CheckConsistency()
{
    // The inner max keeps the upper bound at or above 0, as std::clamp requires. With 4 rows an
    // index of 7 becomes 3.
    rowIndex = std::clamp(rowIndex, 0, std::max(tilesY, 1) - 1);
}

float UVModule::GetKernelMultiplier() const
{
    if (timeMode != kUVTimeFps)
        return cycles;
    // 65536 x 65536 tiles overflow 32 bits.
    const int64_t tiles = static_cast<int64_t>(tilesX) * static_cast<int64_t>(tilesY);
    // Sheets per second, which the fps kernel multiplies by the age: 30 fps on 4 x 4 tiles gives
    // 1.875, so at 0.8 s the product is 1.5, wrapped to 0.5, the start of tile 8.
    return fps / static_cast<float>(tiles);
}

float UVModule::GetFrameCount() const
{
    if (mode == 1)
        return static_cast<float>(sprites.size());
    return static_cast<float>(static_cast<int64_t>(tilesX) * static_cast<int64_t>(tilesY));
}

void UVModule::Update(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const
{
    if (!out)
        return;
    if (timeMode == kUVTimeSpeed)
        UpdateBySpeed(particles, out, meshCount);
    else if (timeMode != kUVTimeLifetime)
        UpdateByFps(particles, out, meshCount);
    else
        UpdateByLifetime(particles, out, meshCount);
}

void UVModule::UpdateByLifetime(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const
{
    const SheetKernelInput in = SheetInputOf(*this, meshCount);
    RunSheetLifetimeKernel(SheetGroupOf(*this), SelectCurveEvaluator(frameOverTime), in, particles, out);
}

void UVModule::UpdateBySpeed(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const
{
    // Just below the whole sheet: the top speed shows the last frame, not the first again.
    SheetKernelInput in = SheetInputOf(*this, meshCount);
    in.multiplier *= 0.999999f;
    RunSheetSpeedKernel(SheetGroupOf(*this), in, particles, out);
}

void UVModule::UpdateByFps(const ParticleSystemParticles& particles, float* out, int32_t meshCount) const
{
    RunSheetFpsKernel(SheetGroupOf(*this), SheetInputOf(*this, meshCount), particles, out);
}

void UVModule::BuildSpriteFrames(ParticleRendererDrawData& renderer)
{
    // Resolving a sprite may load it: main thread only.
    assert(GetMainThreadID() == ThreadId() || IsMainThread());
    // Cleared ahead of the early return, so that a disabled module or grid mode leaves no texture
    // from an earlier call.
    renderer.m_SpriteTexture = 0;
    renderer.m_Reserved = 0;
    if (!GetEnabled() || mode != 1)
        return;
    // Room for the whole list; n counts the usable entries and the table is cut to it below.
    // Skipped entries leave no gap: A, missing, B gives frames A and B.
    sprites.resize_uninitialized(spriteList.size());
    size_t n = 0;
    const SpriteRenderData* firstRenderData = nullptr;
    const Texture2D* firstTexture = nullptr;
    float w0 = 0.0f;
    bool sameTexture = true;
    for (const SheetSpriteData& entry : spriteList)
    {
        const Sprite* sprite = PPtr<Sprite>::FromInstanceID(entry.sprite.GetInstanceID()).Resolve();
        if (!sprite)
            continue;
        const SpriteRenderData& data = sprite->GetRenderData();
        if (!firstRenderData)
            firstRenderData = &data;
        const Texture2D* texture = data.texture.Resolve();
        // A texture without data counts as none: its rectangle cannot be divided by it.
        if (!texture || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        {
            sameTexture = false;
            continue;
        }
        // The multiplier scales the rectangle before the division by the data size: x = 128 at 0.5
        // in a width of 256 gives u = 0.25.
        const float d = data.downscaleMultiplier;
        const float x = data.textureRect.x * d;
        const float y = data.textureRect.y * d;
        const float w = data.textureRect.width * d;
        const float h = data.textureRect.height * d;
        if (!firstTexture)
        {
            w0 = w;
            firstTexture = texture;
        }
        else if (texture != firstTexture)
            sameTexture = false;
        const float W = static_cast<float>(texture->GetDataWidth());
        const float H = static_cast<float>(texture->GetDataHeight());
        const Vector2f& pivot = sprite->GetPivot();
        // Both factors divide by the first usable width, which keeps the sprite's aspect: after a
        // first width of 64, a 32 x 48 sprite gets 0.5 and 0.75. A pivot of 0.5 gives offset 0.
        sprites[n++] = ParticleSpriteFrame{x / W, y / H, (x + w) / W, (y + h) / H, 0.5f - pivot.x, 0.5f - pivot.y, w / w0, h / w0};
    }
    if (n > 0)
    {
        sprites.resize_uninitialized(n);
        // Sprites of several textures cannot share one draw: all show the first.
        if (n > 1 && !sameTexture)
            std::fill(sprites.begin() + 1, sprites.end(), sprites[0]);
    }
    else
    {
        // With no usable sprite the table still holds one frame, an empty rectangle at normal
        // size, so the frame count is 1 and not 0.
        sprites.resize_uninitialized(1);
        sprites[0] = ParticleSpriteFrame{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    }
    if (firstRenderData)
    {
        const Texture2D* texture = firstRenderData->texture.Resolve();
        renderer.m_SpriteTexture = texture ? texture->GetTextureID() : 0;
    }
}
