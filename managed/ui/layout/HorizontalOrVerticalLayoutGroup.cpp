// QuarnEngine.UI.HorizontalOrVerticalLayoutGroup and its row and column: the
// group's sizes from its children's, and the share of room each child gets.
#include <algorithm>
#include "managed/ui/layout/LayoutUtility.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Arranges children in a row or a column with one shared pair of routines, where isVertical and
// the axis together tell whether children are stacked along that axis or lie side by side across
// it. CalcAlongAxis turns the children's sizes into the group's minimum, preferred and flexible
// totals. SetChildrenAlongAxis reads those totals back to divide the real size, so the calculation
// for an axis has to come before its placement. Both measure children through GetChildSizes and
// ScaleOf with the same settings, which keeps the totals and the placed sizes in agreement.
struct ChildSizes
{
    float min;
    float preferred;
    // A weight for sharing out surplus room, not a length.
    float flexible;
};

// What the group's settings use of an axis.
struct AxisSettings
{
    // When false the group only positions the child and leaves its size alone.
    bool controlSize;
    bool forceExpand;
    bool useScale;
};

AxisSettings SettingsOf(HorizontalOrVerticalLayoutGroup* group, int32_t axis)
{
    if (axis == 0)
        return {static_cast<bool>(group->m_ChildControlWidth), static_cast<bool>(group->m_ChildForceExpandWidth),
                static_cast<bool>(group->m_ChildScaleWidth)};
    return {static_cast<bool>(group->m_ChildControlHeight), static_cast<bool>(group->m_ChildForceExpandHeight),
            static_cast<bool>(group->m_ChildScaleHeight)};
}

ChildSizes GetChildSizes(RectTransform* child, int32_t axis, const AxisSettings& settings)
{
    ChildSizes sizes;
    if (settings.controlSize)
    {
        const LayoutSizes reported = LayoutUtility::GetLayoutSizes(child, axis);
        sizes = {reported.min, reported.preferred, reported.flexible};
    }
    else
    {
        // The size delta, not the rect size: a child sized by its anchors counts as its offset.
        const float own = Api(child)->get_sizeDelta()[axis];
        // Minimum equals preferred here, so the child neither shrinks nor grows when the room
        // changes.
        sizes = {own, own, 0.0f};
    }
    // Applies to children of uncontrolled size too: they get a larger slot and are then aligned
    // inside it.
    if (settings.forceExpand)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

// With the setting off, a child counts as unscaled whatever its local scale is.
float ScaleOf(RectTransform* child, int32_t axis, const AxisSettings& settings)
{
    if (!settings.useScale)
        return 1.0f;
    const Vector3 scale = Api(static_cast<Transform*>(child))->get_localScale();
    return axis == 0 ? scale.x : scale.y;
}

// The room across the main axis: at least the child's minimum, at most its
// preferred size (the whole rect when it is flexible).
float ClampToChildRange(float room, float min, float max)
{
    // The minimum is tested first and wins when it exceeds the maximum: room 50 with minimum 80
    // and maximum 60 gives 80.
    if (room < min)
        return min;
    return room > max ? max : room;
}

template <class T>
void SetGroupSetting(HorizontalOrVerticalLayoutGroup* group, T& field, T value)
{
    if (field == value)
        return;
    field = value;
    group->SetDirty();
}

void SetGroupFlag(HorizontalOrVerticalLayoutGroup* group, KavexBoolean& field, bool value)
{
    // Compares truth values, so a write that leaves the flag's meaning unchanged causes no
    // rebuild.
    if (static_cast<bool>(field) == value)
        return;
    field = KavexBoolean::From(value);
    group->SetDirty();
}
} // namespace

void HorizontalOrVerticalLayoutGroup::ctor()
{
    LayoutGroup::ctor();
    m_ChildForceExpandWidth = KavexBoolean::From(true);
    m_ChildForceExpandHeight = KavexBoolean::From(true);
    m_ChildControlWidth = KavexBoolean::From(true);
    m_ChildControlHeight = KavexBoolean::From(true);
}

void HorizontalOrVerticalLayoutGroup::set_spacing(float value) { SetGroupSetting(this, m_Spacing, value); }
void HorizontalOrVerticalLayoutGroup::set_childForceExpandWidth(bool value) { SetGroupFlag(this, m_ChildForceExpandWidth, value); }
void HorizontalOrVerticalLayoutGroup::set_childForceExpandHeight(bool value) { SetGroupFlag(this, m_ChildForceExpandHeight, value); }
void HorizontalOrVerticalLayoutGroup::set_childControlWidth(bool value) { SetGroupFlag(this, m_ChildControlWidth, value); }
void HorizontalOrVerticalLayoutGroup::set_childControlHeight(bool value) { SetGroupFlag(this, m_ChildControlHeight, value); }
void HorizontalOrVerticalLayoutGroup::set_childScaleWidth(bool value) { SetGroupFlag(this, m_ChildScaleWidth, value); }
void HorizontalOrVerticalLayoutGroup::set_childScaleHeight(bool value) { SetGroupFlag(this, m_ChildScaleHeight, value); }

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float padding = PaddingTotal(axis);
    const AxisSettings settings = SettingsOf(this, axis);
    // True when the axis runs across the stacking direction: a column asked about axis 0, or a row
    // asked about axis 1.
    const bool alongOtherAxis = isVertical != (axis == 1);
    // Both totals start from the padding, so a group without children still reports its padding.
    float totalMin = padding;
    float totalPreferred = padding;
    float totalFlexible = 0.0f;
    for (int32_t i = 0; i < m_RectChildren->m_Size; ++i)
    {
        auto* child = static_cast<RectTransform*>(m_RectChildren->get_Item(i));
        ChildSizes sizes = GetChildSizes(child, axis, settings);
        const float scale = ScaleOf(child, axis, settings);
        // The flexible weight is scaled as well, because SetChildrenAlongAxis multiplies the whole
        // child size, its flexible share included, by the scale when it advances.
        sizes = {sizes.min * scale, sizes.preferred * scale, sizes.flexible * scale};
        if (alongOtherAxis)
        {
            // Across the axis the children overlap in extent, so the largest one decides.
            totalMin = std::max(sizes.min + padding, totalMin);
            totalPreferred = std::max(sizes.preferred + padding, totalPreferred);
            totalFlexible = std::max(sizes.flexible, totalFlexible);
        }
        else
        {
            // Each child brings one spacing, one more than there are gaps. Children of 50 and 70
            // with spacing 10 and padding 20 add up to 160, and the step after the loop brings
            // that to 150.
            totalMin += sizes.min + m_Spacing;
            totalPreferred += sizes.preferred + m_Spacing;
            totalFlexible += sizes.flexible;
        }
    }
    // An empty group added no spacing, so there is none to take off.
    if (!alongOtherAxis && m_RectChildren->m_Size > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps preferred from falling below minimum, so the span that SetChildrenAlongAxis divides by
    // is never negative.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = RectSize(axis);
    const float alignment = GetAlignmentOnAxis(axis);
    const AxisSettings settings = SettingsOf(this, axis);
    // Across the stacking direction each child is placed on its own, without regard to its
    // siblings.
    if (isVertical != (axis == 1))
    {
        const float innerSize = size - PaddingTotal(axis);
        for (int32_t i = 0; i < m_RectChildren->m_Size; ++i)
        {
            auto* child = static_cast<RectTransform*>(m_RectChildren->get_Item(i));
            const ChildSizes sizes = GetChildSizes(child, axis, settings);
            const float scale = ScaleOf(child, axis, settings);
            // In a rect of 200 with padding 20 the room is 180: a flexible child gets all 180, and
            // one that is not flexible and prefers 120 gets 120.
            const float required = ClampToChildRange(innerSize, sizes.min, sizes.flexible > 0.0f ? size : sizes.preferred);
            // The start is computed from the scaled size, which is the room the child visibly
            // takes up.
            const float start = StartOffsetInSize(axis, required * scale, size);
            if (settings.controlSize)
                SetChildAlongAxisWithScale(child, axis, start, required, scale);
            else
            {
                // Aligns a child that keeps its own size inside its slot: a slot of 180, a child
                // of 100 and an alignment of 0.5 move it by 40.
                const float offsetInCell = (required - Api(child)->get_sizeDelta()[axis]) * alignment;
                SetChildAlongAxisWithScale(child, axis, start + offsetInCell, scale);
            }
        }
        return;
    }

    float pos = PaddingStart(axis);
    float itemFlexibleMultiplier = 0.0f;
    // Room beyond the preferred total. When it is zero or less, nothing is flexed and children
    // start at the padding.
    const float surplusSpace = size - GetTotalPreferredSize(axis);
    if (surplusSpace > 0.0f)
    {
        // Without flexible children the whole row or column moves by the alignment.
        if (GetTotalFlexibleSize(axis) == 0.0f)
            pos = StartOffsetInSize(axis, GetTotalPreferredSize(axis) - PaddingTotal(axis), size);
        else if (GetTotalFlexibleSize(axis) > 0.0f)
            itemFlexibleMultiplier = surplusSpace / GetTotalFlexibleSize(axis);
    }
    // How far each child goes from its minimum towards its preferred size.
    float minMaxLerp = 0.0f;
    // Equal totals would make the division below 0 / 0 or infinite. Otherwise a size of 150
    // between totals of 100 and 200 gives 0.5, and a size below the minimum is clamped to 0, so
    // children keep their minimum and overflow the rect.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)), 0.0f, 1.0f);
    for (int32_t i = 0; i < m_RectChildren->m_Size; ++i)
    {
        auto* child = static_cast<RectTransform*>(m_RectChildren->get_Item(i));
        const ChildSizes sizes = GetChildSizes(child, axis, settings);
        const float scale = ScaleOf(child, axis, settings);
        // At 0.5, a child with minimum 40 and preferred 80 gets 60.
        float childSize = sizes.min + (sizes.preferred - sizes.min) * minMaxLerp;
        // The multiplier is above 0 only when the rect exceeds the preferred total, so this share
        // comes on top of the preferred size. A surplus of 60 over a total weight of 3 gives 20
        // per unit, and a child of weight 2 grows by 40.
        childSize += sizes.flexible * itemFlexibleMultiplier;
        if (settings.controlSize)
            SetChildAlongAxisWithScale(child, axis, pos, childSize, scale);
        else
        {
            // The slot may be larger or smaller than the child, so this offset can be negative.
            const float offsetInCell = (childSize - Api(child)->get_sizeDelta()[axis]) * alignment;
            SetChildAlongAxisWithScale(child, axis, pos + offsetInCell, scale);
        }
        // Advances by the slot and not by the child's own size, so aligned children do not shift
        // their siblings.
        pos += childSize * scale + m_Spacing;
    }
}

// For a row, axis 0 is the stacking direction, so the widths add up. The base pass runs before
// m_RectChildren is read.
void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

// For a column, axis 0 runs across the stack, so the widest child sets the width.
void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

// Registered as abstract: it holds the settings and the shared routines, while the row and the
// column below are the concrete classes.
KX_CLASS(kUIImage, "QuarnEngine.UI", "HorizontalOrVerticalLayoutGroup", HorizontalOrVerticalLayoutGroup, LayoutGroup)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_Spacing", &Self::m_Spacing, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ChildForceExpandWidth", &Self::m_ChildForceExpandWidth, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ChildForceExpandHeight", &Self::m_ChildForceExpandHeight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ChildControlWidth", &Self::m_ChildControlWidth, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ChildControlHeight", &Self::m_ChildControlHeight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ChildScaleWidth", &Self::m_ChildScaleWidth, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ChildScaleHeight", &Self::m_ChildScaleHeight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_spacing)
    KX_METHOD(set_spacing)
    KX_METHOD(get_childForceExpandWidth)
    KX_METHOD(set_childForceExpandWidth)
    KX_METHOD(get_childForceExpandHeight)
    KX_METHOD(set_childForceExpandHeight)
    KX_METHOD(get_childControlWidth)
    KX_METHOD(set_childControlWidth)
    KX_METHOD(get_childControlHeight)
    KX_METHOD(set_childControlHeight)
    KX_METHOD(get_childScaleWidth)
    KX_METHOD(set_childScaleWidth)
    KX_METHOD(get_childScaleHeight)
    KX_METHOD(set_childScaleHeight)
    KX_METHOD(CalcAlongAxis)
    KX_METHOD(SetChildrenAlongAxis)
KX_END()

namespace
{
// The row and the column register the same members over their own bodies.
template <class Group>
void DescribeRowOrColumn(KavexClassBuilder<Group>& kx)
{
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // The template keyword is required because the type of kx depends on Group; without it the <
    // would be read as a comparison.
    kx.template Method<&Group::ctor>(".ctor");
    kx.template Method<&Group::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    kx.template Method<&Group::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    kx.template Method<&Group::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    kx.template Method<&Group::SetLayoutVertical>("SetLayoutVertical", kVirtual);
}
} // namespace

// Registers methods only, since the serialized settings are already declared on the base class.
KX_CLASS(kUIImage, "QuarnEngine.UI", "HorizontalLayoutGroup", HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
    DescribeRowOrColumn(kx);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "VerticalLayoutGroup", VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
    DescribeRowOrColumn(kx);
KX_END()
