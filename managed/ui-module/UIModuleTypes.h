#pragma once
// "QuarnEngine.UIModule.dll": the script face of the native canvas. Nearly
// every member is an internal call into the native object behind the wrapper
// (bound once by name on its first call); the will-render event, the canvas
// group's raycast filter, the material-and-texture setter and the vertex
// stream conversions carry logic of their own.
#include <cstdint>
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/text/TextRenderingModuleTypes.h"

namespace QuarnEngine
{
inline constexpr const char kUIModuleImage[] = "QuarnEngine.UIModule.dll";

// The no-argument callback of the will-render event.
struct WillRenderCanvases : System::MulticastDelegate {};

struct Canvas : Behaviour
{
    int32_t get_renderMode();
    bool get_isRootCanvas();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    Canvas* get_rootCanvas();
    Camera* get_worldCamera();
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    // Subscription replaces the stored list by compare-and-swap, so it is safe
    // against concurrent subscribers.
    static void add_willRenderCanvases(WillRenderCanvases* handler);
    static void remove_willRenderCanvases(WillRenderCanvases* handler);
    // Raises the will-render event at once.
    static void ForceUpdateCanvases();
    // Called by the native canvas manager before the canvases are batched:
    // the subscribers in subscription order; none does nothing.
    static void SendWillRenderCanvases();
};

// Answers whether a raycast at the screen point may hit the element.
struct ICanvasRaycastFilter : KavexObject {};

struct CanvasGroup : Behaviour
{
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // blocksRaycasts, whatever the point and the camera.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);
};

struct CanvasRenderer : Component
{
    template <class T>
    using List = System::Collections::Generic::List<T>;

    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void set_popMaterialCount(int32_t value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();
    bool get_cull();
    void set_cull(bool value);
    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void SetMaterial(Material* material, int32_t index);
    // The material in slot 0 (made to exist), then the texture.
    void SetMaterial(Material* material, Texture* texture);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();

    // Each target list is sized to the result and overwritten from index 0.
    static void SplitUIVertexStreams(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                     List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector2>* uv2S,
                                     List<Vector2>* uv3S, List<Vector3>* normals, List<Vector4>* tangents,
                                     List<int32_t>* indices);
    static void AddUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                  List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector2>* uv2S, List<Vector2>* uv3S,
                                  List<Vector3>* normals, List<Vector4>* tangents);
    static void CreateUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                     List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector2>* uv2S,
                                     List<Vector2>* uv3S, List<Vector3>* normals, List<Vector4>* tangents,
                                     List<int32_t>* indices);
};

// UI profiler samples and markers; the native side records nothing.
struct UISystemProfilerApi : KavexObject
{
    // UISystemProfilerApi.SampleType; the UI passes only 0.
    enum SampleType : int32_t
    {
        kSampleLayout = 0,
        kSampleRender = 1,
    };
    static void BeginSample(SampleType type);
    static void EndSample(SampleType type);
    static void AddMarker(KavexString* name, Object* target);
};

// Geometry between screen points and rect transforms.
struct RectTransformUtility : KavexObject
{
    // Through the camera when there is one, else from (x, y, -100) along +z.
    static Ray ScreenPointToRay(Camera* camera, Vector2 screenPos);
    // False (and the point (0, 0, 0)) when the ray runs parallel to the rect's
    // plane or meets it at or behind its origin.
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                   Vector2& localPoint);
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    // Mirrors the rect on axis 0 or 1 (another raises IndexOutOfRangeException);
    // children always mirror with their positions.
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
};
} // namespace QuarnEngine
