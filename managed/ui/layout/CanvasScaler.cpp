// QuarnEngine.UI.CanvasScaler: the root canvas's scale factor and reference
// pixels per unit from the screen, written only on change.
#include <algorithm>
#include <cmath>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Works out two numbers for a root canvas and pushes them to it. Handle is the hub: it first looks
// at the canvas's render mode, then at m_UiScaleMode, and hands over to one handler, which ends in
// SetScaleFactor and SetReferencePixelsPerUnit. Those two compare against the m_Prev fields, a
// record of the last values sent, and skip the canvas call when nothing differs. OnEnable has to
// look up the canvas before it calls Handle, and OnDisable sends the default values through the
// same two setters so that the record stays in step with the canvas.
constexpr int32_t kWorldSpaceRenderMode = 2;
constexpr float kSmallestScaleFactor = 0.01f;
constexpr float kSmallestSpriteDPI = 1.0f;
// The reference resolution is a divisor in HandleScaleWithScreenSize, so its setter keeps each
// component at least this far from zero.
constexpr float kSmallestReferenceComponent = 0.00001f;
// What the canvas holds before any scaler writes to it, and again once one is disabled.
constexpr float kCanvasScaleFactor = 1.0f;
constexpr float kCanvasReferencePixelsPerUnit = 100.0f;

// How many of the unit make one inch. An unknown unit gives 1, so the DPI then becomes the scale
// factor undivided.
float UnitsPerInch(int32_t unit)
{
    switch (unit)
    {
    case kUnitCentimeters:
        return 2.54f;
    case kUnitMillimeters:
        return 25.4f;
    case kUnitPoints:
        return 72.0f;
    case kUnitPicas:
        return 6.0f;
    default:
        return 1.0f;
    }
}

// Pushes a component that is too small out to the limit and keeps its sign: -0.000001 becomes
// -0.00001, and 0 becomes +0.00001. NaN fails both comparisons and so also becomes +0.00001.
float AwayFromZero(float component)
{
    if (std::fabs(component) >= kSmallestReferenceComponent)
        return component;
    return component < 0.0f ? -kSmallestReferenceComponent : kSmallestReferenceComponent;
}

// The screen in pixels, or the canvas's own display when it targets another one.
Vector2 ScreenSizeFor(Canvas* canvas)
{
    // Index 0 goes straight to the Screen calls below. So does an index past the end of the
    // display array, or one whose entry is null.
    const int32_t displayIndex = canvas->get_targetDisplay();
    KavexArrayOf<Display*>* displays = displayIndex > 0 ? Display::GetDisplays() : nullptr;
    if (displays && uintptr_t(displayIndex) < displays->m_Length && (*displays)[displayIndex])
    {
        Display* display = (*displays)[displayIndex];
        return Vector2(float(display->get_renderingWidth()), float(display->get_renderingHeight()));
    }
    // Function-local statics: each call site is built on the first call that gets this far and
    // reused after that.
    static const KavexInternalCallSite<int32_t()> width(&gKavexClassSlot<Screen>, "get_width", 0);
    static const KavexInternalCallSite<int32_t()> height(&gKavexClassSlot<Screen>, "get_height", 0);
    return Vector2(float(width()), float(height()));
}

float ScreenDPI()
{
    static const KavexInternalCallSite<float()> dpi(&gKavexClassSlot<Screen>, "get_dpi", 0);
    return dpi();
}
} // namespace

void CanvasScaler::ctor()
{
    UIBehaviour::ctor();
    m_UiScaleMode = kScaleConstantPixels;
    m_ReferencePixelsPerUnit = 100.0f;
    m_ScaleFactor = 1.0f;
    m_ReferenceResolution = Vector2(800.0f, 600.0f);
    m_ScreenMatchMode = kMatchBlendWidthHeight;
    // A weight of 0 follows the width ratio alone, and 1 the height ratio alone.
    m_MatchWidthOrHeight = 0.0f;
    m_PhysicalUnit = kUnitPoints;
    m_FallbackScreenDPI = 96.0f;
    m_DefaultSpriteDPI = 96.0f;
    m_DynamicPixelsPerUnit = 1.0f;
    // The record starts at what an untouched canvas holds. With the defaults above, the first
    // Handle computes 1 and 100, finds both unchanged and writes nothing.
    m_PrevScaleFactor = kCanvasScaleFactor;
    m_PrevReferencePixelsPerUnit = kCanvasReferencePixelsPerUnit;
}

// Only stores the value, with 0.01 as the floor, so 0 becomes 0.01. The canvas gets it when Handle
// next runs in constant pixel mode.
void CanvasScaler::set_scaleFactor(float value)
{
    m_ScaleFactor = std::max(kSmallestScaleFactor, value);
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    m_ReferenceResolution = Vector2(AwayFromZero(value.x), AwayFromZero(value.y));
}

// Kept at 1 or more because HandleConstantPhysicalSize divides by it.
void CanvasScaler::set_defaultSpriteDPI(float value)
{
    m_DefaultSpriteDPI = std::max(kSmallestSpriteDPI, value);
}

void CanvasScaler::OnEnable()
{
    UIBehaviour::OnEnable();
    // The canvas is looked up again on each enable. The reference is stored through the write
    // barrier because m_Canvas is a field of a garbage-collected object.
    KavexGCWriteBarrier(&m_Canvas, GetComponent<Canvas>(static_cast<Component*>(this)));
    Handle();
}

// Going through the setters also resets the m_Prev fields. If the factor was 2, this writes 1 and
// records 1, so the next enable sees that 2 differs and writes it again. Resetting the canvas
// directly would leave 2 on record and the later write would be skipped.
void CanvasScaler::OnDisable()
{
    SetScaleFactor(kCanvasScaleFactor);
    SetReferencePixelsPerUnit(kCanvasReferencePixelsPerUnit);
    UIBehaviour::OnDisable();
}

void CanvasScaler::Handle()
{
    // A nested canvas is left alone; only a root canvas is scaled here.
    if (!IsPresentObject(m_Canvas) || !m_Canvas->get_isRootCanvas())
        return;
    // World space is tested before the scale mode, so m_UiScaleMode has no effect on such a
    // canvas.
    if (m_Canvas->get_renderMode() == kWorldSpaceRenderMode)
    {
        HandleWorldCanvas();
        return;
    }
    switch (m_UiScaleMode)
    {
    case kScaleConstantPixels:
        HandleConstantPixelSize();
        break;
    case kScaleWithScreen:
        HandleScaleWithScreenSize();
        break;
    case kScaleConstantPhysical:
        HandleConstantPhysicalSize();
        break;
    // An unknown mode writes nothing, and the canvas keeps its last values.
    default:
        break;
    }
}

// The screen plays no part here: m_DynamicPixelsPerUnit is used directly as the scale factor.
void CanvasScaler::HandleWorldCanvas()
{
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixelSize()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleScaleWithScreenSize()
{
    const Vector2 size = ScreenSizeFor(m_Canvas);
    // A minimised window has no width or height: every ratio would be zero
    // or the logarithms infinite, so the factor drawn last stays.
    if (size.x > 0.0f && size.y > 0.0f)
    {
        // How many screen pixels there are for each reference unit on an axis: 1600 pixels over a
        // reference of 800 give 2.
        const float widthRatio = size.x / m_ReferenceResolution.x;
        const float heightRatio = size.y / m_ReferenceResolution.y;
        float scale = 0.0f;
        switch (m_ScreenMatchMode)
        {
        case kMatchBlendWidthHeight:
        {
            const float weight = std::clamp(m_MatchWidthOrHeight, 0.0f, 1.0f);
            const float logWidth = std::log2(widthRatio);
            const float logHeight = std::log2(heightRatio);
            // Blending the logarithms makes doubling and halving cancel out. Ratios of 2 and 0.5
            // at weight 0.5 have logs 1 and -1, which meet at 0 and give a scale of 1, where a
            // plain average would give 1.25.
            scale = std::pow(2.0f, logWidth + (logHeight - logWidth) * weight);
            break;
        }
        // The smaller ratio keeps the whole reference area on screen. For 1600x600 against 800x600
        // the ratios are 2 and 1, so the scale is 1 and the canvas gains width.
        case kMatchExpand:
            scale = std::min(widthRatio, heightRatio);
            break;
        // The larger ratio means the canvas never exceeds the reference on either axis. In the
        // same example the scale is 2 and the canvas measures 800x300 units.
        case kMatchShrink:
            scale = std::max(widthRatio, heightRatio);
            break;
        default:
            break;
        }
        SetScaleFactor(scale);
    }
    // Does not depend on the screen size, so it is sent even when the scale was skipped.
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Makes one canvas unit equal one physical unit. At 96 DPI in points the factor is 96 / 72, about
// 1.333; with 100 reference pixels and a sprite DPI of 96, the reference value becomes 100 * 72 /
// 96 = 75.
void CanvasScaler::HandleConstantPhysicalSize()
{
    const float reported = ScreenDPI();
    // A reported DPI of 0 counts as unknown and is replaced by the fallback.
    const float dpi = reported == 0.0f ? m_FallbackScreenDPI : reported;
    const float target = UnitsPerInch(m_PhysicalUnit);
    SetScaleFactor(dpi / target);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * target / m_DefaultSpriteDPI);
}

void CanvasScaler::SetScaleFactor(float scaleFactor)
{
    // Exact comparison is enough: unchanged inputs give the same float again, and any real
    // difference should be written.
    if (scaleFactor == m_PrevScaleFactor)
        return;
    if (IsPresentObject(m_Canvas))
        m_Canvas->set_scaleFactor(scaleFactor);
    // Recorded even when no canvas is present, as can happen when OnDisable runs without one.
    m_PrevScaleFactor = scaleFactor;
}

void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
{
    if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit)
        return;
    if (IsPresentObject(m_Canvas))
        m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
    m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "CanvasScaler", CanvasScaler, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Field("m_UiScaleMode", &Self::m_UiScaleMode, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ReferencePixelsPerUnit", &Self::m_ReferencePixelsPerUnit, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ScaleFactor", &Self::m_ScaleFactor, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ReferenceResolution", &Self::m_ReferenceResolution, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ScreenMatchMode", &Self::m_ScreenMatchMode, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MatchWidthOrHeight", &Self::m_MatchWidthOrHeight, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_PhysicalUnit", &Self::m_PhysicalUnit, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_FallbackScreenDPI", &Self::m_FallbackScreenDPI, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_DefaultSpriteDPI", &Self::m_DefaultSpriteDPI, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_DynamicPixelsPerUnit", &Self::m_DynamicPixelsPerUnit, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // This field and the two below carry no SerializeField, unlike the settings above: the canvas
    // is found on enable, and the record starts from the constructor's defaults.
    kx.Field("m_Canvas", &Self::m_Canvas, kKavexFieldPrivate);
    kx.Field("m_PrevScaleFactor", &Self::m_PrevScaleFactor, kKavexFieldPrivate);
    kx.Field("m_PrevReferencePixelsPerUnit", &Self::m_PrevReferencePixelsPerUnit, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_uiScaleMode)
    KX_METHOD(set_uiScaleMode)
    KX_METHOD(get_referencePixelsPerUnit)
    KX_METHOD(set_referencePixelsPerUnit)
    KX_METHOD(get_scaleFactor)
    KX_METHOD(set_scaleFactor)
    KX_METHOD(get_referenceResolution)
    KX_METHOD(set_referenceResolution)
    KX_METHOD(get_screenMatchMode)
    KX_METHOD(set_screenMatchMode)
    KX_METHOD(get_matchWidthOrHeight)
    KX_METHOD(set_matchWidthOrHeight)
    KX_METHOD(get_physicalUnit)
    KX_METHOD(set_physicalUnit)
    KX_METHOD(get_fallbackScreenDPI)
    KX_METHOD(set_fallbackScreenDPI)
    KX_METHOD(get_defaultSpriteDPI)
    KX_METHOD(set_defaultSpriteDPI)
    KX_METHOD(get_dynamicPixelsPerUnit)
    KX_METHOD(set_dynamicPixelsPerUnit)
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::Update>("Update", kVirtual);
    kx.Method<&Self::Handle>("Handle", kVirtual);
    kx.Method<&Self::HandleWorldCanvas>("HandleWorldCanvas", kVirtual);
    kx.Method<&Self::HandleConstantPixelSize>("HandleConstantPixelSize", kVirtual);
    kx.Method<&Self::HandleScaleWithScreenSize>("HandleScaleWithScreenSize", kVirtual);
    kx.Method<&Self::HandleConstantPhysicalSize>("HandleConstantPhysicalSize", kVirtual);
    KX_METHOD(SetScaleFactor)
    KX_METHOD(SetReferencePixelsPerUnit)
KX_END()
