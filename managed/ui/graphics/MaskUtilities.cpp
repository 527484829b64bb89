// QuarnEngine.UI.MaskUtilities and the helpers the masks share.
#include <cmath>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIPools.h"
#include "managed/ui/graphics/MaskingSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Answers the hierarchy questions behind both kinds of masking: how many stencil masks lie above a
// transform, which rectangular masks clip a component, and which components below a mask must
// recompute. Callers pass the transform from FindRootSortOverrideCanvas to GetStencilDepth, so
// that a canvas with its own sorting ends the count. The component searches fill lists borrowed
// from ListPool, which go back to the pool before the function returns its result. Calls that a
// subclass may override go through MaskingCallVirtual, which finds the method by name and
// parameter count.
Transform* MaskingTransformOf(KavexObject* component)
{
    return TransformOfGameObject(GameObjectOfComponent(static_cast<Component*>(component)));
}

// Every present component below the mask (its own game object excluded)
// that is of the class gets the call.
void NotifyComponentsBelow(Component* mask, KavexClass* klass, const char* method)
{
    GameObject* own = GameObjectOfComponent(mask);
    ObjectList* components = ListPool::Get();
    ComponentsInChildren(own, gKavexClassSlot<Component>, components);
    for (int32_t i = 0; i < components->m_Size; ++i)
    {
        auto* component = static_cast<Component*>(components->get_Item(i));
        // Presence is tested inside the loop, because the calls made for earlier components can
        // run overrides that change the hierarchy.
        if (!IsPresentObject(component) || GameObjectOfComponent(component) == own || !MaskingIsA(component, klass))
            continue;
        MaskingCallVirtual(component, klass, method, 0, nullptr);
    }
    ListPool::Release(components);
}

// Whether a canvas between the mask and the top cuts the mask off: one that
// is not the mask's transform or above it, and overrides sorting.
bool CutOffBySortingCanvas(ObjectList* canvases, Transform* maskTransform)
{
    // A canvas at or above the mask holds the mask too, so it does not separate the two. With
    // canvas A, then the mask, then canvas B, then a text, only B can cut the text off, and only
    // if it overrides sorting.
    for (int32_t i = canvases->m_Size - 1; i >= 0; --i)
    {
        auto* canvas = static_cast<Canvas*>(canvases->get_Item(i));
        if (!MaskUtilities::IsDescendantOrSelf(MaskingTransformOf(canvas), maskTransform) && canvas->get_overrideSorting())
            return true;
    }
    return false;
}
} // namespace

bool MaskingActiveAndEnabled(Behaviour* behaviour)
{
    static const KavexInternalCallSite<bool(Behaviour*)> site(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);
    return site(behaviour);
}

KavexObject* MaskingCallVirtual(KavexObject* target, KavexClass* declaringClass, const char* name, int32_t parameterCount, void** arguments)
{
    KavexMethod* declared = CoreFindDeclaredMethod(declaringClass, name, parameterCount);
    // The declared method only says which method is meant; the body that runs is the one the
    // target's own class supplies.
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(target, declared), target, arguments);
}

bool MaskingIsA(KavexObject* object, KavexClass* klass)
{
    // Null is of no class. Interfaces have to count as well, since NotifyComponentsBelow asks
    // about IMaskable and IClippable.
    return object && KavexClassIsSubclassOf(KavexObjectGetClass(object), klass, true);
}

KavexArrayOf<Vector3>* MaskingNewCorners()
{
    // Four elements, one for each rectangle corner that get_rootCanvasRect reads and transforms.
    return static_cast<KavexArrayOf<Vector3>*>(KavexArrayNew(System::Collections::Generic::ElementClassOf<Vector3>(), 4));
}

bool MaskingMaskEnabled(Mask* mask)
{
    KavexObject* boxed = MaskingCallVirtual(mask, gKavexClassSlot<Mask>, "MaskEnabled", 0, nullptr);
    // The invoked method returns its bool as a boxed object, so the value is read out of the box.
    return *static_cast<bool*>(KavexObjectUnbox(boxed));
}

bool UIRectsOverlapAllowingInverse(Rect a, Rect b)
{
    // Moves the origin to the lower edge when a size is negative: x 10 with width -4 becomes x 6
    // with width 4, the same span from 6 to 10. The parameter is a copy, so the caller's rectangle
    // stays as it was.
    auto normalised = [](Rect r) {
        if (r.m_Width < 0.0f)
        {
            r.m_X += r.m_Width;
            r.m_Width = -r.m_Width;
        }
        if (r.m_Height < 0.0f)
        {
            r.m_Y += r.m_Height;
            r.m_Height = -r.m_Height;
        }
        return r;
    };
    a = normalised(a);
    b = normalised(b);
    // The comparisons are strict, so rectangles that merely share an edge do not overlap.
    return b.get_xMax() > a.get_xMin() && b.get_xMin() < a.get_xMax() && b.get_yMax() > a.get_yMin() && b.get_yMin() < a.get_yMax();
}

// Sets one bit for each enclosing mask: depth 0 gives 0 and depth 3 gives 8 - 1 = 7. Because of
// the wrap, depth 32 gives 0 again.
int32_t StencilBitsBelowDepth(int32_t depth)
{
    // A shift by 32 or more is undefined: the count is taken modulo 32.
    return static_cast<int32_t>((1u << (static_cast<uint32_t>(depth) & 31u)) - 1u);
}

void MaskUtilities::NotifyStencilStateChanged(Component* mask)
{
    NotifyComponentsBelow(mask, gKavexClassSlot<IMaskable>, "RecalculateMasking");
}

void MaskUtilities::Notify2DMaskStateChanged(Component* mask)
{
    NotifyComponentsBelow(mask, gKavexClassSlot<IClippable>, "RecalculateClipping");
}

Transform* MaskUtilities::FindRootSortOverrideCanvas(Transform* start)
{
    ObjectList* canvases = ListPool::Get();
    ComponentsInParents(GameObjectOfComponent(start), gKavexClassSlot<Canvas>, canvases);
    Canvas* found = nullptr;
    // The first canvas in the list that overrides sorting wins. If none does, the loop ends with
    // the last canvas of the list, and with no canvas at all the result is null.
    for (int32_t i = 0; i < canvases->m_Size; ++i)
    {
        found = static_cast<Canvas*>(canvases->get_Item(i));
        if (found->get_overrideSorting())
            break;
    }
    ListPool::Release(canvases);
    return found ? MaskingTransformOf(found) : nullptr;
}

int32_t MaskUtilities::GetStencilDepth(Transform* transform, Transform* stopAfter)
{
    // The walk below begins at the parent, so it would miss a stop that is the transform itself
    // and count masks up to the top.
    if (SameEngineObject(transform, stopAfter))
        return 0;
    int32_t depth = 0;
    ObjectList* masks = ListPool::Get();
    // Starting at the parent leaves out a mask on the transform's own object.
    // Mask::GetModifiedMaterial relies on this to get 0 for an outermost mask.
    for (Transform* t = ParentOfTransform(transform); IsPresentObject(t); t = ParentOfTransform(t))
    {
        masks->Clear();
        ComponentsOfGameObject(GameObjectOfComponent(t), gKavexClassSlot<Mask>, masks);
        for (int32_t i = 0; i < masks->m_Size; ++i)
        {
            auto* mask = static_cast<Mask*>(masks->get_Item(i));
            // The graphic must be active too, since it is what draws the mask into the stencil.
            // MaskEnabled is asked first and guards the use of the graphic.
            if (IsPresentObject(mask) && MaskingMaskEnabled(mask) && mask->get_graphic()->IsActive())
            {
                ++depth;
                // One object adds at most one level, however many masks it carries.
                break;
            }
        }
        // Tested after counting, so a mask on the stop object itself still adds a level.
        if (SameEngineObject(t, stopAfter))
            break;
    }
    ListPool::Release(masks);
    return depth;
}

bool MaskUtilities::IsDescendantOrSelf(Transform* father, Transform* child)
{
    if (!IsPresentObject(father) || !IsPresentObject(child))
        return false;
    // Climbs from the child itself, so a transform counts as its own descendant.
    for (Transform* t = child; IsPresentObject(t); t = ParentOfTransform(t))
    {
        if (t == father)
            return true;
    }
    return false;
}

RectMask2D* MaskUtilities::GetRectMaskForClippable(KavexObject* clippable)
{
    auto* component = static_cast<Component*>(clippable);
    GameObject* own = GameObjectOfComponent(component);
    ObjectList* masks = ListPool::Get();
    ComponentsInParents(own, gKavexClassSlot<RectMask2D>, masks);
    RectMask2D* candidate = nullptr;
    // Stops at the first mask that is active and enabled and sits on another object; a mask beside
    // the clippable does not clip it.
    for (int32_t i = 0; i < masks->m_Size && !candidate; ++i)
    {
        auto* mask = static_cast<RectMask2D*>(masks->get_Item(i));
        if (GameObjectOfComponent(mask) != own && MaskingActiveAndEnabled(mask))
            candidate = mask;
    }
    if (candidate)
    {
        ObjectList* canvases = ListPool::Get();
        ComponentsInParents(own, gKavexClassSlot<Canvas>, canvases);
        // No mask further up is tried after a cut: a canvas that is not above this mask cannot be
        // above one of its ancestors either, so it would cut those off too.
        if (CutOffBySortingCanvas(canvases, MaskingTransformOf(candidate)))
            candidate = nullptr;
        ListPool::Release(canvases);
    }
    ListPool::Release(masks);
    return candidate;
}

void MaskUtilities::GetRectMasksForClip(RectMask2D* clipper, ObjectList* masks)
{
    // The caller's list is reused, so entries from an earlier call must go first.
    masks->Clear();
    GameObject* own = GameObjectOfComponent(clipper);
    ObjectList* found = ListPool::Get();
    ComponentsInParents(own, gKavexClassSlot<RectMask2D>, found);
    if (found->m_Size > 0)
    {
        ObjectList* canvases = ListPool::Get();
        ComponentsInParents(own, gKavexClassSlot<Canvas>, canvases);
        // Runs backwards, so the result is in the reverse of the search order. Unlike
        // GetRectMaskForClippable, this keeps masks on the clipper's own object.
        for (int32_t i = found->m_Size - 1; i >= 0; --i)
        {
            auto* mask = static_cast<RectMask2D*>(found->get_Item(i));
            if (!mask->IsActive())
                continue;
            if (!CutOffBySortingCanvas(canvases, MaskingTransformOf(mask)))
                masks->Add(mask);
        }
        ListPool::Release(canvases);
    }
    ListPool::Release(found);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "IMaskable", IMaskable, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    // NotifyStencilStateChanged looks this method up by its name, so a rename has to be made in
    // both places.
    kx.Abstract<void()>("RecalculateMasking");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "IClippable", IClippable, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<QuarnEngine::GameObject*()>("get_gameObject");
    // Looked up by name from Notify2DMaskStateChanged.
    kx.Abstract<void()>("RecalculateClipping");
    kx.Abstract<QuarnEngine::RectTransform*()>("get_rectTransform");
    kx.Abstract<void(QuarnEngine::Rect, bool)>("Cull");
    kx.Abstract<void(QuarnEngine::Rect, bool)>("SetClipRect");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "MaskUtilities", MaskUtilities, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticMethod<&MaskUtilities::NotifyStencilStateChanged>("NotifyStencilStateChanged");
    kx.StaticMethod<&MaskUtilities::Notify2DMaskStateChanged>("Notify2DMaskStateChanged");
    kx.StaticMethod<&MaskUtilities::FindRootSortOverrideCanvas>("FindRootSortOverrideCanvas");
    kx.StaticMethod<&MaskUtilities::GetStencilDepth>("GetStencilDepth");
    kx.StaticMethod<&MaskUtilities::IsDescendantOrSelf>("IsDescendantOrSelf");
    kx.StaticMethod<&MaskUtilities::GetRectMaskForClippable>("GetRectMaskForClippable");
    kx.StaticMethod<&MaskUtilities::GetRectMasksForClip>("GetRectMasksForClip");
KX_END()
