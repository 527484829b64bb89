// QuarnEngine.UI.AspectRatioFitter: one side from the other, or the parent
// fitted into or covered, at the kept ratio.
#include <cmath>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/LayoutCalls.h"
#include "managed/ui/layout/LayoutRebuilder.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Resizes a rect transform so that its width is its height times a stored ratio. The setters and
// layout entry points lead to UpdateRect, which picks a calculation by mode: one side drives the
// other, or the rect is stretched over its parent and one size delta is corrected. The rect
// transform is looked up once and cached, and the parent's size is read afresh for each
// calculation.
constexpr float kSmallestAspectRatio = 0.001f;

// The ratio sizes are computed with: a zero, negative or NaN ratio would
// divide by zero or flip the rect.
float UsableAspectRatio(float stored)
{
    // NaN needs its own test because every ordered comparison with it is false, so it would slip
    // past the minimum. A stored -2 or 0 gives 0.001, while the field itself keeps the raw value.
    return std::isnan(stored) || stored < kSmallestAspectRatio ? kSmallestAspectRatio : stored;
}
} // namespace

void AspectRatioFitter::ctor()
{
    UIBehaviour::ctor();
    m_AspectRatio = 1.0f;
}

void AspectRatioFitter::set_aspectMode(int32_t value)
{
    if (m_AspectMode == value)
        return;
    m_AspectMode = value;
    UpdateRect();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    // An equal value returns before any layout work. NaN never equals itself, so setting it always
    // recalculates.
    if (m_AspectRatio == value)
        return;
    m_AspectRatio = value;
    UpdateRect();
}

RectTransform* AspectRatioFitter::get_rectTransform()
{
    if (!IsPresentObject(m_Rect))
        KavexGCWriteBarrier(&m_Rect, GetComponent<RectTransform>(static_cast<Component*>(this)));
    return m_Rect;
}

void AspectRatioFitter::OnDisable()
{
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    UIBehaviour::OnDisable();
}

Vector2 AspectRatioFitter::GetParentSize()
{
    RectTransform* own = get_rectTransform();
    RectTransform* parent = own ? AsRectTransform(ParentOfTransform(own)) : nullptr;
    // Without a rect transform as parent the size is zero, so both parent modes collapse the rect
    // to zero size.
    if (!parent)
        return Vector2(0.0f, 0.0f);
    const Rect rect = Api(parent)->get_rect();
    return Vector2(rect.m_Width, rect.m_Height);
}

float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, int32_t axis)
{
    RectTransformApi* rect = Api(get_rectTransform());
    // A size delta is the size beyond the span between the anchors. With a parent 200 wide and
    // anchors 0 and 1, a width of 100 needs 100 - 200 * 1 = -100.
    return size - GetParentSize()[axis] * (rect->get_anchorMax()[axis] - rect->get_anchorMin()[axis]);
}

void AspectRatioFitter::UpdateRect()
{
    RectTransform* own = get_rectTransform();
    if (!IsActive() || !own)
        return;
    RectTransformApi* rect = Api(own);
    const float ratio = UsableAspectRatio(m_AspectRatio);
    switch (m_AspectMode)
    {
    case kAspectWidthControlsHeight:
        rect->SetSizeWithCurrentAnchors(1, rect->get_rect().m_Width / ratio);
        break;
    case kAspectHeightControlsWidth:
        rect->SetSizeWithCurrentAnchors(0, rect->get_rect().m_Height * ratio);
        break;
    case kAspectFitInParent:
    case kAspectEnvelopeParent:
    {
        // The anchors must be stretched before the size delta is computed, since
        // GetSizeDeltaToProduceSize reads them back.
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(1.0f, 1.0f));
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        // The side left at zero keeps the parent's full length.
        Vector2 sizeDelta(0.0f, 0.0f);
        const Vector2 parentSize = GetParentSize();
        // The full parent width, or the full parent height, whichever the mode keeps inside (or around) it.
        if ((parentSize.y * ratio < parentSize.x) != (m_AspectMode == kAspectFitInParent))
            sizeDelta.y = GetSizeDeltaToProduceSize(parentSize.x / ratio, 1);
        else
            sizeDelta.x = GetSizeDeltaToProduceSize(parentSize.y * ratio, 0);
        // For a 200 by 100 parent at ratio 1, fitting gives (-100, 0), a 100 by 100 rect;
        // enveloping gives (0, 100), a 200 by 200 rect.
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    default:
        break;
    }
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "AspectRatioFitter", AspectRatioFitter, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<ILayoutSelfController>();
    kx.Field("m_AspectMode", &Self::m_AspectMode, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_AspectRatio", &Self::m_AspectRatio, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // Registered without SerializeField, unlike the two settings, because get_rectTransform can
    // look it up again.
    kx.Field("m_Rect", &Self::m_Rect, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_aspectMode)
    KX_METHOD(set_aspectMode)
    KX_METHOD(get_aspectRatio)
    KX_METHOD(set_aspectRatio)
    KX_METHOD(get_rectTransform)
    kx.Method<&Self::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    kx.Method<&Self::SetLayoutVertical>("SetLayoutVertical", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
    KX_METHOD(UpdateRect)
    KX_METHOD(GetSizeDeltaToProduceSize)
    KX_METHOD(GetParentSize)
KX_END()
