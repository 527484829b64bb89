#pragma once
// "QuarnEngine.UI.dll": the graphics that draw sprites and texts.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/ui/core/UICoreTypes.h"

namespace QuarnEngine
{
struct Sprite;
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
struct RectMask2D;

// What a mask tells the graphics below it when its stencil state changes:
// RecalculateMasking.
struct IMaskable : KavexObject {};
// What a rectangular mask clips: gameObject, RecalculateClipping,
// rectTransform, Cull (Rect, bool), SetClipRect (Rect, bool).
struct IClippable : KavexObject {};

// The cull state's event: true when culled.
struct CullStateChangedEvent : Events::QuarnEventOf<bool>
{
    void ctor();
};

// A graphic that takes part in stencil masking (it draws only where every
// active Mask above it drew) and rectangular clipping (it registers with the
// nearest RectMask2D above it, takes its clip rectangle and is culled outside it).
struct MaskableGraphic : Graphic
{
    bool m_ShouldRecalculateStencil;
    Material* m_MaskMaterial;
    RectMask2D* m_ParentMask;
    KavexBoolean m_Maskable;
    CullStateChangedEvent* m_OnCullStateChanged;
    int32_t m_StencilValue;
    KavexArrayOf<Vector3>* m_Corners;

    void ctor();
    CullStateChangedEvent* get_onCullStateChanged() { return m_OnCullStateChanged; }
    void set_onCullStateChanged(CullStateChangedEvent* value);
    bool get_maskable() { return static_cast<bool>(m_Maskable); }
    void set_maskable(bool value);
    GameObject* get_gameObject();
    RectTransform* get_rectTransformForClipping() { return get_rectTransform(); }

    // Under n active masks (and none active on the graphic itself): the cached
    // copy testing the n low stencil bits, without writing any.
    Material* GetModifiedMaterial(Material* baseMaterial);
    // Culled when the rect is invalid or misses the graphic's root canvas rect.
    void Cull(Rect clipRect, bool validRect);
    void SetClipRect(Rect clipRect, bool validRect);
    void RecalculateClipping() { UpdateClipParent(); }
    void RecalculateMasking();
    void ParentMaskStateChanged() {}

    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();

    // Nothing when the renderer already has that cull state.
    void UpdateCull(bool cull);
    void UpdateClipParent();
    Rect get_rootCanvasRect();
};

// The stencil mask: its graphic writes one bit of the stencil at the mask's
// depth, the children test it, and a second draw after them restores it.
struct Mask : UIBehaviour
{
    RectTransform* m_RectTransform;
    KavexBoolean m_ShowMaskGraphic;
    Graphic* m_Graphic;
    Material* m_MaskMaterial;
    Material* m_UnmaskMaterial;

    void ctor();
    RectTransform* get_rectTransform();
    bool get_showMaskGraphic() { return static_cast<bool>(m_ShowMaskGraphic); }
    void set_showMaskGraphic(bool value);
    Graphic* get_graphic();
    bool MaskEnabled();
    void OnSiblingGraphicEnabledDisabled() {}
    void OnEnable();
    void OnDisable();
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera);
    Material* GetModifiedMaterial(Material* baseMaterial);
};

// Turns a rect transform into a rectangle in a canvas's space.
struct CanvasRectCalculator : KavexObject
{
    KavexArrayOf<Vector3>* m_WorldCorners;
    KavexArrayOf<Vector3>* m_CanvasCorners;

    void ctor();
    // The zero rect without a canvas; else from corners 0 and 2 in the canvas's local space.
    Rect GetCanvasRect(RectTransform* t, Canvas* c);
};

// Clips the graphics below it to its rectangle, intersected with the active
// rectangular masks above it, without the stencil buffer.
struct RectMask2D : UIBehaviour
{
    CanvasRectCalculator* m_CanvasRectCalculator;
    RectTransform* m_RectTransform;
    IndexedSet* m_MaskableTargets;
    IndexedSet* m_ClipTargets;
    bool m_ShouldRecalculateClipRects;
    ObjectList* m_Clippers;
    Rect m_LastClipRectCanvasSpace;
    bool m_ForceClip;
    Canvas* m_Canvas;
    KavexArrayOf<Vector3>* m_Corners;

    void ctor();
    Canvas* get_Canvas();
    Rect get_canvasRect();
    RectTransform* get_rectTransform();
    Rect get_rootCanvasRect();
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera);
    void AddClippable(KavexObject* clippable);
    void RemoveClippable(KavexObject* clippable);
    void PerformClipping();
    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();
};

// What the masks share: depths, the canvas where stencil state restarts, the
// rectangular masks of an element, and notices to the elements below a mask.
struct MaskUtilities : KavexObject
{
    static void NotifyStencilStateChanged(Component* mask);
    static void Notify2DMaskStateChanged(Component* mask);
    static Transform* FindRootSortOverrideCanvas(Transform* start);
    // Active masks with active graphics above transform (itself excluded),
    // counted up to and including stopAfter.
    static int32_t GetStencilDepth(Transform* transform, Transform* stopAfter);
    static bool IsDescendantOrSelf(Transform* father, Transform* child);
    static RectMask2D* GetRectMaskForClippable(KavexObject* clippable);
    static void GetRectMasksForClip(RectMask2D* clipper, ObjectList* masks);
};

// The engine's overlap test of two rects with negative sizes normalised.
bool UIRectsOverlapAllowingInverse(Rect a, Rect b);
// The reference, read and compare masks of a graphic under depth masks:
// (1 << (depth mod 32)) - 1 in unsigned arithmetic.
int32_t StencilBitsBelowDepth(int32_t depth);

// Draws a sprite; setting another one marks the image dirty.
// The override sprite is what a sprite-swap transition shows; until image
// meshes are built it only marks the image dirty.
struct Image : MaskableGraphic
{
    Sprite* m_Sprite;
    Sprite* m_OverrideSprite;

    void ctor();
    Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
    Sprite* get_overrideSprite() { return m_OverrideSprite ? m_OverrideSprite : m_Sprite; }
    void set_overrideSprite(Sprite* value);
};

// Shows a string; the string is never null. Until text layout is in the
// build a label's mesh is empty: it draws nothing.
struct Text : MaskableGraphic
{
    KavexString* m_Text;

    void ctor();
    void OnPopulateMesh(VertexHelper* vh);
    KavexString* get_text() { return m_Text; }
    void set_text(KavexString* value);
};
} // namespace QuarnEngine::UI
