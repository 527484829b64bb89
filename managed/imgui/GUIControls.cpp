// The GUI's label, texture, box and button controls.
#include <cstddef>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"

namespace QuarnEngine
{
struct Graphics;

namespace
{
// One texture draw as the engine's immediate drawing reads it, by reference.
struct DrawTextureRecord
{
    Rect screenRect;
    Rect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    Color color;
    Vector4 borderWidths;
    Vector4 cornerRadiuses;
    int32_t pass;
    int32_t unused;
    Texture* texture;
    Material* material;
};
// Two 16-byte rectangles and four 4-byte borders put color at 32 + 16 = 48. The color and two
// vectors add 48 more, so pass sits at 96, and pass with unused fills the 8 bytes before the
// pointers at 104 and 112. Adding, removing or reordering a field shifts what the engine reads.
static_assert(offsetof(DrawTextureRecord, color) == 48 && offsetof(DrawTextureRecord, pass) == 96 &&
                  offsetof(DrawTextureRecord, texture) == 104 && offsetof(DrawTextureRecord, material) == 112,
              "the engine reads the record at these offsets");

// Compared with the squared length, so a vector shorter than about 1e-5 counts as zero.
constexpr float kVectorZeroTolerance = 1e-10f;

bool IsRepaint()
{
    return CurrentGUIEvent()->get_type() == kEventRepaint;
}

bool IsZeroVector(Vector4 v)
{
    return v.get_sqrMagnitude() < kVectorZeroTolerance;
}

void DrawTextureNow(DrawTextureRecord& record)
{
    // Being a function-local static, the call site is built once, on the first draw, and reused
    // afterwards.
    static const KavexInternalCallSite<void(DrawTextureRecord&)> site(&gKavexClassSlot<Graphics>, "Internal_DrawTexture", 1);
    site(record);
}
} // namespace

// Decides which part of the screen is covered and which part of the texture is sampled, the latter
// in coordinates from 0 to 1. Aspects are width over height, so position needs a nonzero height.
// An unknown mode returns false and leaves both output rectangles untouched.
bool GUIScaledTextureRects(Rect position, int32_t scaleMode, float imageAspect, Rect& screenRect, Rect& sourceRect)
{
    const float destinationAspect = position.m_Width / position.m_Height;
    switch (scaleMode)
    {
    case kScaleStretchToFill:
        screenRect = position;
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        return true;
    case kScaleAndCrop:
        screenRect = position;
        if (imageAspect < destinationAspect)
        {
            // The image is narrower than the target, so its full width is sampled and the height
            // is cropped evenly. A 1:1 image in a 200 by 100 target has share 1 / 2 = 0.5 and
            // samples (0, 0.25, 1, 0.5).
            const float share = imageAspect / destinationAspect;
            sourceRect = Rect(0.0f, (1.0f - share) * 0.5f, 1.0f, share);
        }
        else
        {
            // The image is at least as wide in proportion, so the sides are cropped instead. A 2:1
            // image in a square target has share 0.5 and samples (0.25, 0, 0.5, 1).
            const float share = destinationAspect / imageAspect;
            sourceRect = Rect(0.5f - share * 0.5f, 0.0f, share, 1.0f);
        }
        return true;
    case kScaleToFit:
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        if (imageAspect < destinationAspect)
        {
            // Here the whole texture is kept and the screen rectangle shrinks. A 1:1 image in a
            // 200 by 100 target at x = 0 has share 0.5, so it starts at 0.5 * 200 * 0.5 = 50 and
            // is 100 wide.
            const float share = imageAspect / destinationAspect;
            screenRect = Rect(position.get_xMin() + (1.0f - share) * position.m_Width * 0.5f, position.get_yMin(), share * position.m_Width,
                              position.m_Height);
        }
        else
        {
            // A 2:1 image in a 100 by 100 target at y = 0 has share 0.5, so it starts at y = 25
            // and is 50 tall.
            const float share = destinationAspect / imageAspect;
            screenRect = Rect(position.get_xMin(), position.get_yMin() + (1.0f - share) * position.m_Height * 0.5f, position.m_Width,
                              share * position.m_Height);
        }
        return true;
    default:
        return false;
    }
}

void GUI::Label(Rect position, KavexString* text)
{
    Label(position, GUIContent::Temp(text), RequireGUIObject(get_skin())->get_label());
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    DoLabel(position, content, style);
}

void GUI::DoLabel(Rect position, GUIContent* content, GUIStyle* style)
{
    // A label takes no control id and acts in Repaint alone.
    if (!IsRepaint())
        return;
    RequireGUIObject(style)->Draw(position, content, false, false, false, false);
    KavexString* tooltip = content ? content->get_tooltip() : nullptr;
    if (!tooltip || tooltip->m_Length == 0)
        return;
    const Vector2 mouse = CurrentGUIEvent()->get_mousePosition();
    // The mouse must also lie in the visible part of the clip; otherwise a label scrolled out of
    // view could still raise its tooltip.
    if (position.Contains(mouse) && GUIClip::get_visibleRect().Contains(mouse))
        GUIStyle::SetMouseTooltip(tooltip, position);
}

void GUI::DrawTexture(Rect position, Texture* image)
{
    DrawTexture(position, image, kScaleStretchToFill);
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode)
{
    DrawTexture(position, image, scaleMode, true);
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend)
{
    // An aspect of 0 asks the last overload to work it out from the texture's own size.
    DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect)
{
    // Only callers that give no color get the GUI's current one; the longer overloads use the
    // color passed in as it is.
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), 0.0f, 0.0f);
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color, float borderWidth,
                      float borderRadius)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, Vector4(borderWidth, borderWidth, borderWidth, borderWidth),
                borderRadius);
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                      Vector4 borderWidths, float borderRadius)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, borderWidths,
                Vector4(borderRadius, borderRadius, borderRadius, borderRadius));
}

void GUI::DrawTexture(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                      Vector4 borderWidths, Vector4 borderRadiuses)
{
    // Every shorter overload ends up here, so the pass check, the Repaint test and the texture
    // check are made in this one place.
    GUIUtility::RequireGUIPass();
    if (!IsRepaint())
        return;
    // Tested after the Repaint check, so a missing texture warns once per repaint and not in every
    // event. A wrapper whose m_CachedPtr is null counts as missing too.
    if (!IsGUIObjectAlive(image))
    {
        DebugLogWarning(KavexStringNew("null texture passed to GUI.DrawTexture"), nullptr);
        return;
    }
    if (imageAspect == 0.0f)
    {
        auto* texture = static_cast<TextureApi*>(image);
        const int32_t height = texture->get_height();
        // A texture without height has no aspect: nothing can be fitted.
        if (height == 0)
            return;
        // Both sizes are converted before dividing: 300 by 200 gives 1.5, where integer division
        // would give 1.
        imageAspect = static_cast<float>(texture->get_width()) / static_cast<float>(height);
    }
    // Fitting into no height divides by zero: there is nothing to draw into.
    if (position.m_Height == 0.0f)
        return;
    // Value-initialised, so the borders, pass and unused, which are not set below, reach the
    // engine as zero.
    DrawTextureRecord record{};
    record.color = color;
    record.borderWidths = borderWidths;
    record.cornerRadiuses = borderRadiuses;
    record.texture = image;
    // alphaBlend matters only for a plain rectangle. As soon as the border widths or the radiuses
    // are not zero, the rounded-rectangle material is used whatever alphaBlend says.
    if (IsZeroVector(borderWidths) && IsZeroVector(borderRadiuses))
        record.material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    else
        record.material = get_roundedRectMaterial();
    if (!GUIScaledTextureRects(position, scaleMode, imageAspect, record.screenRect, record.sourceRect))
        return;
    DrawTextureNow(record);
}

void GUI::Box(Rect position, KavexString* text)
{
    Box(position, GUIContent::Temp(text), RequireGUIObject(get_skin())->get_box());
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    // The id is requested in every event, before the Repaint test, so that the sequence of
    // GetControlID calls stays the same from one event to the next.
    const int32_t id = GUIUtility::GetControlID(GUIBoxHash(), kFocusPassive);
    if (IsRepaint())
        RequireGUIObject(style)->Draw(position, content, id);
}

bool GUI::Button(Rect position, KavexString* text)
{
    return Button(position, GUIContent::Temp(text), RequireGUIObject(get_skin())->get_button());
}

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(GUIButtonHash(), kFocusPassive, position);
    return DoButton(position, id, content, style);
}

bool GUI::DoButton(Rect position, int32_t id, GUIContent* content, GUIStyle* style)
{
    const bool hover = position.Contains(CurrentGUIEvent()->get_mousePosition());
    return DoControl(position, id, false, hover, content, style);
}

// Shared press handling that returns the new state: !on when a click or key press completes,
// otherwise on unchanged. DoButton passes on as false, so a true result means the button was
// pressed in this event.
bool GUI::DoControl(Rect position, int32_t id, bool on, bool hover, GUIContent* content, GUIStyle* style)
{
    Event* current = CurrentGUIEvent();
    switch (current->get_type())
    {
    case kEventMouseDown:
        // Pressing only captures the mouse. The state changes on release, so the user can still
        // cancel by moving off the control first.
        if (position.Contains(current->get_mousePosition()))
        {
            GrabMouseControl(id);
            current->Use();
        }
        return on;
    case kEventMouseUp:
        if (!HasMouseControl(id))
            return on;
        // The capture ends before the position is tested, so a release outside also frees the
        // mouse; it just reports no change.
        ReleaseMouseControl();
        current->Use();
        if (!position.Contains(current->get_mousePosition()))
            return on;
        set_changed(true);
        return !on;
    case kEventMouseDrag:
        // While this control holds the mouse it consumes drags wherever the pointer is, inside the
        // rectangle or not.
        if (HasMouseControl(id))
            current->Use();
        return on;
    case kEventKeyDown:
    {
        constexpr int32_t kHeldModifiers = kModifierAlt | kModifierShift | kModifierCommand | kModifierControl;
        const int32_t key = current->get_keyCode();
        const bool pressKey = key == 32 || key == 13 || key == 271;
        // Needs keyboard focus on this id and none of the four modifiers; other modifier bits are
        // ignored. Unlike the mouse, a key takes effect on the way down, with no capture.
        if ((current->get_modifiers() & kHeldModifiers) != 0 || !pressKey || GUIUtility::get_keyboardControl() != id)
            return on;
        current->Use();
        set_changed(true);
        return !on;
    }
    case kEventRepaint:
        RequireGUIObject(style)->Draw(position, content, id, on, hover);
        return on;
    default:
        return on;
    }
}

bool GUI::DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, int32_t focusType)
{
    // Unlike DoControl, this reports true for as long as the button is held: in each Repaint with
    // the pointer inside, and once more on a release inside. It never calls set_changed.
    const int32_t id = GUIUtility::GetControlID(GUIRepeatButtonHash(), focusType, position);
    Event* current = CurrentGUIEvent();
    const bool inside = position.Contains(current->get_mousePosition());
    switch (current->GetTypeForControl(id))
    {
    case kEventMouseDown:
        if (inside)
        {
            GUIUtility::set_hotControl(id);
            current->Use();
        }
        return false;
    case kEventMouseUp:
        if (GUIUtility::get_hotControl() != id)
            return false;
        // Cleared even when the pointer has left the button; otherwise the control would stay hot
        // after the release.
        GUIUtility::set_hotControl(0);
        current->Use();
        return inside;
    case kEventRepaint:
        RequireGUIObject(style)->Draw(position, content, id, false, inside);
        return id == GUIUtility::get_hotControl() && inside;
    default:
        return false;
    }
}
} // namespace QuarnEngine
