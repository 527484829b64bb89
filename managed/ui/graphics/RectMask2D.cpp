// QuarnEngine.UI.RectMask2D and CanvasRectCalculator: rectangular clipping
// and culling of the graphics below a mask.
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/ClipperRegistry.h"
#include "managed/ui/core/Clipping.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/MaskingSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Works out the rectangle that a mask and the masks around it leave visible, and hands it to the
// graphics registered with the mask. Changes to the hierarchy or to the set of targets only raise
// flags; PerformClipping reads them, rebuilds the list of masks when asked, and sends rectangles
// out. It remembers the last rectangle so that an unchanged one is not sent again unless forced.
// Enabling registers the mask with the clipper registry and disabling takes it out and empties its
// lists.
constexpr int32_t kRectMaskScreenSpaceCamera = 1;

// Takes corners 0 and 2 as opposite ones: (10, 20) and (110, 70) give x 10, y 20, width 100,
// height 50. If corner 2 lies left of or below corner 0, the width or height comes out negative.
Rect RectFromCorners(KavexArrayOf<Vector3>* corners)
{
    const Vector3& a = (*corners)[0];
    const Vector3& c = (*corners)[2];
    return Rect(a.x, a.y, c.x - a.x, c.y - a.y);
}

// Compares without tolerance, so the smallest change counts as a new rectangle.
bool RectsExactlyEqual(Rect a, Rect b)
{
    return a.m_X == b.m_X && a.m_Y == b.m_Y && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

IndexedSet* NewRectMaskSet()
{
    auto* set = static_cast<IndexedSet*>(KavexObjectNew(gKavexClassSlot<IndexedSet>));
    set->ctor();
    return set;
}

// Calls a two-parameter method of IClippable on the target by name. The argument array holds the
// addresses of this function's own parameters, which live only until the call returns.
void CallClipTarget(KavexObject* target, const char* method, Rect clipRect, bool validRect)
{
    void* arguments[] = {&clipRect, &validRect};
    MaskingCallVirtual(target, gKavexClassSlot<IClippable>, method, 2, arguments);
}

// The cast is unchecked: pass only targets from m_MaskableTargets, which AddClippable fills with
// MaskableGraphic objects alone.
bool TargetHasMoved(KavexObject* target)
{
    return static_cast<MaskableGraphic*>(target)->get_canvasRenderer()->get_hasMoved();
}
} // namespace

// Both arrays are made once and overwritten by each GetCanvasRect call, so measuring needs no new
// arrays.
void CanvasRectCalculator::ctor()
{
    KavexGCWriteBarrier(&m_WorldCorners, MaskingNewCorners());
    KavexGCWriteBarrier(&m_CanvasCorners, MaskingNewCorners());
}

// Gives the rectangle of t in the canvas's local space by taking its world corners back through
// the canvas transform. Without a canvas the result is the zero rectangle.
Rect CanvasRectCalculator::GetCanvasRect(RectTransform* t, Canvas* c)
{
    if (!IsPresentObject(c))
        return Rect::get_zero();
    Api(t)->GetWorldCorners(m_WorldCorners);
    TransformApi* canvasTransform = Api(TransformOfGameObject(GameObjectOfComponent(c)));
    for (int32_t i = 0; i < 4; ++i)
        (*m_CanvasCorners)[i] = canvasTransform->InverseTransformPoint((*m_WorldCorners)[i]);
    return RectFromCorners(m_CanvasCorners);
}

void RectMask2D::ctor()
{
    UIBehaviour::ctor();
    auto* calculator = static_cast<CanvasRectCalculator*>(KavexObjectNew(gKavexClassSlot<CanvasRectCalculator>));
    calculator->ctor();
    KavexGCWriteBarrier(&m_CanvasRectCalculator, calculator);
    KavexGCWriteBarrier(&m_MaskableTargets, NewRectMaskSet());
    KavexGCWriteBarrier(&m_ClipTargets, NewRectMaskSet());
    KavexGCWriteBarrier(&m_Clippers, static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>)));
    KavexGCWriteBarrier(&m_Corners, MaskingNewCorners());
}

// Searches the parents only while no present canvas is cached, and keeps the last one the search
// lists. Finding none stores null, so the next call searches again.
Canvas* RectMask2D::get_Canvas()
{
    if (IsPresentObject(m_Canvas))
        return m_Canvas;
    ObjectList* canvases = ListPool::Get();
    ComponentsInParents(GameObjectOfComponent(this), gKavexClassSlot<Canvas>, canvases);
    KavexGCWriteBarrier(&m_Canvas, canvases->m_Size > 0 ? static_cast<Canvas*>(canvases->get_Item(canvases->m_Size - 1)) : nullptr);
    // The pooled list goes back only after its last entry has been read; it must not be used past
    // this point.
    ListPool::Release(canvases);
    return m_Canvas;
}

Rect RectMask2D::get_canvasRect()
{
    return m_CanvasRectCalculator->GetCanvasRect(get_rectTransform(), get_Canvas());
}

// Looked up on first use and kept from then on.
RectTransform* RectMask2D::get_rectTransform()
{
    if (!m_RectTransform)
        KavexGCWriteBarrier(&m_RectTransform, GetComponent<RectTransform>(static_cast<Component*>(this)));
    return m_RectTransform;
}

Rect RectMask2D::get_rootCanvasRect()
{
    // The root canvas's own rectangle in its space, so that a mask lying
    // wholly outside the canvas is seen to; without a canvas, the mask's own.
    RectTransform* source = get_rectTransform();
    TransformApi* rootTransform = nullptr;
    if (Canvas* canvas = get_Canvas())
    {
        // The corners of the root canvas are measured, and then converted with the root's own
        // transform, so both must come from the same object.
        Canvas* root = canvas->get_rootCanvas();
        rootTransform = Api(TransformOfGameObject(GameObjectOfComponent(root)));
        source = GetComponent<RectTransform>(static_cast<Component*>(root));
    }
    Api(source)->GetWorldCorners(m_Corners);
    // Without a canvas rootTransform is null, the loop does not run and the corners stay in world
    // space.
    for (int32_t i = 0; rootTransform && i < 4; ++i)
        (*m_Corners)[i] = rootTransform->InverseTransformPoint((*m_Corners)[i]);
    return RectFromCorners(m_Corners);
}

// A mask that is not active and enabled blocks nothing: every location is valid.
bool RectMask2D::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    if (!MaskingActiveAndEnabled(this))
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

// Maskable graphics are kept apart from other targets because PerformClipping also culls them,
// which needs their canvas renderer.
void RectMask2D::AddClippable(KavexObject* clippable)
{
    if (!clippable)
        return;
    m_ShouldRecalculateClipRects = true;
    (MaskingIsA(clippable, gKavexClassSlot<MaskableGraphic>) ? m_MaskableTargets : m_ClipTargets)->AddUnique(clippable);
    // Without this a target added while the rectangle stays the same would not be told of it in
    // the next pass.
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(KavexObject* clippable)
{
    if (!clippable)
        return;
    m_ShouldRecalculateClipRects = true;
    // Sent before the target leaves the set, since later passes no longer reach it and it would
    // keep its last clip rectangle.
    CallClipTarget(clippable, "SetClipRect", Rect::get_zero(), false);
    (MaskingIsA(clippable, gKavexClassSlot<MaskableGraphic>) ? m_MaskableTargets : m_ClipTargets)->Remove(clippable);
    m_ForceClip = true;
}

// Finds the common rectangle of all masks in force, decides whether it changed, and informs the
// targets. Returning early without a canvas leaves both flags raised, so the work is done in the
// first pass that has one.
void RectMask2D::PerformClipping()
{
    if (!get_Canvas())
        return;
    if (m_ShouldRecalculateClipRects)
    {
        // The list is reused between passes and refilled only when a change of parents, canvas or
        // targets has raised the flag.
        MaskUtilities::GetRectMasksForClip(this, m_Clippers);
        m_ShouldRecalculateClipRects = false;
    }
    bool validRect = true;
    Rect clipRect = Clipping::FindCullAndClipWorldRect(m_Clippers, validRect);
    const int32_t renderMode = get_Canvas()->get_rootCanvas()->get_renderMode();
    // Only render modes 0 and 1 are tested against the root canvas; in other modes the rectangle
    // stands as found.
    if (renderMode <= kRectMaskScreenSpaceCamera && !UIRectsOverlapAllowingInverse(clipRect, get_rootCanvasRect()))
    {
        clipRect = Rect::get_zero();
        validRect = false;
    }
    // Compared after the override above, so a mask that stays outside the canvas compares zero
    // with zero and sends nothing new.
    const bool changed = !RectsExactlyEqual(clipRect, m_LastClipRectCanvasSpace);
    // The flags sit in the loop condition, so with nothing to send the loop ends at once.
    for (int32_t i = 0; (changed || m_ForceClip) && i < m_ClipTargets->get_Count(); ++i)
        CallClipTarget(m_ClipTargets->get_Item(i), "SetClipRect", clipRect, validRect);
    for (int32_t i = 0; i < m_MaskableTargets->get_Count(); ++i)
    {
        KavexObject* target = m_MaskableTargets->get_Item(i);
        if (changed || m_ForceClip)
            CallClipTarget(target, "SetClipRect", clipRect, validRect);
        // Culling depends on where the target is as well as on the rectangle, so a moved target is
        // culled anew even under an unchanged one. A forced pass alone does not cull.
        if (changed || TargetHasMoved(target))
            CallClipTarget(target, "Cull", clipRect, validRect);
    }
    // Stored only after the comparison above has used the old value.
    m_LastClipRectCanvasSpace = clipRect;
    m_ForceClip = false;
}

void RectMask2D::OnEnable()
{
    UIBehaviour::OnEnable();
    // OnDisable emptied m_Clippers, so the list has to be collected again.
    m_ShouldRecalculateClipRects = true;
    ClipperRegistry::Register(reinterpret_cast<IClipper*>(this));
    MaskUtilities::Notify2DMaskStateChanged(this);
}

// Undoes OnEnable. The targets are dropped without a SetClipRect call to each; the notice that the
// mask's state changed goes out at the end, when the mask is already unregistered.
void RectMask2D::OnDisable()
{
    UIBehaviour::OnDisable();
    m_ClipTargets->Clear();
    m_MaskableTargets->Clear();
    m_Clippers->Clear();
    ClipperRegistry::Unregister(reinterpret_cast<IClipper*>(this));
    MaskUtilities::Notify2DMaskStateChanged(this);
}

void RectMask2D::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    // A new parent can bring other masks above this one.
    m_ShouldRecalculateClipRects = true;
}

void RectMask2D::OnCanvasHierarchyChanged()
{
    // Dropped before the base method runs, so that a later get_Canvas searches the new hierarchy.
    KavexGCWriteBarrier(&m_Canvas, nullptr);
    UIBehaviour::OnCanvasHierarchyChanged();
    m_ShouldRecalculateClipRects = true;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "CanvasRectCalculator", CanvasRectCalculator, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_WorldCorners", &Self::m_WorldCorners, kKavexFieldPrivate);
    kx.Field("m_CanvasCorners", &Self::m_CanvasCorners, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::GetCanvasRect>("GetCanvasRect");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "RectMask2D", RectMask2D, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // PerformClipping has to stay registered as virtual below, since the clipper registry is given
    // this object as an IClipper.
    kx.Implements<IClipper>();
    kx.Implements<QuarnEngine::ICanvasRaycastFilter>();
    kx.Field("m_CanvasRectCalculator", &Self::m_CanvasRectCalculator, kKavexFieldPrivate);
    kx.Field("m_RectTransform", &Self::m_RectTransform, kKavexFieldPrivate);
    kx.Field("m_MaskableTargets", &Self::m_MaskableTargets, kKavexFieldPrivate);
    kx.Field("m_ClipTargets", &Self::m_ClipTargets, kKavexFieldPrivate);
    kx.Field("m_ShouldRecalculateClipRects", &Self::m_ShouldRecalculateClipRects, kKavexFieldPrivate);
    kx.Field("m_Clippers", &Self::m_Clippers, kKavexFieldPrivate);
    kx.Field("m_LastClipRectCanvasSpace", &Self::m_LastClipRectCanvasSpace, kKavexFieldPrivate);
    kx.Field("m_ForceClip", &Self::m_ForceClip, kKavexFieldPrivate);
    kx.Field("m_Canvas", &Self::m_Canvas, kKavexFieldPrivate);
    kx.Field("m_Corners", &Self::m_Corners, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_Canvas>("get_Canvas");
    kx.Method<&Self::get_canvasRect>("get_canvasRect");
    kx.Method<&Self::get_rectTransform>("get_rectTransform");
    kx.Method<&Self::get_rootCanvasRect>("get_rootCanvasRect");
    kx.Method<&Self::IsRaycastLocationValid>("IsRaycastLocationValid", kVirtual);
    kx.Method<&Self::AddClippable>("AddClippable");
    kx.Method<&Self::RemoveClippable>("RemoveClippable");
    kx.Method<&Self::PerformClipping>("PerformClipping", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    kx.Method<&Self::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
KX_END()
