// QuarnEngine.UI.LayoutGroup: the children that take part, the start of a
// block on an axis, the placing of one child, and the dirty rule.
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/core/TextAnchorAlignment.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutCalls.h"
#include "managed/ui/layout/LayoutComponentCache.h"
#include "managed/ui/layout/LayoutRebuilder.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
// Marks the group's rect transform in the frame after the one it started
// in: a change made inside the layout pass waits for the next pass. Its
// first step, run when it is started, only yields.
struct LayoutGroupDelayedSetDirty : KavexObject
{
    // Taken when the routine is started, so the mark goes to the rect the group had then.
    RectTransform* m_Rect;
    // Counts the calls of MoveNext made so far.
    int32_t m_Step;

    bool MoveNext()
    {
        // The first call takes the step from 0 to 1 and yields. The second takes it from 1 to 2,
        // marks the rect and ends. A further call would reach 3 and end without marking again.
        if (m_Step++ == 0)
            return true;
        if (m_Step == 2)
            LayoutRebuilder::MarkLayoutForRebuild(m_Rect);
        return false;
    }
    // Yielding null makes a coroutine resume in the next frame.
    KavexObject* get_Current() { return nullptr; }
    void Reset() {}
};

namespace
{
// Anchor coordinates run from 0 to 1 with y upwards, so (0, 1) is the parent's top left corner.
const Vector2 kTopLeftAnchor(0.0f, 1.0f);

void StartDelayedSetDirty(LayoutGroup* group)
{
    // KavexObjectNew gives an object whose step is relied on to be 0. The rect is a managed
    // reference and so is stored through the write barrier.
    auto* routine = static_cast<LayoutGroupDelayedSetDirty*>(KavexObjectNew(gKavexClassSlot<LayoutGroupDelayedSetDirty>));
    KavexGCWriteBarrier(&routine->m_Rect, group->get_rectTransform());
    static const KavexInternalCallSite<KavexObject*(KavexBehaviour*, System::Collections::IEnumerator*)> start(
        &gKavexClassSlot<KavexBehaviour>, "StartCoroutineManaged2", 1);
    // The cast rests on the class being registered below as an implementer of IEnumerator.
    start(group, reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

// A child takes part unless every ignorer on it, enabled or not, ignores it.
bool TakesPart(RectTransform* child)
{
    // The run is read across calls of LayoutIgnored, which may invoke script bodies. It stays
    // valid because CalculateLayoutInputHorizontal holds a scope open around this call.
    const LayoutComponents components = LayoutComponentsOf(child);
    bool ignored = false;
    for (int32_t i = 0; i < components.count; ++i)
    {
        KavexObject* component = components.At(i);
        if (!(components.KindsAt(i) & kLayoutIgnorerKind))
            continue;
        // One ignorer that answers false settles it: answers of true and then false let the child
        // take part, and later ignorers are not asked.
        if (!LayoutIgnored(component))
            return true;
        ignored = true;
    }
    // Without an ignorer the flag is still false, so the child takes part.
    return !ignored;
}
} // namespace

void LayoutGroup::ctor()
{
    UIBehaviour::ctor();
    // A padding that is already there is kept; only a missing one gets a fresh RectOffset.
    if (!m_Padding)
    {
        auto* padding = static_cast<RectOffset*>(KavexObjectNew(gKavexClassSlot<RectOffset>));
        // KavexObjectNew only allocates, so the constructor is run by hand before the object is
        // stored in the group.
        padding->ctor();
        KavexGCWriteBarrier(&m_Padding, padding);
    }
    // CalculateLayoutInputHorizontal clears this list without testing for null, so the constructor
    // of a derived group has to run this one first.
    KavexGCWriteBarrier(&m_RectChildren, KavexObjectNew(gKavexClassSlot<ObjectList>));
}

void LayoutGroup::set_padding(RectOffset* value)
{
    // Compares the object, not its numbers. Changing the left value of the RectOffset already in
    // use and setting it again makes no mark here.
    if (m_Padding == value)
        return;
    KavexGCWriteBarrier(&m_Padding, value);
    SetDirty();
}

void LayoutGroup::set_childAlignment(int32_t value)
{
    if (m_ChildAlignment == value)
        return;
    m_ChildAlignment = value;
    SetDirty();
}

RectTransform* LayoutGroup::get_rectTransform()
{
    // The rect is looked up on first use and kept. The test is for presence rather than null, so a
    // kept reference to an object that is gone is looked up again.
    if (!IsPresentObject(m_Rect))
        KavexGCWriteBarrier(&m_Rect, GetComponent<RectTransform>(static_cast<Component*>(this)));
    return m_Rect;
}

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    // Cleared before the rect is tested, so a group without a rect ends with an empty list rather
    // than the children of an earlier pass. Nothing else in this class refills the list: a child
    // added or deactivated later shows up at the next horizontal calculation.
    m_RectChildren->Clear();
    RectTransform* rect = get_rectTransform();
    if (!rect)
        return;
    // Keeps the component runs that TakesPart asks for. Inside a rebuild's own scope this one
    // joins it, so the answers are reused by later steps of that rebuild.
    const LayoutComponentScope scope;
    const int32_t childCount = Api(static_cast<Transform*>(rect))->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
    {
        RectTransform* child = AsRectTransform(Api(static_cast<Transform*>(rect))->GetChild(i));
        // Plain transforms give null here. Children inactive in the hierarchy are dropped before
        // their components are asked for, which spares the query.
        if (!child || !IsActiveInHierarchy(GameObjectOfComponent(child)))
            continue;
        if (TakesPart(child))
            m_RectChildren->Add(child);
    }
}

// Each total is a vector holding both axes, and one call writes one component, so the horizontal
// results survive the vertical calculation. It makes no mark, since these are results of a layout
// pass and not settings that call for one.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    (axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y) = totalMin;
    (axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y) = totalPreferred;
    (axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y) = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int32_t axis)
{
    return TextAnchorAlignmentOnAxis(m_ChildAlignment, axis);
}

// A script may set the padding to none: no padding then.
float LayoutGroup::PaddingTotal(int32_t axis)
{
    if (!m_Padding)
        return 0.0f;
    return float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
}

float LayoutGroup::PaddingStart(int32_t axis)
{
    if (!m_Padding)
        return 0.0f;
    return float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
}

float LayoutGroup::RectSize(int32_t axis)
{
    // Any axis other than 0 is taken as vertical, as in the padding helpers above.
    const Rect rect = Api(get_rectTransform())->get_rect();
    return axis == 0 ? rect.m_Width : rect.m_Height;
}

float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    // Reads the rect's size on each call. A caller that already has the size can use
    // StartOffsetInSize directly.
    return StartOffsetInSize(axis, requiredSpaceWithoutPadding, RectSize(axis));
}

float LayoutGroup::StartOffsetInSize(int32_t axis, float requiredSpaceWithoutPadding, float rectSize)
{
    // For a rect of 100, children needing 60 and padding of 10 at the start and 5 at the end, 75
    // is required and 25 is left over. With an alignment of 0.5 the block starts at 10 + 12.5 =
    // 22.5.
    const float requiredSpace = requiredSpaceWithoutPadding + PaddingTotal(axis);
    // Negative when the content does not fit. In the same example a rect of 50 gives -25 and a
    // start of -2.5, so centred content runs over at both ends.
    const float surplusSpace = rectSize - requiredSpace;
    return PaddingStart(axis) + surplusSpace * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos)
{
    SetChildAlongAxisWithScale(rect, axis, pos, 1.0f);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size)
{
    SetChildAlongAxisWithScale(rect, axis, pos, size, 1.0f);
}

void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int32_t axis, float pos, float scaleFactor)
{
    // Tested here as well as in the overload called below, because the size delta is read from the
    // rect first.
    if (!rect)
        return;
    // The size delta is a child's size only along an axis where its anchors coincide; between
    // spread anchors it is the difference from their distance.
    SetChildAlongAxisWithScale(rect, axis, pos, Api(rect)->get_sizeDelta()[axis], scaleFactor);
}

void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int32_t axis, float pos, float size, float scaleFactor)
{
    if (!rect)
        return;
    RectTransformApi* child = Api(rect);
    // Both real axes are handled by a single engine call.
    if (axis == 0 || axis == 1)
    {
        child->PlaceInLayoutAlongAxis(axis, pos, size, scaleFactor);
        return;
    }
    // Any other axis raises where the vector's indexer does, after the anchors.
    child->set_anchorMin(kTopLeftAnchor);
    child->set_anchorMax(kTopLeftAnchor);
    Vector2 sizeDelta = child->get_sizeDelta();
    sizeDelta[axis] = size;
    child->set_sizeDelta(sizeDelta);
    // The scale applies to the room the child takes, not to its size delta.
    Vector2 anchoredPosition = child->get_anchoredPosition();
    const float pivot = child->get_pivot()[axis];
    anchoredPosition[axis] = axis == 0 ? pos + size * pivot * scaleFactor : -pos - size * (1.0f - pivot) * scaleFactor;
    child->set_anchoredPosition(anchoredPosition);
}

bool LayoutGroup::get_isRootLayoutGroup()
{
    Transform* parent = ParentOfTransform(TransformOfGameObject(GameObjectOfComponent(this)));
    // A transform at the top of the hierarchy has no group above it.
    if (!parent)
        return true;
    const LayoutComponentScope scope;
    const LayoutComponents components = LayoutComponentsOf(parent);
    for (int32_t i = 0; i < components.count; ++i)
    {
        // The kind comes from the class alone, so a disabled group on the parent still makes this
        // one not a root. Only the direct parent is looked at: a group two levels up does not
        // count.
        if (components.KindsAt(i) & kLayoutGroupKind)
            return false;
    }
    return true;
}

void LayoutGroup::SetDirty()
{
    if (!IsActive())
        return;
    // While layout is being rebuilt, the mark is put off by a coroutine instead of being made at
    // once. Several changes in one pass each start a coroutine of their own.
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    else
        StartDelayedSetDirty(this);
}

void LayoutGroup::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void LayoutGroup::OnDisable()
{
    // Marks directly, because SetDirty returns early for a group that is no longer active and the
    // children's last placing would then stand without a new layout.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    UIBehaviour::OnRectTransformDimensionsChange();
    // Only a root reacts to its own change of size. A group under another group is resized by that
    // parent's layout, and marking it each time would ask for a further rebuild from within the
    // pass.
    if (get_isRootLayoutGroup())
        SetDirty();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "LayoutGroup", LayoutGroup, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    using PlaceWithoutSize = void (LayoutGroup::*)(QuarnEngine::RectTransform*, int32_t, float);
    using PlaceWithSize = void (LayoutGroup::*)(QuarnEngine::RectTransform*, int32_t, float, float);
    using PlaceScaledWithoutSize = void (LayoutGroup::*)(QuarnEngine::RectTransform*, int32_t, float, float);
    using PlaceScaledWithSize = void (LayoutGroup::*)(QuarnEngine::RectTransform*, int32_t, float, float, float);
    // Abstract, since the vertical calculation and both placing steps are left to derived groups.
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Implements<ILayoutElement>();
    // This interface gives the kind bit that get_isRootLayoutGroup looks for on a parent.
    kx.Implements<ILayoutGroup>();
    kx.Field("m_Padding", &Self::m_Padding, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ChildAlignment", &Self::m_ChildAlignment, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // The fields from here on carry no SerializeField: the rect is looked up, the list is created
    // by the constructor, and the totals come from the calculations.
    kx.Field("m_Rect", &Self::m_Rect, kKavexFieldPrivate);
    kx.Field("m_TotalMinSize", &Self::m_TotalMinSize, kKavexFieldPrivate);
    kx.Field("m_TotalPreferredSize", &Self::m_TotalPreferredSize, kKavexFieldPrivate);
    kx.Field("m_TotalFlexibleSize", &Self::m_TotalFlexibleSize, kKavexFieldPrivate);
    kx.Field("m_RectChildren", &Self::m_RectChildren, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_padding)
    KX_METHOD(set_padding)
    KX_METHOD(get_childAlignment)
    KX_METHOD(set_childAlignment)
    KX_METHOD(get_rectTransform)
    KX_METHOD(get_rectChildren)
    kx.Method<&Self::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    // The calculations have no direct body in LayoutCalls for groups, so layout reaches them
    // through an invoke, and so it does the SetLayout methods below.
    kx.Abstract<void()>("CalculateLayoutInputVertical");
    // LayoutCalls reads these seven getters as plain calls while a derived class leaves all of
    // them alone. Overriding a single one sends that class down the slower path, one operation at
    // a time.
    kx.Method<&Self::get_minWidth>("get_minWidth", kVirtual);
    kx.Method<&Self::get_preferredWidth>("get_preferredWidth", kVirtual);
    kx.Method<&Self::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    kx.Method<&Self::get_minHeight>("get_minHeight", kVirtual);
    kx.Method<&Self::get_preferredHeight>("get_preferredHeight", kVirtual);
    kx.Method<&Self::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    kx.Method<&Self::get_layoutPriority>("get_layoutPriority", kVirtual);
    kx.Abstract<void()>("SetLayoutHorizontal");
    kx.Abstract<void()>("SetLayoutVertical");
    KX_METHOD(GetTotalMinSize)
    KX_METHOD(GetTotalPreferredSize)
    KX_METHOD(GetTotalFlexibleSize)
    KX_METHOD(SetLayoutInputForAxis)
    KX_METHOD(GetAlignmentOnAxis)
    KX_METHOD(GetStartOffset)
    kx.Method<static_cast<PlaceWithoutSize>(&Self::SetChildAlongAxis)>("SetChildAlongAxis");
    // The casts pick one overload each. This one and the next share a signature, but their fourth
    // argument differs: here it is the child's size, there its scale factor.
    kx.Method<static_cast<PlaceWithSize>(&Self::SetChildAlongAxis)>("SetChildAlongAxis");
    kx.Method<static_cast<PlaceScaledWithoutSize>(&Self::SetChildAlongAxisWithScale)>("SetChildAlongAxisWithScale");
    kx.Method<static_cast<PlaceScaledWithSize>(&Self::SetChildAlongAxisWithScale)>("SetChildAlongAxisWithScale");
    KX_METHOD(get_isRootLayoutGroup)
    kx.Method<&Self::SetDirty>("SetDirty");
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
    kx.Method<&Self::OnTransformChildrenChanged>("OnTransformChildrenChanged", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "DelayedSetDirty", LayoutGroupDelayedSetDirty, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<LayoutGroup>();
    // StartDelayedSetDirty passes the object as an IEnumerator, and the coroutine drives it
    // through the three methods registered below.
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Rect", &Self::m_Rect, kKavexFieldPrivate);
    kx.Field("m_Step", &Self::m_Step, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
