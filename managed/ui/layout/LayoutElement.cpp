// QuarnEngine.UI.LayoutElement: the sizes it overrides and the marks its
// changes make.
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutCalls.h"
#include "managed/ui/layout/LayoutRebuilder.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Stores a differing value and marks the layout.
template <class T>
void SetLayoutElementValue(LayoutElement* element, T& field, T value)
{
    // NaN is unequal to itself, so setting NaN stores and marks on each call, while setting 0 over
    // -0 does neither.
    if (field == value)
        return;
    // The value is stored even while the element is inactive. SetDirty then drops the mark, and
    // the one made by OnEnable covers the change.
    field = value;
    element->SetDirty();
}

// The element's own rect transform, or null when its transform is none.
RectTransform* OwnRectTransform(Component* component)
{
    // AsRectTransform compares the exact class, so a plain Transform gives null here just as a
    // missing one does.
    return AsRectTransform(TransformOfGameObject(GameObjectOfComponent(component)));
}
} // namespace

void LayoutElement::ctor()
{
    UIBehaviour::ctor();
    // Negative means "not set": ChooseLayoutSizes skips such a size whatever its priority. With -1
    // here at priority 1 and 40 on another element at priority 0, the 40 is chosen.
    m_MinWidth = -1.0f;
    m_MinHeight = -1.0f;
    m_PreferredWidth = -1.0f;
    m_PreferredHeight = -1.0f;
    m_FlexibleWidth = -1.0f;
    m_FlexibleHeight = -1.0f;
    // A size set here wins over one reported at priority 0 even when it is smaller: 20 at priority
    // 1 beats 50 at priority 0.
    m_LayoutPriority = 1;
}

void LayoutElement::set_ignoreLayout(bool value)
{
    // The field is a KavexBoolean rather than a bool, so it is compared and stored through
    // conversions here instead of through SetLayoutElementValue.
    if (static_cast<bool>(m_IgnoreLayout) == value)
        return;
    m_IgnoreLayout = KavexBoolean::From(value);
    SetDirty();
}

void LayoutElement::set_minWidth(float value) { SetLayoutElementValue(this, m_MinWidth, value); }
void LayoutElement::set_minHeight(float value) { SetLayoutElementValue(this, m_MinHeight, value); }
void LayoutElement::set_preferredWidth(float value) { SetLayoutElementValue(this, m_PreferredWidth, value); }
void LayoutElement::set_preferredHeight(float value) { SetLayoutElementValue(this, m_PreferredHeight, value); }
void LayoutElement::set_flexibleWidth(float value) { SetLayoutElementValue(this, m_FlexibleWidth, value); }
void LayoutElement::set_flexibleHeight(float value) { SetLayoutElementValue(this, m_FlexibleHeight, value); }
void LayoutElement::set_layoutPriority(int32_t value) { SetLayoutElementValue(this, m_LayoutPriority, value); }

void LayoutElement::OnEnable()
{
    UIBehaviour::OnEnable();
    // Picks up whatever was changed while the element was inactive, as SetDirty made no mark then.
    SetDirty();
}

void LayoutElement::OnDisable()
{
    // No longer active here, so the mark is made without SetDirty's check:
    // the values the layout used stop counting now.
    LayoutRebuilder::MarkLayoutForRebuild(OwnRectTransform(this));
    UIBehaviour::OnDisable();
}

void LayoutElement::SetDirty()
{
    // ChooseLayoutSizes leaves out a behaviour that is not active and enabled, so its size changes
    // need no rebuild until it is enabled again.
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(OwnRectTransform(this));
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

// The method names below are also keys in LayoutCalls' kKnownBodies, which pairs each with a C++
// body to call directly. A name bound to a different body here needs the same change there, or
// layout goes on running the old one.
KX_CLASS(kUIImage, "QuarnEngine.UI", "LayoutElement", LayoutElement, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // KindsOfClass tests for these two interfaces. The first lets ChooseLayoutSizes ask this
    // component for sizes, the second makes a parent LayoutGroup ask it for get_ignoreLayout.
    kx.Implements<ILayoutElement>();
    kx.Implements<ILayoutIgnorer>();
    // Each FieldAttribute call belongs to the Field call just before it, so the pairs must stay
    // together when fields are added or moved.
    kx.Field("m_IgnoreLayout", &Self::m_IgnoreLayout, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MinWidth", &Self::m_MinWidth, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MinHeight", &Self::m_MinHeight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_PreferredWidth", &Self::m_PreferredWidth, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_PreferredHeight", &Self::m_PreferredHeight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FlexibleWidth", &Self::m_FlexibleWidth, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FlexibleHeight", &Self::m_FlexibleHeight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_LayoutPriority", &Self::m_LayoutPriority, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_ignoreLayout>("get_ignoreLayout", kVirtual);
    kx.Method<&Self::set_ignoreLayout>("set_ignoreLayout", kVirtual);
    // LayoutCalls maps both calculation bodies to DoNothing and flags such components as
    // calculating nothing. Work added to either body would not run from layout until its table
    // entry is changed.
    kx.Method<&Self::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    kx.Method<&Self::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    // A subclass may override any of these getters. The lookup then finds another body, and
    // ChooseLayoutSizes reads that class one operation at a time instead of all sizes in one call.
    kx.Method<&Self::get_minWidth>("get_minWidth", kVirtual);
    kx.Method<&Self::set_minWidth>("set_minWidth", kVirtual);
    kx.Method<&Self::get_minHeight>("get_minHeight", kVirtual);
    kx.Method<&Self::set_minHeight>("set_minHeight", kVirtual);
    kx.Method<&Self::get_preferredWidth>("get_preferredWidth", kVirtual);
    kx.Method<&Self::set_preferredWidth>("set_preferredWidth", kVirtual);
    kx.Method<&Self::get_preferredHeight>("get_preferredHeight", kVirtual);
    kx.Method<&Self::set_preferredHeight>("set_preferredHeight", kVirtual);
    kx.Method<&Self::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    kx.Method<&Self::set_flexibleWidth>("set_flexibleWidth", kVirtual);
    kx.Method<&Self::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    kx.Method<&Self::set_flexibleHeight>("set_flexibleHeight", kVirtual);
    kx.Method<&Self::get_layoutPriority>("get_layoutPriority", kVirtual);
    kx.Method<&Self::set_layoutPriority>("set_layoutPriority", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    kx.Method<&Self::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
    kx.Method<&Self::SetDirty>("SetDirty");
KX_END()
