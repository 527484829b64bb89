#pragma once
// "QuarnEngine.UI.dll": the base of the visible UI elements.
#include "managed/ui/core/CanvasUpdateRegistry.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct Canvas;
struct CanvasRenderer;
struct Material;
struct Mesh;
struct RectTransform;
struct Texture;
struct Texture2D;
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
struct VertexHelper;
struct TweenRunner;

// What mesh effects implement: ModifyMesh (Mesh), ModifyMesh (VertexHelper).
struct IMeshModifier : KavexObject {};
// What masks implement: GetModifiedMaterial (Material) returning Material.
struct IMaterialModifier : KavexObject {};

// A visible element. Every change turns into layout, vertex or material
// dirtiness; the canvas update registry calls Rebuild in the graphic pass,
// which builds the mesh and pushes the material to the canvas renderer. All
// graphics build into one shared vertex helper and one shared work mesh.
struct Graphic : UIBehaviour
{
    Material* m_Material;
    Color m_Color;
    bool m_SkipLayoutUpdate;
    bool m_SkipMaterialUpdate;
    KavexBoolean m_RaycastTarget;
    RectTransform* m_RectTransform;
    CanvasRenderer* m_CanvasRenderer;
    Canvas* m_Canvas;
    bool m_VertsDirty;
    bool m_MaterialDirty;
    ObjectList* m_OnDirtyLayoutCallback;
    ObjectList* m_OnDirtyVertsCallback;
    ObjectList* m_OnDirtyMaterialCallback;
    TweenRunner* m_ColorTweenRunner;
    bool useLegacyMeshGeneration;

    static Material* s_DefaultUI;
    static Texture2D* s_WhiteTexture;
    static Mesh* s_Mesh;
    static VertexHelper* s_VertexHelper;

    void ctor();
    static Material* get_defaultGraphicMaterial();
    Color get_color() { return m_Color; }
    // Stores a colour that differs in any channel, then marks the vertices dirty.
    void set_color(Color value);
    bool get_raycastTarget() { return static_cast<bool>(m_RaycastTarget); }
    void set_raycastTarget(bool value) { m_RaycastTarget = KavexBoolean::From(value); }
    int32_t get_depth();
    RectTransform* get_rectTransform();
    CanvasRenderer* get_canvasRenderer();
    Canvas* get_canvas();
    Material* get_defaultMaterial() { return get_defaultGraphicMaterial(); }
    Material* get_material();
    void set_material(Material* value);
    // The material through every material modifier of the object, in component order.
    Material* get_materialForRendering();
    Texture* get_mainTexture();
    // The shared work mesh, made again (hide flags 61) when it is gone.
    static Mesh* get_workerMesh();

    // Layout unless skipped once, material unless skipped once, then vertices.
    void SetAllDirty();
    // The three mark nothing while the graphic is inactive.
    void SetLayoutDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    void RegisterDirtyLayoutCallback(KavexObject* action);
    void UnregisterDirtyLayoutCallback(KavexObject* action);
    void RegisterDirtyVerticesCallback(KavexObject* action);
    void UnregisterDirtyVerticesCallback(KavexObject* action);
    void RegisterDirtyMaterialCallback(KavexObject* action);
    void UnregisterDirtyMaterialCallback(KavexObject* action);

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();
    void OnDidApplyAnimationProperties() { SetAllDirty(); }

    // Only in PreRender, only with a renderer that is not culled: the mesh, then the material.
    void Rebuild(CanvasUpdate update);
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* get_transform();
    // A renderer no longer culled queues its pending changes again.
    void OnCullingChanged();
    void UpdateMaterial();
    void UpdateGeometry();
    // The default quad over the pixel-adjusted rect, in the graphic's colour.
    void OnPopulateMesh(VertexHelper* vh);
    void OnPopulateMeshLegacy(Mesh* mesh);
    void SetNativeSize() {}
    // False when a raycast filter on the way up refuses the point (see the .cpp).
    bool Raycast(Vector2 sp, Camera* eventCamera);
    // While one is open, the raycast filters and canvases of the objects that
    // graphics' raycasts walk through are asked of the engine once per object
    // (a raycaster's graphics mostly share their ancestors); nested ones share
    // the outermost.
    class RaycastFilterScope
    {
    public:
        RaycastFilterScope();
        ~RaycastFilterScope();
        RaycastFilterScope(const RaycastFilterScope&) = delete;
        RaycastFilterScope& operator=(const RaycastFilterScope&) = delete;
    };
    Vector2 PixelAdjustPoint(Vector2 point);
    Rect GetPixelAdjustedRect();
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
    // Tweens the renderer's own colour; m_Color and the mesh stay as they are.
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

private:
    void CacheCanvas();
    void DoMeshGeneration();
    void DoLegacyMeshGeneration();
    void RunMeshModifiers(KavexObject* target, bool legacy);
    bool PixelAdjustmentApplies();
};
} // namespace QuarnEngine::UI
