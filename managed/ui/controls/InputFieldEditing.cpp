// QuarnEngine.UI.InputField: focus, the key table over popped event records,
// typing and deleting, caret and selection moves, and pointer presses and
// drags. Every position used to cut or insert into the value is first
// clamped to the value: a composition's length may carry the effective
// positions past its end.
#include <algorithm>
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUIUtility.h"
#include "managed/text/TextGenerator.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/CoreModule/CoreTouchScreenKeyboard.h"
#include "managed/ui/controls/ControlObjects.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/controls/InputFieldSupport.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Event types and modifiers of the key events.
constexpr int32_t kEventKeyDown = 4;
constexpr int32_t kEventCommandQuery = 13;
constexpr int32_t kEventCommandExecute = 14;
constexpr int32_t kModifierShift = 1;
constexpr int32_t kModifierControl = 2;
constexpr int32_t kModifierAlt = 4;
constexpr int32_t kModifierCommand = 8;
constexpr int32_t kMacFamily = 1;

// Key codes.
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyA = 97;
constexpr int32_t kKeyC = 99;
constexpr int32_t kKeyV = 118;
constexpr int32_t kKeyX = 120;
constexpr int32_t kKeyDelete = 127;
constexpr int32_t kKeyPadEnter = 271;
constexpr int32_t kKeyUp = 273;
constexpr int32_t kKeyDown = 274;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyLeft = 276;
constexpr int32_t kKeyHome = 278;
constexpr int32_t kKeyEnd = 279;

// The value holds at most one character more than this through typing.
constexpr int32_t kTypingLimit = 16381;

constexpr int32_t kImeAuto = 0;
constexpr int32_t kImeOn = 1;

bool IsSeparator(char16_t c)
{
    for (const char16_t* p = kInputFieldSeparators; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

int32_t Clamp(int32_t value, int32_t length)
{
    return std::clamp(value, 0, length);
}

void CallAppendChar(InputField* field, char16_t c)
{
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<InputField>, "AppendChar", 1);
    KavexMethod* body = KavexObjectGetVirtualMethod(field, declared);
    if (body == declared)
    {
        field->AppendChar(c);
        return;
    }
    void* arguments[] = {&c};
    CoreInvokeOrRaise(body, field, arguments);
}

void CallAppendText(InputField* field, KavexString* text)
{
    static KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<InputField>, "AppendText", 1);
    void* arguments[] = {text};
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(field, declared), field, arguments);
}

Camera* PressCamera(PointerEventData* eventData)
{
    return eventData->get_pressEventCamera();
}
} // namespace

bool InputField::TouchKeyboardSupported()
{
    if (s_TouchKeyboardSupportOverride >= 0)
        return s_TouchKeyboardSupportOverride != 0;
    return InputFieldKeyboard::Supported();
}

// ---- Focus ----

void InputField::ActivateInputField()
{
    if (!IsPresentObject(m_TextComponent) || !m_TextComponent->get_font() || !IsActive() || !IsInteractable())
        return;
    if (m_Focused && m_Keyboard && !InputFieldKeyboard::GetActive(m_Keyboard))
    {
        InputFieldKeyboard::SetActive(m_Keyboard, true);
        InputFieldKeyboard::SetText(m_Keyboard, m_Text);
    }
    m_ActivateOnNextUpdate = true;
}

void InputField::ActivateNow()
{
    EventSystem* system = EventSystem::get_current();
    if (!IsPresentObject(reinterpret_cast<Object*>(system)))
        return;
    GameObject* self = GameObjectOfComponent(this);
    if (!SameEngineObject(system->get_currentSelectedGameObject(), self))
        system->SetSelectedGameObject(self);
    if (TouchKeyboardSupported())
        OpenKeyboard();
    else
    {
        InputFieldInput::SetImeCompositionMode(kImeOn);
        SelectAll();
    }
    m_Focused = true;
    KavexGCWriteBarrier(&m_TextAtFocus, m_Text);
    m_Canceled = false;
    ShowCaret();
    RefreshLabel();
}

void InputField::DeactivateInputField()
{
    if (!m_Focused)
        return;
    m_FocusTransitionDone = false;
    m_Focused = false;
    if (IsPresentObject(m_Placeholder))
        ControlObjects::SetBehaviourEnabled(m_Placeholder, KavexStringGetLength(m_Text) == 0);
    if (IsPresentObject(m_TextComponent) && IsInteractable())
    {
        if (m_Canceled)
            SetText(m_TextAtFocus, true);
        NotifyEndEdit();
        if (m_Keyboard)
        {
            // The field opened this handle: its native record goes with it
            // now rather than at a collection that may not come before exit.
            InputFieldKeyboard::SetActive(m_Keyboard, false);
            InputFieldKeyboard::Destroy(m_Keyboard);
            KavexGCWriteBarrier(&m_Keyboard, static_cast<TouchScreenKeyboard*>(nullptr));
        }
        m_AnchorPos = m_FocusPos = 0;
        InputFieldInput::SetImeCompositionMode(kImeAuto);
    }
    MarkCaretDirty();
}

void InputField::OnSelect(BaseEventData* eventData)
{
    Selectable::OnSelect(eventData);
    if (get_activatesOnSelect())
        ActivateInputField();
}

void InputField::OnPointerClick(PointerEventData* eventData)
{
    if (eventData->button == kInputButtonLeft)
        ActivateInputField();
}

void InputField::OnDeselect(BaseEventData* eventData)
{
    DeactivateInputField();
    Selectable::OnDeselect(eventData);
}

void InputField::OnSubmit(BaseEventData*)
{
    if (IsActive() && IsInteractable() && !m_Focused)
        m_ActivateOnNextUpdate = true;
}

void InputField::DoStateTransition(int32_t state, bool instant)
{
    if (m_FocusTransitionDone)
        state = kSelectionSelected;
    else if (state == kSelectionPressed)
        m_FocusTransitionDone = true;
    Selectable::DoStateTransition(state, instant);
}

// ---- The event pump and the key table ----

void InputField::OnUpdateSelected(BaseEventData* eventData)
{
    if (!m_Focused)
        return;
    bool consumed = false;
    while (Event::PopEvent(m_EventRecord))
    {
        const int32_t rawType = m_EventRecord->get_rawType();
        if (rawType == kEventKeyDown)
        {
            consumed = true;
            if (ProcessKey(m_EventRecord) == kEditFinish)
            {
                DeactivateInputField();
                RefreshLabel();
                break;
            }
            continue;
        }
        const int32_t type = m_EventRecord->get_type();
        if ((type == kEventCommandQuery || type == kEventCommandExecute) &&
            InputFieldText::Equal(m_EventRecord->get_commandName(), KavexStringNew(kInputFieldSelectAllCommand)))
        {
            SelectAll();
            consumed = true;
        }
    }
    if (consumed)
        RefreshLabel();
    if (eventData)
        eventData->Use();
}

int32_t InputField::ProcessKey(Event* event)
{
    const int32_t modifiers = event->get_modifiers();
    const int32_t controlBit = SystemInfo::get_operatingSystemFamily() == kMacFamily ? kModifierCommand : kModifierControl;
    const bool control = (modifiers & controlBit) != 0;
    const bool shift = (modifiers & kModifierShift) != 0;
    const bool controlOnly = control && !(modifiers & kModifierShift) && !(modifiers & kModifierAlt);
    switch (event->get_keyCode())
    {
    case kKeyBackspace: Backspace(); return kEditContinue;
    case kKeyDelete: ForwardDelete(); return kEditContinue;
    case kKeyHome: MoveTextStart(shift); return kEditContinue;
    case kKeyEnd: MoveTextEnd(shift); return kEditContinue;
    case kKeyA:
        if (controlOnly)
        {
            SelectAll();
            return kEditContinue;
        }
        break;
    case kKeyC:
        if (controlOnly)
        {
            Copy();
            return kEditContinue;
        }
        break;
    case kKeyV:
        if (controlOnly)
        {
            CallAppendText(this, GUIUtility::get_systemCopyBuffer());
            RefreshLabel();
            return kEditContinue;
        }
        break;
    case kKeyX:
        if (controlOnly)
        {
            Copy();
            DeleteSelection();
            PushEditToKeyboard();
            NotifyValueChanged();
            RefreshLabel();
            return kEditContinue;
        }
        break;
    case kKeyLeft: MoveLeft(shift, control); return kEditContinue;
    case kKeyRight: MoveRight(shift, control); return kEditContinue;
    case kKeyUp: MoveUp(shift, true); return kEditContinue;
    case kKeyDown: MoveDown(shift, true); return kEditContinue;
    case kKeyReturn:
    case kKeyPadEnter:
        if (m_LineMode != kLineMultiNewline)
            return kEditFinish;
        break;
    case kKeyEscape: m_Canceled = true; return kEditFinish;
    default: break;
    }
    char16_t c = event->get_character();
    if (get_isMultiLine())
    {
        if (c == u'\r' || c == 3)
            c = u'\n';
    }
    else
    {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return kEditContinue;
        if (c == 3)
            c = u'\n';
    }
    if (IsDisplayableChar(c))
        CallAppendChar(this, c);
    if (c == 0 && KavexStringGetLength(CompositionString()) > 0)
        RefreshLabel();
    return kEditContinue;
}

void InputField::Copy()
{
    GUIUtility::set_systemCopyBuffer(m_InputType == kInputPassword ? KavexStringNew("") : SelectedText());
}

bool InputField::IsDisplayableChar(char16_t c)
{
    if (c == 127)
        return false;
    if (c == u'\t' || c == u'\n')
        return true;
    Font* font = IsPresentObject(m_TextComponent) ? m_TextComponent->get_font() : nullptr;
    return font && font->HasCharacter(c);
}

// ---- Typing and deleting ----

void InputField::AppendChar(char16_t c)
{
    if (IsSurrogate(c) || get_readOnly() || KavexStringGetLength(m_Text) > kTypingLimit || !EditsInPlace())
        return;
    const int32_t index = Clamp(std::min(EffectiveFocus(), EffectiveAnchor()), KavexStringGetLength(m_Text));
    if (m_OnValidateInput)
        c = m_OnValidateInput->Invoke(m_Text, index, c);
    else if (m_Validation != kValidationNone)
        c = Validate(m_Text, index, c);
    if (c == 0)
        return;
    InsertChar(c);
}

void InputField::AppendText(KavexString* input)
{
    if (get_readOnly() || !EditsInPlace())
        return;
    const std::u16string text = InputFieldText::Of(input);
    for (char16_t c : text)
        if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            CallAppendChar(this, c);
}

void InputField::InsertChar(char16_t c)
{
    if (get_readOnly())
        return;
    DeleteSelection();
    std::u16string text = InputFieldText::Of(m_Text);
    if (m_CharacterLimit > 0 && int32_t(text.size()) >= m_CharacterLimit)
        return;
    const int32_t at = Clamp(m_AnchorPos, int32_t(text.size()));
    text.insert(size_t(at), 1, c);
    KavexGCWriteBarrier(&m_Text, InputFieldText::New(text));
    const int32_t next = EffectiveAnchor() + 1;
    SetEffectiveAnchor(next);
    SetEffectiveFocus(next);
    PushEditToKeyboard();
    NotifyValueChanged();
}

void InputField::Backspace()
{
    if (get_readOnly())
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        std::u16string text = InputFieldText::Of(m_Text);
        const int32_t anchor = Clamp(EffectiveAnchor(), int32_t(text.size()));
        if (anchor <= 0)
            return;
        text.erase(size_t(anchor - 1), 1);
        KavexGCWriteBarrier(&m_Text, InputFieldText::New(text));
        SetEffectiveAnchor(anchor - 1);
        SetEffectiveFocus(anchor - 1);
    }
    PushEditToKeyboard();
    NotifyValueChanged();
    RefreshLabel();
}

void InputField::ForwardDelete()
{
    if (get_readOnly())
        return;
    if (HasSelection())
        DeleteSelection();
    else
    {
        std::u16string text = InputFieldText::Of(m_Text);
        const int32_t anchor = Clamp(EffectiveAnchor(), int32_t(text.size()));
        if (anchor >= int32_t(text.size()))
            return;
        text.erase(size_t(anchor), 1);
        KavexGCWriteBarrier(&m_Text, InputFieldText::New(text));
    }
    PushEditToKeyboard();
    NotifyValueChanged();
    RefreshLabel();
}

void InputField::DeleteSelection()
{
    if (get_readOnly() || !HasSelection())
        return;
    std::u16string text = InputFieldText::Of(m_Text);
    const int32_t length = int32_t(text.size());
    const int32_t anchor = Clamp(EffectiveAnchor(), length);
    const int32_t focus = Clamp(EffectiveFocus(), length);
    const int32_t from = std::min(anchor, focus);
    text.erase(size_t(from), size_t(std::max(anchor, focus) - from));
    KavexGCWriteBarrier(&m_Text, InputFieldText::New(text));
    if (anchor < focus)
        SetEffectiveFocus(anchor);
    else
        SetEffectiveAnchor(focus);
}

KavexString* InputField::SelectedText()
{
    if (!HasSelection())
        return KavexStringNew("");
    const std::u16string text = InputFieldText::Of(m_Text);
    const int32_t length = int32_t(text.size());
    const int32_t from = Clamp(std::min(EffectiveAnchor(), EffectiveFocus()), length);
    const int32_t to = Clamp(std::max(EffectiveAnchor(), EffectiveFocus()), length);
    return InputFieldText::New(text.substr(size_t(from), size_t(to - from)));
}

void InputField::PushEditToKeyboard()
{
    if (m_Keyboard && EditsInPlace())
        InputFieldKeyboard::SetText(m_Keyboard, m_Text);
}

// ---- Caret and selection moves ----

void InputField::SelectAll()
{
    m_AnchorPos = KavexStringGetLength(m_Text);
    m_FocusPos = 0;
}

void InputField::MoveTextStart(bool shift)
{
    if (shift)
        SetEffectiveFocus(0);
    else
    {
        SetEffectiveAnchor(0);
        SetEffectiveFocus(EffectiveAnchor());
    }
    RefreshLabel();
}

void InputField::MoveTextEnd(bool shift)
{
    const int32_t end = KavexStringGetLength(m_Text);
    if (shift)
        SetEffectiveFocus(end);
    else
    {
        SetEffectiveAnchor(end);
        SetEffectiveFocus(EffectiveAnchor());
    }
    RefreshLabel();
}

void InputField::MoveLeft(bool shift, bool word)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::min(EffectiveAnchor(), EffectiveFocus());
        SetEffectiveAnchor(p);
        SetEffectiveFocus(p);
        return;
    }
    const int32_t p = word ? PrevWordStart() : EffectiveFocus() - 1;
    if (!shift)
        SetEffectiveAnchor(p);
    SetEffectiveFocus(p);
}

void InputField::MoveRight(bool shift, bool word)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::max(EffectiveAnchor(), EffectiveFocus());
        SetEffectiveAnchor(p);
        SetEffectiveFocus(p);
        return;
    }
    const int32_t p = word ? NextWordStart() : EffectiveFocus() + 1;
    if (!shift)
        SetEffectiveAnchor(p);
    SetEffectiveFocus(p);
}

void InputField::MoveUp(bool shift, bool toFirst)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::min(EffectiveAnchor(), EffectiveFocus());
        SetEffectiveAnchor(p);
        SetEffectiveFocus(p);
    }
    const int32_t p = get_isMultiLine() ? CharAboveIndex(EffectiveFocus(), toFirst) : 0;
    if (!shift)
        SetEffectiveAnchor(p);
    SetEffectiveFocus(p);
}

void InputField::MoveDown(bool shift, bool toLast)
{
    if (HasSelection() && !shift)
    {
        const int32_t p = std::max(EffectiveAnchor(), EffectiveFocus());
        SetEffectiveAnchor(p);
        SetEffectiveFocus(p);
    }
    const int32_t p = get_isMultiLine() ? CharBelowIndex(EffectiveFocus(), toLast) : KavexStringGetLength(m_Text);
    if (!shift)
        SetEffectiveAnchor(p);
    SetEffectiveFocus(p);
}

int32_t InputField::NextWordStart()
{
    const std::u16string text = InputFieldText::Of(m_Text);
    const int32_t length = int32_t(text.size());
    const int32_t f = EffectiveFocus();
    if (f + 1 >= length)
        return length;
    for (int32_t i = std::max(f + 1, 0); i < length; ++i)
        if (IsSeparator(text[size_t(i)]))
            return i + 1;
    return length;
}

int32_t InputField::PrevWordStart()
{
    const std::u16string text = InputFieldText::Of(m_Text);
    const int32_t f = EffectiveFocus();
    if (f - 2 < 0)
        return 0;
    for (int32_t i = std::min(f - 2, int32_t(text.size()) - 1); i >= 0; --i)
        if (IsSeparator(text[size_t(i)]))
            return i + 1;
    return 0;
}

// ---- Line lookups ----

namespace InputFieldLines
{
int32_t LineOfChar(int32_t index, TextGenerator* generator)
{
    auto* lines = generator->get_lines();
    const int32_t count = lines->get_Count();
    for (int32_t k = 0; k < count - 1; ++k)
        if (lines->get_Item(k + 1).startCharIdx > index)
            return k;
    return std::max(count - 1, 0);
}

int32_t LineStartIndex(TextGenerator* generator, int32_t line)
{
    auto* lines = generator->get_lines();
    if (lines->get_Count() == 0)
        return 0;
    return lines->get_Item(std::clamp(line, 0, lines->get_Count() - 1)).startCharIdx;
}

int32_t LineEndIndex(TextGenerator* generator, int32_t line)
{
    auto* lines = generator->get_lines();
    line = std::max(line, 0);
    if (line + 1 < lines->get_Count())
        return lines->get_Item(line + 1).startCharIdx - 1;
    return generator->GetVisibleCharacterCount();
}
} // namespace InputFieldLines

int32_t InputField::CharAboveIndex(int32_t index, bool toFirst)
{
    TextGenerator* generator = m_InputGenerator;
    if (!generator || index < 0 || index >= generator->get_characterCount())
        return 0;
    auto* characters = generator->get_characters();
    const float x = characters->get_Item(index).cursorPos.x;
    const int32_t k = InputFieldLines::LineOfChar(index, generator);
    if (k <= 0)
        return toFirst ? 0 : index;
    const int32_t lineStart = generator->get_lines()->get_Item(k).startCharIdx;
    for (int32_t i = generator->get_lines()->get_Item(k - 1).startCharIdx; i < lineStart - 1; ++i)
        if (characters->get_Item(i).cursorPos.x >= x)
            return i;
    return lineStart - 1;
}

int32_t InputField::CharBelowIndex(int32_t index, bool toLast)
{
    const int32_t length = KavexStringGetLength(m_Text);
    TextGenerator* generator = m_InputGenerator;
    if (!generator || index < 0 || index >= generator->GetVisibleCharacterCount())
        return length;
    auto* characters = generator->get_characters();
    const float x = characters->get_Item(index).cursorPos.x;
    const int32_t k = InputFieldLines::LineOfChar(index, generator);
    if (k + 1 >= generator->get_lineCount())
        return toLast ? length : index;
    const int32_t lineEnd = InputFieldLines::LineEndIndex(generator, k + 1);
    for (int32_t i = generator->get_lines()->get_Item(k + 1).startCharIdx; i < lineEnd; ++i)
        if (characters->get_Item(i).cursorPos.x >= x)
            return i;
    return lineEnd;
}

int32_t InputField::LineAtHeight(Vector2 position, TextGenerator* generator)
{
    if (!get_isMultiLine())
        return 0;
    const float y = position.y * m_TextComponent->get_pixelsPerUnit();
    float previousBottom = 0.0f;
    auto* lines = generator->get_lines();
    const int32_t count = lines->get_Count();
    for (int32_t k = 0; k < count; ++k)
    {
        const UILineInfo line = lines->get_Item(k);
        const float top = line.topY;
        const float bottom = top - float(line.height);
        if (y > top)
            return y > top - 0.5f * (top - previousBottom) ? k - 1 : k;
        if (y > bottom)
            return k;
        previousBottom = bottom;
    }
    return count;
}

int32_t InputField::CharIndexAtPosition(Vector2 position)
{
    TextGenerator* generator = m_TextComponent->get_cachedTextGenerator();
    if (generator->get_lineCount() == 0)
        return 0;
    const int32_t k = LineAtHeight(position, generator);
    if (k < 0)
        return 0;
    if (k >= generator->get_lineCount())
        return generator->GetVisibleCharacterCount();
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    auto* characters = generator->get_characters();
    const int32_t end = InputFieldLines::LineEndIndex(generator, k);
    const int32_t visible = generator->GetVisibleCharacterCount();
    for (int32_t i = InputFieldLines::LineStartIndex(generator, k); i < end && i < visible; ++i)
    {
        const UICharInfo info = characters->get_Item(i);
        const float cx = info.cursorPos.x / ppu;
        const float w = info.charWidth / ppu;
        if (position.x - cx < cx + w - position.x)
            return i;
    }
    return end;
}

// ---- Pointer and drag ----

bool InputField::CanDrag(PointerEventData* eventData)
{
    return IsActive() && IsInteractable() && eventData->button == kInputButtonLeft && IsPresentObject(m_TextComponent) &&
           (EditsInPlace() || get_hideMobileInput());
}

void InputField::OnBeginDrag(PointerEventData* eventData)
{
    if (CanDrag(eventData))
        m_Dragging = true;
}

void InputField::OnEndDrag(PointerEventData* eventData)
{
    if (CanDrag(eventData))
        m_Dragging = false;
}

void InputField::OnPointerDown(PointerEventData* eventData)
{
    if (!CanDrag(eventData))
        return;
    EventSystem* system = EventSystem::get_current();
    if (system)
        system->SetSelectedGameObject(GameObjectOfComponent(this), eventData);
    const bool wasFocused = m_Focused;
    Selectable::OnPointerDown(eventData);
    if (!EditsInPlace() && !(m_Keyboard && InputFieldKeyboard::GetActive(m_Keyboard)))
    {
        OnSelect(eventData);
        return;
    }
    if (wasFocused)
    {
        Vector2 local(0.0f, 0.0f);
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_TextComponent->get_rectTransform(), eventData->get_position(),
                                                                 PressCamera(eventData), local);
        const int32_t index = CharIndexAtPosition(local) + m_VisibleStart;
        SetEffectiveAnchor(index);
        SetEffectiveFocus(index);
    }
    RefreshLabel();
    eventData->Use();
}

// The drag-scroll coroutine: a step each frame, moving the selection every
// interval of unscaled time while the drag stays outside the text rect.
struct InputFieldDragScroll : KavexObject
{
    InputField* m_Field;
    PointerEventData* m_Event;
    float m_NextStep;

    bool MoveNext()
    {
        if (ControlObjects::UnscaledTime() < m_NextStep)
            return m_Field->m_Dragging && m_Field->m_DragOutside;
        if (!m_Field->DragScrollStep(m_Event))
        {
            KavexGCWriteBarrier(&m_Field->m_DragRoutine, static_cast<Coroutine*>(nullptr));
            return false;
        }
        m_NextStep = ControlObjects::UnscaledTime() + (m_Field->get_isMultiLine() ? 0.1f : 0.05f);
        return true;
    }
    KavexObject* get_Current() { return nullptr; }
    void Reset() {}
};

void InputField::OnDrag(PointerEventData* eventData)
{
    if (!CanDrag(eventData))
        return;
    RectTransform* textRect = m_TextComponent->get_rectTransform();
    Vector2 local(0.0f, 0.0f);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect, eventData->get_position(), PressCamera(eventData), local);
    SetEffectiveFocus(CharIndexAtPosition(local) + m_VisibleStart);
    MarkCaretDirty();
    m_DragOutside = !RectTransformUtility::RectangleContainsScreenPoint(textRect, eventData->get_position(), PressCamera(eventData));
    if (m_DragOutside && !m_DragRoutine)
    {
        auto* routine = static_cast<InputFieldDragScroll*>(KavexObjectNew(gKavexClassSlot<InputFieldDragScroll>));
        KavexGCWriteBarrier(&routine->m_Field, this);
        KavexGCWriteBarrier(&routine->m_Event, eventData);
        KavexGCWriteBarrier(&m_DragRoutine, ControlObjects::StartCoroutine(this, routine));
    }
    eventData->Use();
}

bool InputField::DragScrollStep(PointerEventData* eventData)
{
    if (!m_Dragging || !m_DragOutside || !IsPresentObject(m_TextComponent))
        return false;
    RectTransform* textRect = m_TextComponent->get_rectTransform();
    Vector2 local(0.0f, 0.0f);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect, eventData->get_position(), PressCamera(eventData), local);
    const Rect rect = Api(textRect)->get_rect();
    if (get_isMultiLine())
    {
        if (local.y > rect.get_yMax())
            MoveUp(true, true);
        else if (local.y < rect.get_yMin())
            MoveDown(true, true);
    }
    else
    {
        if (local.x < rect.get_xMin())
            MoveLeft(true, false);
        else if (local.x > rect.get_xMax())
            MoveRight(true, false);
    }
    RefreshLabel();
    return true;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "InputFieldDragScroll", InputFieldDragScroll, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<InputField>();
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Field", &Self::m_Field, kKavexFieldPrivate);
    kx.Field("m_Event", &Self::m_Event, kKavexFieldPrivate);
    kx.Field("m_NextStep", &Self::m_NextStep, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
