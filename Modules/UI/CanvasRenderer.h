/*
 * Links a game object's visuals to the element list of the canvas that owns it. The canvas binds
 * the renderer through BindElement, once for the main pass and once more when there is a pop
 * instruction, and each binding has its own handle, which carries the absolute depth the canvas
 * assigns. Materials, textures and the canvas are stored as integer ids, while mesh data is held
 * by pointer.
 */
#pragma once
// The drawable state of one UI element: mesh, materials (and those of its pop pass), textures,
// colour, rect clipping and cull flags. Setters only set change bits and queue the renderer with
// its canvas; once per frame the renderer writes the changed parts into its canvas element(s).
#include <cstdint>
#include "Modules/UI/CanvasElements.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class Material;
class Mesh;
class SharedMeshData;
class Texture;
class Transform;

namespace UI
{
class Canvas;

// Each value is a single bit, so several causes can be joined with | in one 16-bit m_ChangeBits.
enum CanvasRendererChange : uint16_t
{
    kRendererChangeWorldBounds = 0x001,
    kRendererChangeTransform = 0x002,
    kRendererChangeLocalBounds = 0x004,
    kRendererChangeMaterials = 0x008,
    kRendererChangeClip = 0x010,
    kRendererChangeMesh = 0x020,
    kRendererChangeColor = 0x040,
    kRendererChangeAlpha = 0x080,
    kRendererChangeBound = 0x100,
    kRendererChangeCull = 0x200,
    kRendererChangeWhileInactive = 0x400,
    kRendererChangeRegenerateBatches = 0x800,
};

class CanvasRenderer : public Component
{
public:
    // These masks are sums of CanvasRendererChange bits written as plain numbers, so renumbering
    // the enum means recomputing them. 0x840 is 0x800 (regenerate batches) plus 0x040 (color).
    static constexpr uint16_t kSetColorBits = 0x840;
    // 0x800 + 0x020 + 0x004 + 0x001: a new mesh brings new local bounds, and the world bounds
    // depend on those.
    static constexpr uint16_t kSetMeshBits = 0x825;
    static constexpr uint16_t kSetMaterialBits = 0x808;
    static constexpr uint16_t kSetCullBits = 0xA00;
    static constexpr uint16_t kSetClipBits = 0x810;
    // 0x800 + 0x400 + 0x040 + 0x020 + 0x008 + 0x004 + 0x001. Transform, clip, alpha, bound and
    // cull bits are not part of it.
    static constexpr uint16_t kClearBits = 0xC6D;
    // 0x800 + 0x010 + 0x002 + 0x001. Local bounds are left out because moving a renderer does not
    // change its mesh.
    static constexpr uint16_t kMovedBits = 0x813;
    // Every bit except 0x400, since a newly bound element has yet to receive all parts of the
    // renderer's state.
    static constexpr uint16_t kBindBits = 0xBFF;

    enum ElementKind
    {
        kMainElement,
        kPopElement,
    };

    CanvasRenderer(MemLabelId label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;
    void Deactivate(int32_t mode) override;

    DECLARE_OBJECT_TRANSFER();

    // Setters.
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetMesh(Mesh* mesh);
    SharedMeshData* GetMeshData() const { return m_MeshData; }
    void SetMaterialCount(int32_t count);
    void SetPopMaterialCount(int32_t count);
    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_MaterialIDs.size()); }
    int32_t GetPopMaterialCount() const { return static_cast<int32_t>(m_PopMaterialIDs.size()); }
    void SetMaterial(Material* material, int32_t index);
    void SetPopMaterial(Material* material, int32_t index);
    // The index goes straight to the array, so callers must keep it between 0 and
    // GetMaterialCount() - 1.
    int32_t GetMaterialID(int32_t index) const { return m_MaterialIDs[index]; }
    int32_t GetPopMaterialID(int32_t index) const { return m_PopMaterialIDs[index]; }
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    int32_t GetMainTextureID() const { return m_MainTextureID; }
    int32_t GetAlphaTextureID() const { return m_AlphaTextureID; }
    bool IsAlphaOnlyTexture() const { return m_AlphaOnly != 0; }
    void SetShouldCull(bool cull);
    bool GetShouldCull() const { return m_Cull != 0; }
    bool GetCullTransparentMesh() const { return m_CullTransparentMesh != 0; }
    void SetCullTransparentMesh(bool cull) { m_CullTransparentMesh = cull ? 1 : 0; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool HasRectClipping() const { return m_ClipEnabled != 0; }
    void SetHasPopInstruction(bool value);
    bool HasPopInstruction() const { return m_HasPopInstruction != 0; }
    void Clear();
    bool HasMoved();
    int32_t GetAbsoluteDepth() const;

    // Canvas side.
    // Held by instance id: a canvas destroyed before its renderers leaves
    // nothing to dangle, and is null from then on.
    Canvas* GetCanvas() const;
    void SetCanvas(Canvas* canvas);
    void BindElement(CanvasElementList& list, Canvas* canvas, ElementKind kind);
    // Any kind other than kMainElement selects the pop handle.
    CanvasElementHandle& GetHandle(ElementKind kind) { return kind == kMainElement ? m_MainHandle : m_PopHandle; }
    void SyncDirtyElements();
    uint16_t GetChangeBits() const { return m_ChangeBits; }
    uint32_t GetVertexContribution() const { return m_VertexContribution; }
    uint32_t GetIndexContribution() const { return m_IndexContribution; }

    // Hierarchy.
    void OnTransformChanged(bool checkPixelPerfect);
    void ReattachToCanvas();
    void OnCanvasHierarchyChanged();
    void OnCanvasGroupChanged();

private:
    friend struct CanvasRendererClassHooks;

    Transform* GetTransform() const;
    void MarkChanged(uint16_t bits);
    // Takes the id list as a parameter, so main and pop materials can share one code path.
    void SetMaterialIn(dynamic_array<int32_t>& ids, Material* material, int32_t index);
    void ResizeMaterials(dynamic_array<int32_t>& ids, int32_t count);
    void ReleaseMesh();
    void RecountContributions();
    void MarkCanvasesAboveOrderDirty(Canvas* from, bool includeFrom);
    void Register();
    void WriteElement(Canvas& canvas, CanvasElement& element, bool pop, uint16_t bits, uint16_t& listFlags);

    ColorRGBAf m_Color;
    SharedMeshData* m_MeshData;
    Vector3f m_LocalMin;
    Vector3f m_LocalMax;
    dynamic_array<int32_t> m_MaterialIDs;
    dynamic_array<int32_t> m_PopMaterialIDs;
    int32_t m_MainTextureID;
    int32_t m_AlphaTextureID;
    float m_TexelSize[2];
    float m_TextureWidth;
    float m_TextureHeight;
    uint8_t m_AlphaOnly;
    uint16_t m_ChangeBits;
    uint8_t m_Cull;
    uint8_t m_CullTransparentMesh;
    uint8_t m_ClipEnabled;
    Rectf m_ClipRect;
    uint8_t m_HasPopInstruction;
    int32_t m_CanvasID;
    uint32_t m_VertexContribution;
    uint32_t m_IndexContribution;
    uint8_t m_Registered;
    // A canvas's element list works with pointers to handles, so a bound handle must stay at its
    // address for as long as the list refers to it.
    CanvasElementHandle m_MainHandle;
    CanvasElementHandle m_PopHandle;
};

// Sibling-order changes mark the renderers' canvases for a rebuild, then moved renderers take their transforms.
void ProcessCanvasRendererChanges();
} // namespace UI
