/*
 * Exposes canvases, canvas groups, canvas renderers and the rectangle helpers to scripts as free
 * functions. Each instance call first turns the script object into its native component through
 * CanvasOf, GroupOf or RendererOf, then forwards to one native method. Other object arguments go
 * through ArgumentOf and may arrive as null. Objects handed back to scripts are wrapped with
 * ScriptingWrapperFor, while the functions ending in _Injected pass structs by reference and
 * return theirs through a last output parameter. The bindings hold no state of their own.
 */
#include "Modules/UI/ScriptBindings/UIBindings.h"
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/RectTransformUtility.h"
#include "Modules/UI/UIDefaultMaterials.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"

namespace UIBindings
{
namespace
{
// Gives a reference rather than a pointer, so the one-line bindings below can call straight
// through without a null test.
UI::Canvas& CanvasOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<UI::Canvas>(self).GetReference();
}

UI::CanvasGroup& GroupOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<UI::CanvasGroup>(self).GetReference();
}

UI::CanvasRenderer& RendererOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<UI::CanvasRenderer>(self).GetReference();
}

// A null or destroyed argument is null.
template <class T>
T* ArgumentOf(ScriptingObjectPtr object)
{
    // Returns a pointer, unlike the helpers above, so the native method receives null and decides
    // what a missing argument means.
    return object ? ScriptingObjectOfType<T>(object).GetPtr() : nullptr;
}
} // namespace

// The render mode crosses to scripts as a plain integer, so the numeric values of the native enum
// are part of the script interface.
int32_t Canvas_get_renderMode(ScriptingObjectPtr self) { return CanvasOf(self).GetRenderMode(); }
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self) { return CanvasOf(self).IsRootCanvas(); }
// Reads from the root, so all canvases under one root report the same factor. It is also the
// factor that pixel snapping uses. The root is used without a null test, so GetRootCanvas must
// return a canvas for a root canvas too.
float Canvas_get_scaleFactor(ScriptingObjectPtr self) { return CanvasOf(self).GetRootCanvas()->GetScaleFactor(); }
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value) { CanvasOf(self).SetScaleFactor(value); }
// Taken from the root as well, so a nested canvas reports its root's value.
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self) { return CanvasOf(self).GetRootCanvas()->GetReferencePixelsPerUnit(); }
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value) { CanvasOf(self).SetReferencePixelsPerUnit(value); }
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self) { return CanvasOf(self).GetPixelPerfect(); }
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self) { return CanvasOf(self).GetRenderOrder(); }
bool Canvas_get_overrideSorting(ScriptingObjectPtr self) { return CanvasOf(self).GetOverrideSorting(); }
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value) { CanvasOf(self).SetOverrideSorting(value != 0); }
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self) { return CanvasOf(self).GetSortingOrder(); }

void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    // Only 16 bits are kept: values from -32768 to 32767 pass unchanged, while 40000 arrives as
    // -25536.
    CanvasOf(self).SetSortingOrder(static_cast<int16_t>(value));
}

// The display is also a property of the root, whichever canvas is asked.
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self) { return CanvasOf(self).GetRootCanvas()->GetTargetDisplay(); }
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self) { return CanvasOf(self).GetSortingLayerID(); }
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value) { CanvasOf(self).SetSortingLayerID(value); }

ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    // The wrapper is for the native root object, so scripts get a canvas they can call these same
    // bindings on.
    return Scripting::ScriptingWrapperFor(CanvasOf(self).GetRootCanvas());
}

ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(CanvasOf(self).GetCamera());
}

// This and the next function take no self, because the materials are shared and not tied to one
// canvas.
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial() { return Scripting::ScriptingWrapperFor(UI::GetDefaultUIMaterial()); }
// ETC1 textures have no alpha channel, so their alpha has to come from elsewhere, such as a
// texture set with CanvasRenderer_SetAlphaTexture.
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial() { return Scripting::ScriptingWrapperFor(UI::GetETC1SupportedCanvasMaterial()); }

float CanvasGroup_get_alpha(ScriptingObjectPtr self) { return GroupOf(self).GetAlpha(); }
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value) { GroupOf(self).SetAlpha(value); }
bool CanvasGroup_get_interactable(ScriptingObjectPtr self) { return GroupOf(self).GetInteractable(); }
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self) { return GroupOf(self).GetBlocksRaycasts(); }
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self) { return GroupOf(self).GetIgnoreParentGroups(); }

// The flag decides whether CollectElements binds a second element for the renderer after all of
// its children.
void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value) { RendererOf(self).SetHasPopInstruction(value != 0); }
// Counts the main materials only; those of the pop pass are in a separate list with its own count.
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self) { return RendererOf(self).GetMaterialCount(); }
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value) { RendererOf(self).SetMaterialCount(value); }
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value) { RendererOf(self).SetPopMaterialCount(value); }
// Depths are assigned in Canvas::AssignAbsoluteDepths while an element list is rebuilt, so a
// change in the hierarchy shows here only after the canvas has updated.
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self) { return RendererOf(self).GetAbsoluteDepth(); }
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self) { return RendererOf(self).HasMoved(); }
bool CanvasRenderer_get_cull(ScriptingObjectPtr self) { return RendererOf(self).GetShouldCull(); }
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value) { RendererOf(self).SetShouldCull(value != 0); }
void CanvasRenderer_SetColor_Injected(ScriptingObjectPtr self, const ColorRGBAf& color) { RendererOf(self).SetColor(color); }
// Copies the color into the caller's struct, so later changes to the renderer do not alter what
// the script received.
void CanvasRenderer_GetColor_Injected(ScriptingObjectPtr self, ColorRGBAf& color) { color = RendererOf(self).GetColor(); }
// The rectangle is passed by reference only for the call; the renderer has its own m_ClipRect and
// enable flag.
void CanvasRenderer_EnableRectClipping_Injected(ScriptingObjectPtr self, const Rectf& rect) { RendererOf(self).EnableRectClipping(rect); }
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self) { RendererOf(self).DisableRectClipping(); }

// The index refers to the main list. A null material is passed on as null and not filtered out
// here.
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    RendererOf(self).SetMaterial(ArgumentOf<Material>(material), index);
}

// Same path as CanvasRenderer_SetMaterial, but the index refers to the pop list, so index 0 in
// each names a different slot.
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    RendererOf(self).SetPopMaterial(ArgumentOf<Material>(material), index);
}

void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    RendererOf(self).SetTexture(ArgumentOf<Texture>(texture));
}

// The alpha texture has its own id beside the main one, so setting it here passes nothing on for
// the main texture.
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    RendererOf(self).SetAlphaTexture(ArgumentOf<Texture>(texture));
}

// The renderer stores a SharedMeshData pointer and not the Mesh itself, so this argument is only
// the source of that data.
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh) { RendererOf(self).SetMesh(ArgumentOf<Mesh>(mesh)); }
void CanvasRenderer_Clear(ScriptingObjectPtr self) { RendererOf(self).Clear(); }

// Scripts pass the point first, while the native function expects the rectangle first. A null
// camera is meaningful: it selects the flat test on world x and y. A null rectangle gives false.
bool RectTransformUtility_PointInRectangle_Injected(const Vector2f& screenPoint, ScriptingObjectPtr rectTransform, ScriptingObjectPtr camera)
{
    return UI::RectTransformUtility::RectangleContainsScreenPoint(ArgumentOf<RectTransform>(rectTransform), screenPoint,
                                                                  ArgumentOf<Camera>(camera));
}

// The result is written on every path. If the transform or canvas is null, or no pixel grid
// applies, it equals the input point.
void RectTransformUtility_PixelAdjustPoint_Injected(const Vector2f& point, ScriptingObjectPtr transform, ScriptingObjectPtr canvas,
                                                    Vector2f& result)
{
    result = UI::RectTransformUtility::PixelAdjustPoint(point, ArgumentOf<Transform>(transform), ArgumentOf<UI::Canvas>(canvas));
}

// A null rectangle gives an all-zero result, while a null canvas gives the rectangle unchanged.
void RectTransformUtility_PixelAdjustRect_Injected(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas, Rectf& result)
{
    result = UI::RectTransformUtility::PixelAdjustRect(ArgumentOf<RectTransform>(rectTransform), ArgumentOf<UI::Canvas>(canvas));
}

// Sample begin and end have empty bodies, so unbalanced or nested calls from scripts have no
// effect.
void UISystemProfilerApi_BeginSample(int32_t /*type*/) {}
void UISystemProfilerApi_EndSample(int32_t /*type*/) {}

// The argument is looked up as a plain Object, so any kind of engine object, or null, can
// accompany the name.
void UISystemProfilerApi_AddMarker(ScriptingStringPtr name, ScriptingObjectPtr object)
{
    // Read as the profiler would, then dropped: nothing records UI markers in this player.
    const core::string marker = Scripting::ScriptingStringToCoreString(name);
    (void)ArgumentOf<Object>(object);
    (void)marker;
}
} // namespace UIBindings
