#pragma once
// The native bodies of QuarnEngine.Canvas, CanvasGroup, CanvasRenderer, RectTransformUtility and
// UISystemProfilerApi. A null or destroyed `this` raises NullReferenceException with an empty
// message and does nothing else; a null or destroyed object argument is passed on as null. The
// "_Injected" forms take their structs by reference.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

struct ColorRGBAf;
struct Rectf;
struct Vector2f;

namespace UIBindings
{
int32_t Canvas_get_renderMode(ScriptingObjectPtr self);
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self);
float Canvas_get_scaleFactor(ScriptingObjectPtr self);
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value);
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self);
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value);
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self);
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self);
bool Canvas_get_overrideSorting(ScriptingObjectPtr self);
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value);
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self);
// Cut to a signed 16-bit number: 70000 stores 4464.
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value);
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self);
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self);
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value);
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self);
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self);
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial();
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial();

float CanvasGroup_get_alpha(ScriptingObjectPtr self);
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value);
bool CanvasGroup_get_interactable(ScriptingObjectPtr self);
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self);
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self);

void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value);
int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self);
void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value);
void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value);
int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self);
bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self);
bool CanvasRenderer_get_cull(ScriptingObjectPtr self);
void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value);
void CanvasRenderer_SetColor_Injected(ScriptingObjectPtr self, const ColorRGBAf& color);
void CanvasRenderer_GetColor_Injected(ScriptingObjectPtr self, ColorRGBAf& color);
void CanvasRenderer_EnableRectClipping_Injected(ScriptingObjectPtr self, const Rectf& rect);
void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self);
void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index);
void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index);
void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture);
void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh);
void CanvasRenderer_Clear(ScriptingObjectPtr self);
// Static; the lists in the order vertices, positions, colors, uv0 to uv3, normals, tangents (then
// indices). A null list, or one of other records, raises an argument error.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents);
// indices becomes 0, 1, ..., n - 1 for the n vertices.
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices);
// One vertex per index from the channels at that index; an index outside any channel raises an
// argument error and writes nothing.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0, ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices);

// (screen point, rect transform, camera).
bool RectTransformUtility_PointInRectangle_Injected(const Vector2f& screenPoint, ScriptingObjectPtr rectTransform,
                                                     ScriptingObjectPtr camera);
// (point, transform, canvas, result).
void RectTransformUtility_PixelAdjustPoint_Injected(const Vector2f& point, ScriptingObjectPtr transform, ScriptingObjectPtr canvas,
                                                    Vector2f& result);
// (rect transform, canvas, result).
void RectTransformUtility_PixelAdjustRect_Injected(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas, Rectf& result);

// The UI profiler hooks record nothing in this player.
void UISystemProfilerApi_BeginSample(int32_t type);
void UISystemProfilerApi_EndSample(int32_t type);
void UISystemProfilerApi_AddMarker(ScriptingStringPtr name, ScriptingObjectPtr object);
} // namespace UIBindings
