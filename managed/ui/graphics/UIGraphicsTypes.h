#pragma once
// "QuarnEngine.UI.dll": the graphics that draw sprites and texts.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/ui/core/FontData.h"
#include "managed/ui/core/UICoreTypes.h"

namespace QuarnEngine
{
struct Font;
struct Sprite;
struct TextGenerationSettings;
struct TextGenerator;
namespace U2D
{
struct SpriteAtlas;
} // namespace U2D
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

// How an image's mesh is made: one quad (or the sprite's own mesh), a
// nine-slice grid, a tiled centre inside the border, or a partial quad.
enum ImageType : int32_t
{
    kImageTypeSimple = 0,
    kImageTypeSliced = 1,
    kImageTypeTiled = 2,
    kImageTypeFilled = 3,
};

// How a filled image is cut; the origin's meaning depends on the method.
enum FillMethod : int32_t
{
    kFillMethodHorizontal = 0,
    kFillMethodVertical = 1,
    kFillMethodRadial90 = 2,
    kFillMethodRadial180 = 3,
    kFillMethodRadial360 = 4,
};

// Draws a sprite: the override sprite (a sprite-swap transition's) wins over
// the assigned one. It reports the sprite's size to layout, answers alpha hit
// tests against the sprite's pixels, and waits for the atlas of a sprite
// whose texture is not loaded yet. Its four mesh kinds are in ImageMesh.cpp.
struct Image : MaskableGraphic
{
    Sprite* m_Sprite;
    Sprite* m_OverrideSprite;
    int32_t m_Type;
    KavexBoolean m_PreserveAspect;
    KavexBoolean m_FillCenter;
    int32_t m_FillMethod;
    float m_FillAmount;
    KavexBoolean m_FillClockwise;
    int32_t m_FillOrigin;
    float m_AlphaHitTestMinimumThreshold;
    bool m_Tracked;
    KavexBoolean m_UseSpriteMesh;
    float m_PixelsPerUnitMultiplier;
    float m_CachedReferencePixelsPerUnit;

    static Material* s_ETC1DefaultUI;
    // Images whose active sprite has no texture, waiting for its atlas.
    static ObjectList* s_TrackedTexturelessImages;
    static bool s_Initialized;

    void ctor();
    Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
    Sprite* get_overrideSprite() { return get_activeSprite(); }
    void set_overrideSprite(Sprite* value);
    Sprite* get_activeSprite();
    int32_t get_type() { return m_Type; }
    void set_type(int32_t value);
    bool get_preserveAspect() { return static_cast<bool>(m_PreserveAspect); }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return static_cast<bool>(m_FillCenter); }
    void set_fillCenter(bool value);
    int32_t get_fillMethod() { return m_FillMethod; }
    // A changed method also puts the origin back to 0.
    void set_fillMethod(int32_t value);
    float get_fillAmount() { return m_FillAmount; }
    void set_fillAmount(float value);
    bool get_fillClockwise() { return static_cast<bool>(m_FillClockwise); }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillOrigin; }
    void set_fillOrigin(int32_t value);
    float get_alphaHitTestMinimumThreshold() { return m_AlphaHitTestMinimumThreshold; }
    void set_alphaHitTestMinimumThreshold(float value) { m_AlphaHitTestMinimumThreshold = value; }
    // The former form of the threshold: 1 - threshold.
    float get_eventAlphaThreshold() { return 1.0f - m_AlphaHitTestMinimumThreshold; }
    void set_eventAlphaThreshold(float value) { m_AlphaHitTestMinimumThreshold = 1.0f - value; }
    bool get_useSpriteMesh() { return static_cast<bool>(m_UseSpriteMesh); }
    void set_useSpriteMesh(bool value);
    float get_pixelsPerUnitMultiplier() { return m_PixelsPerUnitMultiplier; }
    // At least 0.01; marks nothing.
    void set_pixelsPerUnitMultiplier(float value);
    // The sprite's pixels per unit (100 without one) over the canvas's reference pixels per unit.
    float get_pixelsPerUnit();
    float get_multipliedPixelsPerUnit() { return get_pixelsPerUnit() * m_PixelsPerUnitMultiplier; }
    bool get_hasBorder();
    Texture* get_mainTexture();
    Material* get_material();
    void set_material(Material* value) { Graphic::set_material(value); }
    static Material* get_defaultETC1GraphicMaterial();

    void DisableSpriteChangeShortcuts();
    void SetNativeSize();
    void OnPopulateMesh(VertexHelper* toFill);
    void UpdateMaterial();

    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }

    // Hit where the sprite's alpha under the point reaches the threshold; an
    // unreadable texture logs an error with the image and hits.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);

    void OnBeforeSerialize() {}
    // Out-of-range fill origins become 0; the amount is clamped to 0..1.
    void OnAfterDeserialize();

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();

    // The atlas-registered handler: redraws and releases the waiting images it can bind.
    static void RebuildImage(U2D::SpriteAtlas* spriteAtlas);
    static void TrackImage(Image* image);
    static void UnTrackImage(Image* image);

    // The mesh kinds (ImageMesh.cpp); each clears the helper first.
    void GenerateSimpleSprite(VertexHelper* vh, bool preserveAspect);
    void GenerateSprite(VertexHelper* vh, bool preserveAspect);
    void GenerateSlicedSprite(VertexHelper* toFill);
    void GenerateTiledSprite(VertexHelper* toFill);
    void GenerateFilledSprite(VertexHelper* toFill, bool preserveAspect);
    // (x0, y0, x1, y1) of the sprite's visible area inside the pixel-adjusted rect.
    Vector4 GetDrawingDimensions(bool shouldPreserveAspect);
    void PreserveSpriteAspectRatio(Rect& rect, Vector2 spriteSize);
    // Borders scaled with the adjusted rect, then shrunk so opposite ones never exceed it.
    Vector4 GetAdjustedBorders(Vector4 border, Rect adjustedRect);

private:
    void TrackSprite();
    Vector2 MapCoordinate(Vector2 local, Rect rect);
};

// Shows any texture (a render texture, a video frame, a plain texture) as one
// quad over its rect, through a rectangle of texture coordinates. Without a
// texture it draws its material's main texture, else the white texture.
struct RawImage : MaskableGraphic
{
    Texture* m_Texture;
    Rect m_UVRect;

    void ctor();
    Texture* get_mainTexture();
    Texture* get_texture() { return m_Texture; }
    void set_texture(Texture* value);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect value);
    // The texture's size times the UV rect's, rounded, with the anchors collapsed to a point.
    void SetNativeSize();
    void OnPopulateMesh(VertexHelper* vh);
    void OnDidApplyAnimationProperties();
};

// Shows a string laid out by a text generator with the settings of its font
// data, snapped to whole pixels. The string is never null. It follows its
// font's glyph-texture rebuilds through the font update tracker.
struct Text : MaskableGraphic
{
    FontData* m_FontData;
    KavexString* m_Text;
    TextGenerator* m_TextCache;
    TextGenerator* m_TextCacheForLayout;
    bool m_DisableFontTextureRebuiltCallback;

    void ctor();
    TextGenerator* get_cachedTextGenerator();
    TextGenerator* get_cachedTextGeneratorForLayout();
    Texture* get_mainTexture();
    // Called by the font update tracker after the font rebuilt its glyph texture.
    void FontTextureChanged();
    Font* get_font();
    // Moves the tracking registration to the new font and marks everything.
    void set_font(Font* value);
    KavexString* get_text() { return m_Text; }
    void set_text(KavexString* value);

    bool get_richText();
    void set_richText(bool value);
    bool get_bestFit();
    void set_bestFit(bool value);
    int32_t get_minSize();
    void set_minSize(int32_t value);
    int32_t get_maxSize();
    void set_maxSize(int32_t value);
    int32_t get_alignment();
    void set_alignment(int32_t value);
    bool get_alignByGeometry();
    void set_alignByGeometry(bool value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_horizontalOverflow();
    void set_horizontalOverflow(int32_t value);
    int32_t get_verticalOverflow();
    void set_verticalOverflow(int32_t value);
    float get_lineSpacing();
    void set_lineSpacing(float value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);

    // 1 without a canvas; the canvas's scale factor for a dynamic font (or
    // none); a fixed font's own size over the text's.
    float get_pixelsPerUnit();
    void OnEnable();
    void OnDisable();
    // Releases the native generators.
    void OnDestroy();
    // Only with a font: without one the previous mesh stays.
    void UpdateGeometry();
    // The built-in font of the engine's default resources.
    void AssignDefaultFont();
    TextGenerationSettings GetGenerationSettings(Vector2 extents);
    // Anchors 0..8 row by row from the top left; others (0, 0).
    static Vector2 GetTextAnchorPivot(int32_t anchor);
    void OnPopulateMesh(VertexHelper* toFill);

    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    // Measured with the layout generator, so the displayed mesh stays valid.
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 0; }

private:
    // Stores a changed value and marks the vertices, then the layout unless verticesOnly.
    template <class T>
    void SetFontSetting(T (FontData::*get)(), void (FontData::*set)(T), T value, bool verticesOnly = false);
};
} // namespace QuarnEngine::UI
