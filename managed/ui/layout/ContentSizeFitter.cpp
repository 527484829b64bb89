// QuarnEngine.UI.ContentSizeFitter: its own size from its layout elements'.
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutRebuilder.h"
#include "managed/ui/layout/LayoutUtility.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
// Resizes its own rect to the minimum or preferred size that LayoutUtility reports, with a
// separate choice for each axis. Changing a fit mode, enabling or disabling does not resize
// anything at once; it marks the rect with LayoutRebuilder. The resizing itself happens in
// HandleSelfFittingAlongAxis, one axis per call, and every path reaches the rect through the
// cached get_rectTransform.
void ContentSizeFitter::ctor()
{
    UIBehaviour::ctor();
}

void ContentSizeFitter::set_horizontalFit(int32_t value)
{
    // Setting the same mode again must not cause another rebuild.
    if (m_HorizontalFit == value)
        return;
    m_HorizontalFit = value;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(int32_t value)
{
    if (m_VerticalFit == value)
        return;
    m_VerticalFit = value;
    SetDirty();
}

// Looks the rect up on first use, and again if the cached object is no longer present.
RectTransform* ContentSizeFitter::get_rectTransform()
{
    if (!IsPresentObject(m_Rect))
        KavexGCWriteBarrier(&m_Rect, GetComponent<RectTransform>(static_cast<Component*>(this)));
    return m_Rect;
}

void ContentSizeFitter::SetDirty()
{
    // While inactive nothing is marked. A mode changed in that state is still stored, and OnEnable
    // marks the rect later.
    if (IsActive())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void ContentSizeFitter::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void ContentSizeFitter::OnDisable()
{
    // Calls the rebuilder directly instead of SetDirty, so the mark does not depend on IsActive.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    const int32_t fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    RectTransform* rect = get_rectTransform();
    // An unconstrained axis keeps whatever size it has.
    if (fitting == kFitUnconstrained || !rect)
        return;
    // Any mode other than unconstrained and minimum is treated as preferred.
    const float size = fitting == kFitMinSize ? LayoutUtility::GetMinSize(rect, axis) : LayoutUtility::GetPreferredSize(rect, axis);
    Api(rect)->SetSizeWithCurrentAnchors(axis, size);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "ContentSizeFitter", ContentSizeFitter, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<ILayoutSelfController>();
    kx.Field("m_HorizontalFit", &Self::m_HorizontalFit, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_VerticalFit", &Self::m_VerticalFit, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // Not serialized, since get_rectTransform can find it again at any time.
    kx.Field("m_Rect", &Self::m_Rect, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_horizontalFit)
    KX_METHOD(set_horizontalFit)
    KX_METHOD(get_verticalFit)
    KX_METHOD(set_verticalFit)
    KX_METHOD(get_rectTransform)
    kx.Method<&Self::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    kx.Method<&Self::SetLayoutVertical>("SetLayoutVertical", kVirtual);
    kx.Method<&Self::SetDirty>("SetDirty");
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
KX_END()
