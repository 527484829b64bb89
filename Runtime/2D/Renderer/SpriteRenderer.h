#pragma once
// A renderer drawing one sprite (class 212): tinted by its colour (written
// as the vertex colour), optionally mirrored, in one of three draw modes:
// simple (the sprite's own mesh), sliced and tiled (geometry generated from
// the sprite's 9-slice borders, stretched to m_Size, kept in a render data
// record of its own). It takes part in sprite masking through a stencil
// test and can sort by its pivot. As a user of its sprite it hears when the
// sprite goes or changes. Nodes and drawing: Runtime/2D/Renderer.
#include "Runtime/2D/Common/SpriteUser.h"
#include "Runtime/2D/SpriteTiling/SpriteTiling.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

struct CachedStencilState;
class GfxDevice;
class ShaderPropertySheet;
class Sprite;
class SpriteRenderData;

enum SpriteDrawMode : int32_t
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};

enum SpriteMaskInteraction : int32_t
{
    kSpriteMaskInteractionNone = 0,
    kSpriteMaskInteractionVisibleInside = 1,
    kSpriteMaskInteractionVisibleOutside = 2,
};

// The record "OnSpriteTilingPropertyChange" carries.
struct SpriteTilingProperty
{
    Vector4f border;
    Vector2f pivot;
    Vector2f spriteSize;
    Vector2f size;
    int32_t drawMode;
    bool adaptive;
    float adaptiveThreshold;
};

class SpriteRenderer : public Renderer, public SpriteUser
{
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AfterReset() override;

    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;

    // SpriteUser.
    void ForgetSprite() override { m_CachedSprite = nullptr; }
    void RefreshSprite() override;
    // Re-reads m_Sprite; on a change moves to the new sprite's users and,
    // when asked, the local bounds follow.
    void ResolveSprite(bool updateBounds);

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    // The resolved sprite (null without one).
    Sprite* GetSprite() const;
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    // Nothing for the current id. A first sprite sets m_Size to its size in units.
    void SetSprite(int32_t spriteInstanceID);
    void SetSprite(const Sprite* sprite);
    int32_t GetSpriteInstanceID() const { return m_Sprite.GetInstanceID(); }

    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip) { m_FlipX = flip; }
    void SetFlipY(bool flip) { m_FlipY = flip; }
    int32_t GetDrawMode() const { return m_DrawMode; }
    // Keeps the on-screen size across the change and regenerates the geometry.
    void SetDrawMode(int32_t mode);
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size) { m_Size = size; }
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t interaction) { m_MaskInteraction = interaction; }
    int32_t GetSpriteSortPoint() const { return m_SpriteSortPoint; }
    void SetSpriteSortPoint(int32_t point) { m_SpriteSortPoint = point; }
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned; }

    // Local bounds for a draw mode (a zero box without a sprite).
    AABB GetSpriteBounds(int32_t drawMode) const;
    // The sprite's textures and the mask flag in the renderer-wide sheet;
    // the sprite's secondary textures in a sheet of their own.
    void UpdateMaterialProperties(bool skipTextures);
    // Null until the sprite has had secondary textures.
    ShaderPropertySheet* GetSecondaryTextures() const { return m_SecondaryTextures; }
    void RefreshGeneratedGeometry();
    void SendTilingPropertyChange();
    // The tiling-property record as it would be sent now.
    SpriteTilingProperty MakeTilingProperty() const;

    // Geometry readiness for node preparation (Runtime/2D/Renderer). On a
    // worker a pending tiling job is started; the main thread waits for it
    // and uploads the geometry.
    bool PrepareGeometry(bool threaded);
    // The generated data when it holds geometry with indices, else the sprite's.
    const SpriteRenderData* GetRenderDataForDrawing();
    SpriteRenderData& GetGeneratedRenderData() { return *m_GeneratedRenderData; }
    bool IsTilingPending() const { return m_TilingPending; }
    // The renderer's part of a node prepared in a batch of sprite renderers.
    void FillRenderNodeForBatch(RenderNode& node, const RenderNodeAddContext& context, bool onWorkerThread, bool withLighting)
    {
        FillRendererNode(node, context, onWorkerThread, withLighting);
    }

    DECLARE_OBJECT_TRANSFER();

private:
    void KeepSizeAcrossDrawModeChange();
    void SyncTilingJob();
    void ResetGeneratedRenderData();
    void SetSizeFromSprite(const Sprite& sprite);
    void DropPendingTiling();
    // Starts a pending tiling job, waits for it and uploads its geometry.
    void FinishTiling();
    void UpdateSecondaryTextures(const Sprite& sprite);

    Sprite* m_CachedSprite = nullptr;
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_FlipX = false;
    bool m_FlipY = false;
    int32_t m_MaskInteraction = kSpriteMaskInteractionNone;
    int32_t m_SpriteSortPoint = 0;
    // One reference owned by the renderer; draw records take their own.
    ShaderPropertySheet* m_SecondaryTextures = nullptr;
    JobFence m_TilingFence;
    SpriteRenderData* m_GeneratedRenderData = nullptr;
    Vector2f m_Size{1.0f, 1.0f};
    int32_t m_DrawMode = kSpriteDrawModeSimple;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
    int32_t m_PreviousDrawMode = kSpriteDrawModeSimple;
    bool m_WasSpriteAssigned = false;
    bool m_TilingPending = false;
    // The laid-out cells waiting for their job while tiling is pending.
    SpriteTilingRecord m_TilingRecord;
};

// Every sprite renderer's generated render data, each once.
size_t GetGeneratedSpriteRenderDataCount();

// The three mask stencil states of the current device: 0 off, 1 visible
// inside a mask (LessEqual), 2 visible outside (Greater); reference 1.
const CachedStencilState* GetSpriteMaskStencilState(int32_t interaction);
// Made on graphics start and after a device reset.
void CreateSpriteMaskStencilStates(GfxDevice& device);
