// QuarnEngine.UI.InputField: editing through the touch keyboard, the
// per-frame step that merges its text, the label that shows the visible
// window of the value, the caret child with its bar or selection boxes,
// blinking, and the values the field reports to layout.
#include <algorithm>
#include <cmath>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/text/TextGenerator.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/CoreModule/CoreTouchScreenKeyboard.h"
#include "managed/ui/controls/ControlObjects.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/controls/InputFieldSupport.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Any status other than this one makes UpdateFrame take the last text and deselect the field.
constexpr int32_t kKeyboardVisible = 0;
// Ends editing like the other non-visible statuses, but also sets m_Canceled.
constexpr int32_t kKeyboardCanceled = 2;
// The caret child is neither saved nor shown in hierarchies.
constexpr int32_t kCaretHideFlags = 52;
constexpr int32_t kRenderModeOverlay = 0;

// True on the platforms where EnsureCaretObject leaves the caret child out, unless the field hides
// the mobile input.
bool KeyboardShowsText()
{
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Application>, "get_platform", 0);
    const int32_t platform = site();
    return platform == 8 || platform == 11 || platform == 31;
}

// These compare exactly, without a tolerance, because SyncCaretRect must copy even the smallest
// difference.
bool SameVector(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
bool SameVector(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameRotation(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Y grows upwards, so the bottom is the top minus the height. The last line gets its leading added
// back, since no line follows it. With topY 0, height 20 and leading 4, an inner line ends at -20
// and the last one at -16.
float LineBottom(TextGenerator* generator, int32_t k)
{
    auto* lines = generator->get_lines();
    const UILineInfo line = lines->get_Item(k);
    float bottom = line.topY - float(line.height);
    if (k == lines->get_Count() - 1)
        bottom += line.leading;
    return bottom;
}

float LineTop(TextGenerator* generator, int32_t k)
{
    return generator->get_lines()->get_Item(k).topY;
}

// Sends the default graphic material through the text's own modification step, so that what the
// text does to its material, such as for masking, applies to the caret too.
Material* CaretMaterialOf(Text* text)
{
    return text->GetModifiedMaterial(Graphic::get_defaultGraphicMaterial());
}

// Releases the helper however the mesh build ends.
struct VertexHelperRelease
{
    VertexHelper* helper;
    ~VertexHelperRelease() { helper->Dispose(); }
};
} // namespace

// The blink coroutine: the caret shown at once, then its phase from the
// unscaled clock each frame while the field is focused and blinks.
struct InputFieldBlink : KavexObject
{
    InputField* m_Field;
    bool m_Started;

    // The first call only shows the caret. Each later call lets BlinkStep set the phase, and a
    // false result from it ends the coroutine.
    bool MoveNext()
    {
        if (!m_Started)
        {
            m_Started = true;
            m_Field->m_CaretShown = true;
            return true;
        }
        if (!m_Field->BlinkStep())
        {
            // Clearing the field's handle lets StartBlinking create a new routine later. While it
            // is set, StartBlinking returns early.
            KavexGCWriteBarrier(&m_Field->m_BlinkRoutine, static_cast<Coroutine*>(nullptr));
            return false;
        }
        return true;
    }
    // A null current value asks the engine to resume the coroutine on the next frame.
    KavexObject* get_Current() { return nullptr; }
    void Reset() {}
};

// ---- Touch keyboard ----

void InputField::OpenKeyboard()
{
    // Set before Open, so the setting is already in place when the keyboard appears.
    if (InputFieldInput::TouchSupported())
        InputFieldKeyboard::SetHideInput(get_mobileInputHidden());
    const bool secure = m_InputType == kInputPassword;
    const bool autocorrection = !secure && m_InputType == kInputAutoCorrect;
    KavexGCWriteBarrier(&m_Keyboard, InputFieldKeyboard::Open(m_Text, m_KeyboardType, autocorrection, m_LineMode != kLineSingle,
                                                              secure, m_CharacterLimit));
    m_KeyboardInPlace = InputFieldKeyboard::AllowsInPlaceEditing();
    MoveTextEnd(false);
}

void InputField::Deselect()
{
    // Calls that come from the keyboard have no event to hand over, so OnDeselect must cope with
    // null.
    OnDeselect(nullptr);
}

// A pending activation takes a whole frame, and keyboard handling starts on the next one. After
// that the caret rect is synced, and a focused field that does not edit in place exchanges text or
// selection with the keyboard. Each path that ends editing goes through Deselect.
void InputField::UpdateFrame()
{
    if (m_ActivateOnNextUpdate)
    {
        if (!m_Focused)
        {
            ActivateNow();
            m_ActivateOnNextUpdate = false;
            return;
        }
        // The field already has focus, so the request is dropped and the frame goes on as usual.
        m_ActivateOnNextUpdate = false;
    }
    // Runs before the focus test, so the caret child follows the text's rect in an unfocused field
    // too.
    SyncCaretRect();
    if (!m_Focused || EditsInPlace())
        return;
    if (!m_Keyboard)
    {
        Deselect();
        return;
    }
    const int32_t status = InputFieldKeyboard::Status(m_Keyboard);
    if (status != kKeyboardVisible)
    {
        // The final text is taken before Deselect, while m_Keyboard can still be read. A read-only
        // field keeps its own value.
        if (!get_readOnly())
            SetText(InputFieldKeyboard::GetText(m_Keyboard), true);
        // Set before Deselect, so the flag already holds while deselection runs.
        if (status == kKeyboardCanceled)
            m_Canceled = true;
        Deselect();
        return;
    }
    KavexString* keyboardText = InputFieldKeyboard::GetText(m_Keyboard);
    // Text is settled before selection. If the texts differ, a read-only field writes its own back
    // and others merge the typed one. Only when they match is the selection synced: the field
    // drives it when the mobile input is hidden, otherwise the keyboard does.
    if (!InputFieldText::Equal(keyboardText, m_Text))
    {
        if (get_readOnly())
            InputFieldKeyboard::SetText(m_Keyboard, m_Text);
        else
        {
            MergeKeyboardText();
            // A newline in submit mode deselects the field during the merge, and the keyboard must
            // not be used after that.
            if (!m_Focused)
                return;
        }
    }
    else if (get_hideMobileInput() && InputFieldKeyboard::CanSetSelection(m_Keyboard))
    {
        // A backward selection reaches the keyboard as the same range forwards.
        const int32_t anchor = EffectiveAnchor();
        const int32_t focus = EffectiveFocus();
        // Anchor 5 and focus 2 become start 2 and length 3.
        InputFieldKeyboard::SetSelection(m_Keyboard, std::min(anchor, focus), std::abs(focus - anchor));
    }
    else if (InputFieldKeyboard::CanGetSelection(m_Keyboard) && !get_hideMobileInput())
        UpdateFromKeyboardSelection();
    // Read a second time because the keyboard may have closed since the first check. Without this
    // the field would stay focused until the next frame.
    const int32_t after = InputFieldKeyboard::Status(m_Keyboard);
    if (after != kKeyboardVisible)
    {
        if (after == kKeyboardCanceled)
            m_Canceled = true;
        Deselect();
    }
}

// Rebuilds m_Text from the keyboard's text one character at a time, so that validation sees each
// character in the context of those accepted before it.
void InputField::MergeKeyboardText()
{
    const std::u16string typed = InputFieldText::Of(InputFieldKeyboard::GetText(m_Keyboard));
    KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
    std::u16string merged;
    for (char16_t c : typed)
    {
        // Both codes become a newline, so the submit test below has one form to look for.
        if (c == u'\r' || c == 3)
            c = u'\n';
        // The callback gets the text accepted so far and its length as the position. For "abc"
        // with b refused, it sees ("", 0, a), ("a", 1, b) and ("a", 1, c), so m_Text must be
        // updated after each accepted character.
        c = ValidateThroughCallback(m_Text, int32_t(merged.size()), c);
        if (c == u'\n' && m_LineMode == kLineMultiSubmit)
        {
            // In this mode a newline submits. The keyboard gets the text accepted before it, and
            // the characters after it are not read.
            InputFieldKeyboard::SetText(m_Keyboard, m_Text);
            Deselect();
            return;
        }
        // Zero is the validator's way of refusing a character.
        if (c == 0)
            continue;
        merged += c;
        KavexGCWriteBarrier(&m_Text, InputFieldText::New(merged));
    }
    // Zero or less means no limit. The cut comes after validation, so refused characters take up
    // no room: with limit 3 and "-" refused, "a-bcd" gives "abc".
    if (m_CharacterLimit > 0 && int32_t(merged.size()) > m_CharacterLimit)
    {
        merged.resize(size_t(m_CharacterLimit));
        KavexGCWriteBarrier(&m_Text, InputFieldText::New(merged));
    }
    // A keyboard that cannot report a selection leaves the caret at the end of the merged text.
    if (InputFieldKeyboard::CanGetSelection(m_Keyboard))
        UpdateFromKeyboardSelection();
    else
        m_FocusPos = m_AnchorPos = int32_t(merged.size());
    // Validation or the limit may have changed the text. Writing it back keeps the next
    // UpdateFrame from finding a difference and merging again.
    if (!InputFieldText::Equal(InputFieldKeyboard::GetText(m_Keyboard), m_Text))
        InputFieldKeyboard::SetText(m_Keyboard, m_Text);
    NotifyValueChanged();
    RefreshLabel();
}

void InputField::UpdateFromKeyboardSelection()
{
    int32_t start = 0;
    int32_t length = 0;
    InputFieldKeyboard::GetSelection(m_Keyboard, start, length);
    // The keyboard reports a start and a length, while the field keeps two positions. Start 2 with
    // length 3 gives anchor 2 and focus 5, so the focus is never before the anchor for a length of
    // zero or more.
    const int32_t end = start + length;
    bool changed = false;
    if (EffectiveAnchor() != start)
    {
        SetEffectiveAnchor(start);
        changed = true;
    }
    if (EffectiveFocus() != end)
    {
        SetEffectiveFocus(end);
        changed = true;
    }
    // An unchanged selection must not restart the blink, or the caret would stay lit on each frame
    // that polls the keyboard.
    if (!changed)
        return;
    m_BlinkStart = ControlObjects::UnscaledTime();
    RefreshLabel();
}

// ---- The label ----

void InputField::RefreshLabel()
{
    // m_InLabelUpdate turns away nested calls while the label is being written. Each path past
    // this point must reset it, or the label would stop updating.
    if (!IsPresentObject(m_TextComponent) || !m_TextComponent->get_font() || m_InLabelUpdate)
        return;
    m_InLabelUpdate = true;
    const std::u16string value = InputFieldText::Of(m_Text);
    const std::u16string composition = InputFieldText::Of(CompositionString());
    std::u16string full = value;
    if (!composition.empty())
    {
        // The composition is shown at the anchor but not stored in m_Text. "abcd" with anchor 2
        // and composition "x" displays as "abxcd". The clamp keeps substr within the value.
        const size_t at = size_t(std::clamp(m_AnchorPos, 0, int32_t(value.size())));
        full = value.substr(0, at) + composition + value.substr(at);
    }
    // Masking comes after the composition is inserted, so that is hidden too. One mask character
    // per original keeps the length, so positions in the value still fit.
    std::u16string shown = m_InputType == kInputPassword ? std::u16string(full.size(), m_AsteriskChar) : full;
    if (IsPresentObject(m_Placeholder))
        ControlObjects::SetBehaviourEnabled(m_Placeholder, full.empty());
    // Without focus the window goes back to the beginning of the text. FitVisibleRange then cuts
    // its end to what fits.
    if (!m_Focused)
    {
        m_VisibleStart = 0;
        m_VisibleEnd = int32_t(value.size());
    }
    if (!full.empty())
    {
        const Rect rect = Api(m_TextComponent->get_rectTransform())->get_rect();
        TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(rect.get_size());
        // Characters outside the rect need metrics as well, since FitVisibleRange may scroll to
        // them.
        settings.generateOutOfBounds = true;
        // This generator lays out the full text, so its indexes count from the start of the value.
        // The label's cached generator holds only the shown slice, with indexes counted from
        // m_VisibleStart.
        if (!m_InputGenerator)
        {
            auto* generator = static_cast<TextGenerator*>(KavexObjectNew(gKavexClassSlot<TextGenerator>));
            generator->ctor();
            KavexGCWriteBarrier(&m_InputGenerator, generator);
        }
        m_InputGenerator->PopulateWithErrors(InputFieldText::New(shown), settings, GameObjectOfComponent(this));
        // Needs the generator filled just above, and must run before the slice is cut.
        FitVisibleRange(EffectiveFocus());
        const int32_t length = int32_t(shown.size());
        const int32_t start = std::clamp(m_VisibleStart, 0, length);
        // The end is kept at or after the start, so the length passed to substr cannot go
        // negative.
        const int32_t end = std::clamp(std::min(m_VisibleEnd, length), start, length);
        shown = shown.substr(size_t(start), size_t(end - start));
        ShowCaret();
    }
    m_TextComponent->set_text(InputFieldText::New(shown));
    // The caret can move while the shown text stays the same, so it is marked separately from the
    // label.
    MarkCaretDirty();
    m_InLabelUpdate = false;
}

// Moves m_VisibleStart and m_VisibleEnd as little as needed to keep the caret in view: by whole
// lines in a multi-line field, by characters in a single-line one. Reads m_InputGenerator, so
// positions count from the start of the value.
void InputField::FitVisibleRange(int32_t caret)
{
    TextGenerator* generator = m_InputGenerator;
    if (!generator || generator->get_lineCount() == 0)
        return;
    const Rect extents = generator->get_rectExtents();
    const float width = extents.get_width();
    const float height = extents.get_height();
    if (get_isMultiLine())
    {
        const int32_t lastLine = generator->get_lineCount() - 1;
        const int32_t caretLine = InputFieldLines::LineOfChar(caret, generator);
        if (caret > m_VisibleEnd)
        {
            m_VisibleEnd = InputFieldLines::LineEndIndex(generator, caretLine);
            const float bottom = LineBottom(generator, caretLine);
            int32_t s = caretLine;
            while (s > 0 && LineTop(generator, s - 1) - bottom <= height)
                --s;
            m_VisibleStart = InputFieldLines::LineStartIndex(generator, s);
            return;
        }
        // The caret is above the window, so its line becomes the first one, and the code below
        // finds the new end.
        if (caret < m_VisibleStart)
            m_VisibleStart = InputFieldLines::LineStartIndex(generator, caretLine);
        int32_t s = InputFieldLines::LineOfChar(m_VisibleStart, generator);
        int32_t e = s;
        const float top = LineTop(generator, s);
        float bottom = LineBottom(generator, e);
        while (e < lastLine)
        {
            bottom = LineBottom(generator, e + 1);
            if (top - bottom > height)
                break;
            ++e;
        }
        m_VisibleEnd = InputFieldLines::LineEndIndex(generator, e);
        // If the text ran out before the height did, earlier lines fill the space that is left. If
        // the loop above broke off, bottom belongs to the line that did not fit, so this stops at
        // once.
        while (s > 0 && LineTop(generator, s - 1) - bottom <= height)
            --s;
        m_VisibleStart = InputFieldLines::LineStartIndex(generator, s);
        return;
    }
    auto* characters = generator->get_characters();
    const int32_t visible = generator->GetVisibleCharacterCount();
    const auto widthOf = [&](int32_t i) { return characters->get_Item(i).charWidth; };
    m_VisibleEnd = std::min(m_VisibleEnd, visible);
    caret = std::clamp(caret, 0, visible);
    float sum = 0.0f;
    // The caret is past the window, or at the end of a scrolled one, so the window is measured
    // backwards from it. With width 25 and six characters of width 10, caret 6 takes characters 5
    // and 4 (sum 20) and stops at 30, giving the range 4 to 6.
    if (caret > m_VisibleEnd || (caret == m_VisibleEnd && m_VisibleStart > 0))
    {
        m_VisibleEnd = caret;
        m_VisibleStart = caret;
        for (int32_t i = caret - 1; i >= 0; --i)
        {
            if (sum + widthOf(i) > width)
                break;
            sum += widthOf(i);
            m_VisibleStart = i;
        }
    }
    else
    {
        if (caret < m_VisibleStart)
            m_VisibleStart = caret;
        // The end drops back to the start with sum still 0, so the loop below measures the whole
        // window again from its first character.
        m_VisibleEnd = m_VisibleStart;
    }
    // Fills the remaining width to the right. After the backward pass, sum already holds the width
    // of the characters before the caret.
    while (m_VisibleEnd < visible)
    {
        sum += widthOf(m_VisibleEnd);
        if (sum > width)
            break;
        ++m_VisibleEnd;
    }
}

bool InputField::IsSelectionInVisibleRange()
{
    // Both ends are inclusive, since a position can lie just after the last visible character.
    const auto inside = [this](int32_t p) { return p >= m_VisibleStart && p <= m_VisibleEnd; };
    return inside(EffectiveAnchor()) && inside(EffectiveFocus());
}

// ---- The caret child and its mesh ----

Transform* InputField::get_transform()
{
    return TransformOfGameObject(GameObjectOfComponent(this));
}

// Only queues the work. The canvas update calls Rebuild later, so several changes before it lead
// to one mesh build.
void InputField::MarkCaretDirty()
{
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(reinterpret_cast<ICanvasElement*>(this));
}

void InputField::Rebuild(CanvasUpdate phase)
{
    // The caret reads the label's generated characters and lines, so it waits for this last phase,
    // after layout and the other graphics.
    if (phase == kCanvasUpdateLatePreRender)
        EnsureCaretObject();
}

void InputField::EnsureCaretObject()
{
    if (KeyboardShowsText() && !get_hideMobileInput())
        return;
    // The child is made once, on the first rebuild that has a text component. Later rebuilds find
    // its renderer and only refill the mesh.
    if (!IsPresentObject(m_CaretRenderer) && IsPresentObject(m_TextComponent))
    {
        GameObject* self = GameObjectOfComponent(this);
        std::u16string name = InputFieldText::Of(NameOfObject(self));
        for (const char* p = kInputFieldCaretSuffix; *p; ++p)
            name += char16_t(*p);
        GameObject* caret = ControlObjects::NewGameObject(InputFieldText::New(name),
                                                             {gKavexClassSlot<RectTransform>, gKavexClassSlot<CanvasRenderer>});
        ControlObjects::SetHideFlags(caret, kCaretHideFlags);
        Transform* caretTransform = TransformOfGameObject(caret);
        Api(caretTransform)->SetParent(ParentOfTransform(m_TextComponent->get_rectTransform()), true);
        // Siblings draw in order, so being first puts the caret and selection boxes behind the
        // text under the same parent.
        Api(caretTransform)->SetAsFirstSibling();
        ControlObjects::SetLayer(caret, ControlObjects::GetLayer(self));
        KavexGCWriteBarrier(&m_CaretRect, static_cast<RectTransform*>(caretTransform));
        KavexGCWriteBarrier(&m_CaretRenderer, GetComponent<CanvasRenderer>(caret));
        // A white texture leaves the vertex colours as they are, so the mesh alone decides the
        // caret and selection colours.
        m_CaretRenderer->SetMaterial(CaretMaterialOf(m_TextComponent), reinterpret_cast<Texture*>(Texture2DApi::get_whiteTexture()));
        auto* layout = static_cast<LayoutElement*>(ControlObjects::AddComponent(caret, gKavexClassSlot<LayoutElement>));
        // The child shares the text's parent, and a layout group there would otherwise give it a
        // place of its own.
        layout->set_ignoreLayout(true);
        SyncCaretRect();
    }
    if (!IsPresentObject(m_CaretRenderer))
        return;
    if (!IsPresentObject(reinterpret_cast<Object*>(m_CaretMesh)))
    {
        auto* mesh = static_cast<Mesh*>(KavexObjectNew(gKavexClassSlot<Mesh>));
        Api(mesh)->ctor();
        KavexGCWriteBarrier(&m_CaretMesh, mesh);
    }
    BuildCaretMesh(m_CaretMesh);
    m_CaretRenderer->SetMesh(m_CaretMesh);
}

// The caret mesh is built in the text's local space, so its rect must match the text's exactly or
// caret and boxes would be drawn out of place.
void InputField::SyncCaretRect()
{
    if (!IsPresentObject(m_TextComponent) || !IsPresentObject(m_CaretRect))
        return;
    RectTransformApi* caret = Api(m_CaretRect);
    RectTransformApi* text = Api(m_TextComponent->get_rectTransform());
    TransformApi* caretTransform = Api(static_cast<Transform*>(m_CaretRect));
    TransformApi* textTransform = Api(static_cast<Transform*>(m_TextComponent->get_rectTransform()));
    const bool same = SameVector(caretTransform->get_localPosition(), textTransform->get_localPosition()) &&
                      SameRotation(caretTransform->get_localRotation(), textTransform->get_localRotation()) &&
                      SameVector(caretTransform->get_localScale(), textTransform->get_localScale()) &&
                      SameVector(caret->get_anchorMin(), text->get_anchorMin()) &&
                      SameVector(caret->get_anchorMax(), text->get_anchorMax()) &&
                      SameVector(caret->get_anchoredPosition(), text->get_anchoredPosition()) &&
                      SameVector(caret->get_sizeDelta(), text->get_sizeDelta()) && SameVector(caret->get_pivot(), text->get_pivot());
    // UpdateFrame calls this every frame. Returning here avoids transform writes when nothing has
    // moved.
    if (same)
        return;
    caretTransform->set_localPosition(textTransform->get_localPosition());
    caretTransform->set_localRotation(textTransform->get_localRotation());
    caretTransform->set_localScale(textTransform->get_localScale());
    caret->set_anchorMin(text->get_anchorMin());
    caret->set_anchorMax(text->get_anchorMax());
    caret->set_anchoredPosition(text->get_anchoredPosition());
    caret->set_sizeDelta(text->get_sizeDelta());
    caret->set_pivot(text->get_pivot());
}

void InputField::RefreshCaretMaterial()
{
    if (IsPresentObject(m_TextComponent) && IsPresentObject(m_CaretRenderer))
        m_CaretRenderer->SetMaterial(CaretMaterialOf(m_TextComponent), reinterpret_cast<Texture*>(Texture2DApi::get_whiteTexture()));
}

void InputField::BuildCaretMesh(Mesh* mesh)
{
    auto* helper = static_cast<VertexHelper*>(KavexObjectNew(gKavexClassSlot<VertexHelper>));
    helper->ctor();
    const VertexHelperRelease release{helper};
    // Without focus the helper stays empty, and filling the mesh from it removes the old caret or
    // selection.
    if (m_Focused && IsPresentObject(m_TextComponent))
    {
        // The shift that moves the text's origin onto a whole pixel. It is added to every vertex,
        // so the caret lines up with the text.
        const Vector2 rounding = m_TextComponent->PixelAdjustPoint(Vector2(0.0f, 0.0f));
        if (EffectiveAnchor() == EffectiveFocus())
            BuildCaretQuad(helper, rounding);
        else
            BuildSelectionBoxes(helper, rounding);
    }
    helper->FillMesh(mesh);
}

// The four corners are kept between rebuilds, and BuildCaretQuad rewrites only their colour and
// position.
void InputField::CreateCaretVerts()
{
    auto* verts = static_cast<KavexArrayOf<UIVertex>*>(KavexArrayNew(gKavexClassSlot<UIVertex>, 4));
    for (uintptr_t i = 0; i < 4; ++i)
        (*verts)[i] = UIVertex{};
    KavexGCWriteBarrier(&m_CaretVerts, verts);
}

void InputField::BuildCaretQuad(VertexHelper* helper, Vector2 rounding)
{
    if (!m_CaretShown)
        return;
    if (!m_CaretVerts)
        CreateCaretVerts();
    // The label's generator knows only the shown slice, so the position is made relative to it:
    // caret 7 with m_VisibleStart 4 becomes 3.
    const int32_t p = std::max(0, EffectiveAnchor() - m_VisibleStart);
    TextGenerator* generator = m_TextComponent->get_cachedTextGenerator();
    if (!generator || generator->get_lineCount() == 0)
        return;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    float x = p < generator->get_characterCount() ? generator->get_characters()->get_Item(p).cursorPos.x : 0.0f;
    // Generator values are in pixels and the mesh is in local units. With 2 pixels per unit, a
    // cursor at 50 lands at 25.
    x /= ppu;
    const Rect rect = Api(m_TextComponent->get_rectTransform())->get_rect();
    x = std::min(x, rect.get_xMax());
    const UILineInfo line = generator->get_lines()->get_Item(InputFieldLines::LineOfChar(p, generator));
    const float top = line.topY / ppu;
    const float h = float(line.height) / ppu;
    const Color32 color(get_caretColor());
    const float w = float(m_CaretWidth);
    // Corners run counter-clockwise from the bottom left.
    const Vector3 corners[4] = {Vector3(x, top - h, 0.0f), Vector3(x + w, top - h, 0.0f), Vector3(x + w, top, 0.0f),
                                Vector3(x, top, 0.0f)};
    const bool rounded = rounding.x != 0.0f || rounding.y != 0.0f;
    for (uintptr_t i = 0; i < 4; ++i)
    {
        UIVertex& vertex = (*m_CaretVerts)[i];
        vertex.color = color;
        vertex.position = corners[i];
        if (rounded)
            vertex.position = vertex.position + Vector3(rounding.x, rounding.y, 0.0f);
    }
    helper->AddUIVertexQuad(m_CaretVerts);
    const float screenHeight = float(ControlObjects::ScreenHeight());
    InputFieldInput::SetCompositionCursorPos(Vector2(x, screenHeight - top));
}

void InputField::BuildSelectionBoxes(VertexHelper* helper, Vector2 rounding)
{
    const int32_t a = std::max(0, EffectiveAnchor() - m_VisibleStart);
    const int32_t f = std::max(0, EffectiveFocus() - m_VisibleStart);
    const int32_t start = std::min(a, f);
    // The last selected character, inclusive. Anchor 5 and focus 2 in an unscrolled field give
    // start 2 and last 4.
    const int32_t last = std::max(a, f) - 1;
    TextGenerator* generator = m_TextComponent->get_cachedTextGenerator();
    if (!generator || generator->get_lineCount() == 0)
        return;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    const Rect rect = Api(m_TextComponent->get_rectTransform())->get_rect();
    auto* characters = generator->get_characters();
    auto* lines = generator->get_lines();
    UIVertex vertex{};
    vertex.color = Color32(m_SelectionColor);
    int32_t k = InputFieldLines::LineOfChar(start, generator);
    int32_t lineEnd = InputFieldLines::LineEndIndex(generator, k);
    int32_t runStart = start;
    const int32_t characterCount = generator->get_characterCount();
    for (int32_t i = start; i <= last && i < characterCount; ++i)
    {
        // One box covers a run of characters and is emitted only at a line's end or the
        // selection's end. If the first line ends at 3, a selection of 2 to 5 gives the boxes 2 to
        // 3 and 4 to 5.
        if (i != lineEnd && i != last)
            continue;
        const UILineInfo line = lines->get_Item(std::clamp(k, 0, lines->get_Count() - 1));
        const float left = characters->get_Item(runStart).cursorPos.x / ppu;
        const float top = line.topY / ppu;
        const UICharInfo end = characters->get_Item(i);
        float right = (end.cursorPos.x + end.charWidth) / ppu;
        const float bottom = top - float(line.height) / ppu;
        // A right edge outside the rect is replaced by the rect's own right edge.
        if (right > rect.get_xMax() || right < rect.get_xMin())
            right = rect.get_xMax();
        // Taken before the corners are added, so the triangles refer to this box: the first uses
        // vertices 0 to 3, the second 4 to 7.
        const int32_t first = helper->get_currentVertCount();
        const Vector3 corners[4] = {Vector3(left, bottom, 0.0f), Vector3(right, bottom, 0.0f), Vector3(right, top, 0.0f),
                                    Vector3(left, top, 0.0f)};
        for (const Vector3& corner : corners)
        {
            vertex.position = corner + Vector3(rounding.x, rounding.y, 0.0f);
            helper->AddVert(vertex);
        }
        helper->AddTriangle(first, first + 1, first + 2);
        helper->AddTriangle(first + 2, first + 3, first);
        runStart = i + 1;
        ++k;
        lineEnd = InputFieldLines::LineEndIndex(generator, k);
    }
}

// ---- Blinking ----

void InputField::ShowCaret()
{
    if (!m_Focused)
        return;
    m_CaretShown = true;
    // Restarts the phase, so the caret stays visible for half a period after each edit or move.
    m_BlinkStart = ControlObjects::UnscaledTime();
    StartBlinking();
}

void InputField::StartBlinking()
{
    if (!m_Focused)
        return;
    // A rate of zero or less means a steady caret, with no coroutine.
    if (m_CaretBlinkRate <= 0.0f)
    {
        m_CaretShown = true;
        return;
    }
    // One routine at a time. It reads the rate and blink start from the field each frame, so a
    // running one picks up changes.
    if (m_BlinkRoutine)
        return;
    auto* routine = static_cast<InputFieldBlink*>(KavexObjectNew(gKavexClassSlot<InputFieldBlink>));
    // Must be set before StartCoroutine, which runs the first MoveNext at once, and that writes
    // through m_Field.
    KavexGCWriteBarrier(&routine->m_Field, this);
    KavexGCWriteBarrier(&m_BlinkRoutine, ControlObjects::StartCoroutine(this, routine));
}

bool InputField::BlinkStep()
{
    if (!m_Focused || m_CaretBlinkRate <= 0.0f)
        return false;
    const float period = 1.0f / m_CaretBlinkRate;
    // The caret is lit for the first half of each period. At rate 2 the period is 0.5 s, so 0.6 s
    // after the start it is shown (remainder 0.1) and at 0.8 s hidden (0.3).
    const bool shown = std::fmod(ControlObjects::UnscaledTime() - m_BlinkStart, period) < period * 0.5f;
    if (shown != m_CaretShown)
    {
        m_CaretShown = shown;
        // Selection boxes do not blink, so a phase change needs no new mesh while there is a
        // selection.
        if (!HasSelection())
            MarkCaretDirty();
    }
    return true;
}

// ---- Screen points and layout ----

Vector2 InputField::ScreenToLocal(Vector2 point)
{
    Canvas* canvas = IsPresentObject(m_TextComponent) ? m_TextComponent->get_canvas() : nullptr;
    if (!IsPresentObject(reinterpret_cast<Object*>(canvas)))
        return point;
    Transform* transform = m_TextComponent->get_rectTransform();
    // In overlay mode screen pixels are also world positions, so no camera is needed.
    if (canvas->get_renderMode() == kRenderModeOverlay)
    {
        const Vector3 local = Api(transform)->InverseTransformPoint(Vector3(point.x, point.y, 0.0f));
        return Vector2(local.x, local.y);
    }
    Camera* camera = canvas->get_worldCamera();
    if (!IsPresentObject(camera))
        return Vector2(0.0f, 0.0f);
    const Ray ray = camera->ScreenPointToRay(Vector3(point.x, point.y, 0.0f));
    // The plane the text lies in. The local point is where the camera's ray through the screen
    // point crosses it, which also holds for a tilted canvas.
    const Plane plane(Api(transform)->get_forward(), Api(transform)->get_position());
    float distance = 0.0f;
    plane.Intersect(ray, distance);
    const Vector3 hit = ray.m_Origin + ray.m_Direction * distance;
    const Vector3 local = Api(transform)->InverseTransformPoint(hit);
    return Vector2(local.x, local.y);
}

float InputField::get_preferredWidth()
{
    if (!IsPresentObject(m_TextComponent))
        return 0.0f;
    const TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2(0.0f, 0.0f));
    // Measures the whole value, not the visible slice. The separate layout generator leaves the
    // cached one alone, whose characters and lines the caret code reads.
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text, settings) / m_TextComponent->get_pixelsPerUnit();
}

float InputField::get_preferredHeight()
{
    if (!IsPresentObject(m_TextComponent))
        return 0.0f;
    const Rect rect = Api(m_TextComponent->get_rectTransform())->get_rect();
    // The height depends on where lines wrap, so the current width is passed in, unlike in
    // get_preferredWidth.
    const TextGenerationSettings settings = m_TextComponent->GetGenerationSettings(Vector2(rect.get_width(), 0.0f));
    return m_TextComponent->get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text, settings) / m_TextComponent->get_pixelsPerUnit();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "InputFieldBlink", InputFieldBlink, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<InputField>();
    // StartCoroutine drives the routine through this interface, so its three methods are
    // registered as virtual below.
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Field", &Self::m_Field, kKavexFieldPrivate);
    kx.Field("m_Started", &Self::m_Started, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
