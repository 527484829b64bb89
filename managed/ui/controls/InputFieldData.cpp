// QuarnEngine.UI.InputField: its stored fields and their former names, the
// properties, the content-type presets, the text setter and the character
// validation rules.
#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreTouchScreenKeyboard.h"
#include "managed/imgui/Event.h"
#include "managed/text/TextGenerator.h"
#include "managed/text/TextRenderingModuleTypes.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/controls/ControlMarkers.h"
#include "managed/ui/controls/ControlObjects.h"
#include "managed/ui/controls/InputField.h"
#include "managed/ui/controls/InputFieldSupport.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/ui/layout/LayoutInterfaces.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kEndEditMarker[] = "InputField.onEndEdit";
constexpr char kValueChangedMarker[] = "InputField.onValueChanged";

// The names are arrays at namespace scope because UIFormerName takes the name as a template
// argument, and C++ does not accept a string literal there.
constexpr char kFormerInputType[] = "inputType";
constexpr char kFormerAsteriskChar[] = "asteriskChar";
constexpr char kFormerKeyboardType[] = "keyboardType";
constexpr char kFormerHideMobileInput[] = "hideMobileInput";
constexpr char kFormerValidation[] = "validation";
constexpr char kFormerOnSubmit[] = "onSubmit";
constexpr char kFormerMOnSubmit[] = "m_OnSubmit";
constexpr char kFormerEndEdit[] = "m_EndEdit";
constexpr char kFormerOnValueChange[] = "onValueChange";
constexpr char kFormerMOnValueChange[] = "m_OnValueChange";
constexpr char kFormerOnValidateInput[] = "onValidateInput";
constexpr char kFormerSelectionColor[] = "selectionColor";
constexpr char kFormerValue[] = "mValue";

// Horizontal overflow of a text: wrapping or running on.
constexpr int32_t kHorizontalWrap = 0;
constexpr int32_t kHorizontalOverflow = 1;

constexpr char16_t kMinus = u'-';
constexpr char16_t kFullStop = u'.';
constexpr char16_t kComma = u',';
constexpr char16_t kSpace = u' ';
constexpr char16_t kApostrophe = u'\'';
constexpr char16_t kAtSign = u'@';

// The characters an e-mail address takes besides letters, digits, the at
// sign and the full stop.
constexpr char16_t kEmailSpecialCharacters[] = u"!#$%&'*+-/=?^_`{|}~";

// Covers ASCII alone, unlike IsLetter below: u'é' is refused by the alphanumeric and e-mail rules,
// while the person-name rule can accept it as a letter.
bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Letter classes and casing of the Unicode letters, through the C library's
// UTF-8 character tables (ASCII alone where the system has none).
locale_t LetterLocale()
{
    // Made on the first call and kept for the life of the process. newlocale returns 0 when the
    // system lacks the named locale, so the plain "C" one is tried next. Because the object is
    // passed explicitly to the calls below, the process-wide setlocale has no influence on
    // validation.
    static locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    return locale;
}
bool IsLetter(char16_t c) { return iswalpha_l(wint_t(c), LetterLocale()) != 0; }
bool IsUpper(char16_t c) { return iswupper_l(wint_t(c), LetterLocale()) != 0; }
bool IsLower(char16_t c) { return iswlower_l(wint_t(c), LetterLocale()) != 0; }
// A character without a counterpart in the other case comes back unchanged, so callers need no
// test of their own.
char16_t ToUpper(char16_t c) { return char16_t(towupper_l(wint_t(c), LetterLocale())); }
char16_t ToLower(char16_t c) { return char16_t(towlower_l(wint_t(c), LetterLocale())); }

// The loop stops at the terminating zero before comparing it, so a zero character is not reported
// as special.
bool EmailSpecial(char16_t c)
{
    for (const char16_t* p = kEmailSpecialCharacters; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

// The call site is a function-local static, set up on the first call and reused afterwards.
// Callers compare the result with plain platform numbers.
int32_t ApplicationPlatform()
{
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Application>, "get_platform", 0);
    return site();
}

// Gates the side effects of the setters: the true result means the field really changed, and only
// then do they refresh, restart or switch the content type. The field already holds the new value
// when the caller acts on the result.
template <class Value>
bool StoreIfChanged(Value& field, Value value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Compares the channels exactly, without a tolerance, so even the smallest change of alpha counts
// as a new color.
bool SameColor(const Color& a, const Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

int32_t InputField::s_TouchKeyboardSupportOverride = -1;

char16_t ValidateInputCallback::Invoke(KavexString* text, int32_t charIndex, char16_t addedChar)
{
    // The method is looked up once by name and parameter count. The two value arguments are passed
    // by address and the string as the reference itself, which is why the array mixes pointers to
    // locals with a plain object pointer. The character comes back boxed; a null result is read as
    // 0, which refuses the character.
    static KavexMethod* invoke = CoreFindDeclaredMethod(gKavexClassSlot<ValidateInputCallback>, "Invoke", 3);
    void* arguments[] = {text, &charIndex, &addedChar};
    KavexObject* result = CoreInvokeOrRaise(invoke, this, arguments);
    return result ? *static_cast<char16_t*>(KavexObjectUnbox(result)) : char16_t(0);
}

void InputEndEditEvent::ctor()
{
    // Runs the parameterless base constructor on this same object through its runtime method,
    // which is looked up once and then reused.
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<KavexString*>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

void InputValueChangedEvent::ctor()
{
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<KavexString*>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

// Plain values are assigned directly, while object references go through KavexGCWriteBarrier so
// that the collector learns of them; a new reference field must be stored the same way. Both
// events are created here, so a freshly constructed field has them before anyone subscribes.
void InputField::ctor()
{
    m_AsteriskChar = u'*';
    // An opaque dark grey, about 0.2 per channel. It is used when the custom flag is set or no
    // text component is present; see get_caretColor.
    m_CaretColor = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f);
    // A light blue at about three quarters opacity (192 / 255 is roughly 0.75).
    m_SelectionColor = Color(168.0f / 255.0f, 206.0f / 255.0f, 1.0f, 192.0f / 255.0f);
    KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
    m_CaretBlinkRate = 0.85f;
    m_CaretWidth = 1;
    KavexGCWriteBarrier(&m_TextAtFocus, KavexStringNew(""));
    auto* endEdit = static_cast<InputEndEditEvent*>(KavexObjectNew(gKavexClassSlot<InputEndEditEvent>));
    endEdit->ctor();
    KavexGCWriteBarrier(&m_OnEndEdit, endEdit);
    auto* valueChanged = static_cast<InputValueChangedEvent*>(KavexObjectNew(gKavexClassSlot<InputValueChangedEvent>));
    valueChanged->ctor();
    KavexGCWriteBarrier(&m_OnValueChanged, valueChanged);
    KavexGCWriteBarrier(&m_EventRecord, NewEvent());
    Selectable::ctor();
    ApplyOverflowMode();
}

// ---- Properties ----

void InputField::set_textComponent(Text* value)
{
    if (IsPresentObject(m_TextComponent))
        UnregisterTextHandlers();
    if (m_TextComponent == value)
        return;
    KavexGCWriteBarrier(&m_TextComponent, value);
    // The overflow setting lives on the text component but follows from this field's line mode, so
    // a newly assigned component must be given it.
    ApplyOverflowMode();
    if (IsPresentObject(m_TextComponent))
        RegisterTextHandlers();
}

void InputField::set_placeholder(Graphic* value)
{
    KavexGCWriteBarrier(&m_Placeholder, value);
}

void InputField::set_contentType(int32_t value)
{
    // Choosing the type already in force does nothing. That is enough because the setters for
    // input type, keyboard and validation switch to Custom on a change, so choosing a preset type
    // again afterwards is a real change and reapplies its row.
    if (StoreIfChanged(m_ContentType, value))
        ApplyContentType();
}

void InputField::set_inputType(int32_t value)
{
    // The value is stored first and the type switched afterwards. Custom has no preset row, so
    // ApplyContentType leaves the value just stored alone. The two setters below rely on the same
    // order.
    if (StoreIfChanged(m_InputType, value))
        SetCustomContentType();
}

void InputField::set_keyboardType(int32_t value)
{
    if (StoreIfChanged(m_KeyboardType, value))
        SetCustomContentType();
}

void InputField::set_validation(int32_t value)
{
    if (StoreIfChanged(m_Validation, value))
        SetCustomContentType();
}

void InputField::set_lineMode(int32_t value)
{
    if (!StoreIfChanged(m_LineMode, value))
        return;
    // Standard and Autocorrected survive a change of line mode because their presets do not fix
    // one. The other presets demand a single line, so a change makes them Custom.
    MarkCustomUnless({kContentStandard, kContentAutocorrected});
    // Needed even though a switch to Custom applies the overflow too: for the two allowed types,
    // and when the type is Custom already, MarkCustomUnless returns without doing so.
    ApplyOverflowMode();
}

void InputField::set_asteriskChar(char16_t value)
{
    if (StoreIfChanged(m_AsteriskChar, value))
        RefreshLabel();
}

void InputField::set_characterLimit(int32_t value)
{
    // Negative limits are stored as 0, which SetText treats as no limit. Setting -5 on a field
    // whose limit is 0 is therefore no change and returns here.
    if (!StoreIfChanged(m_CharacterLimit, std::max(0, value)))
        return;
    RefreshLabel();
    if (m_Keyboard)
        InputFieldKeyboard::SetCharacterLimit(m_Keyboard, value);
}

bool InputField::get_mobileInputHidden()
{
    // The stored flag decides only on the three platforms listed. On the others the answer is
    // true, whatever m_HideMobileInput holds.
    const int32_t platform = ApplicationPlatform();
    const bool keyboardShowsText = platform == 8 || platform == 11 || platform == 31;
    return !keyboardShowsText || get_hideMobileInput();
}

bool InputField::get_activatesOnSelect()
{
    return ApplicationPlatform() != 31;
}

void InputField::set_caretBlinkRate(float value)
{
    // The order of the two conditions matters: the store comes first, so the rate is kept even
    // while the field is not focused. Only a focused field has its blinking restarted.
    if (StoreIfChanged(m_CaretBlinkRate, value) && m_Focused)
        StartBlinking();
}

void InputField::set_caretWidth(int32_t value)
{
    if (StoreIfChanged(m_CaretWidth, value))
        MarkCaretDirty();
}

Color InputField::get_caretColor()
{
    // Without the custom flag the caret follows the text component's color, read afresh on each
    // call. The stored color also serves as the fallback when there is no component to ask.
    if (get_useCustomCaretColor() || !IsPresentObject(m_TextComponent))
        return m_CaretColor;
    return m_TextComponent->get_color();
}

void InputField::set_caretColor(Color value)
{
    if (SameColor(m_CaretColor, value))
        return;
    // Stored even while the custom flag is off, so the color is ready when set_useCustomCaretColor
    // turns it on.
    m_CaretColor = value;
    MarkCaretDirty();
}

void InputField::set_useCustomCaretColor(bool value)
{
    if (get_useCustomCaretColor() == value)
        return;
    m_UseCustomCaretColor = KavexBoolean::From(value);
    MarkCaretDirty();
}

void InputField::set_selectionColor(Color value)
{
    if (SameColor(m_SelectionColor, value))
        return;
    m_SelectionColor = value;
    MarkCaretDirty();
}

void InputField::set_onEndEdit(InputEndEditEvent* value)
{
    // Null may be stored here: NotifyEndEdit tests the event before invoking it, and
    // NotifyValueChanged does the same for its own.
    KavexGCWriteBarrier(&m_OnEndEdit, value);
}

void InputField::set_onValueChanged(InputValueChangedEvent* value)
{
    KavexGCWriteBarrier(&m_OnValueChanged, value);
}

void InputField::set_onValidateInput(ValidateInputCallback* value)
{
    // While a callback is set it replaces the built-in rules instead of adding to them. Changing
    // it does not validate the present text again.
    KavexGCWriteBarrier(&m_OnValidateInput, value);
}

// ---- Positions ----

KavexString* InputField::CompositionString()
{
    // Turns a null composition into an empty string, so the position methods can take its length
    // without a test.
    KavexString* composition = InputFieldInput::CompositionString();
    return composition ? composition : KavexStringNew("");
}

// Both effective ends are shifted by the same composition length, so their difference, which
// HasSelection relies on, stays that of the stored positions. With a stored anchor of 3 and two
// characters being composed the result is 5.
int32_t InputField::EffectiveAnchor()
{
    return m_AnchorPos + KavexStringGetLength(CompositionString());
}

int32_t InputField::EffectiveFocus()
{
    return m_FocusPos + KavexStringGetLength(CompositionString());
}

// The upper bound is the length itself and not the last index, because a position lies between
// characters and may follow the last one. For a text of 5 characters, 9 becomes 5 and -1 becomes
// 0.
void InputField::SetEffectiveAnchor(int32_t value)
{
    m_AnchorPos = std::clamp(value, 0, KavexStringGetLength(m_Text));
}

void InputField::SetEffectiveFocus(int32_t value)
{
    m_FocusPos = std::clamp(value, 0, KavexStringGetLength(m_Text));
}

// Giving both ends the same value collapses the selection. During a composition both calls are
// ignored, so the two ends cannot be separated by a half-applied move.
void InputField::set_caretIndex(int32_t value)
{
    set_anchorIndex(value);
    set_focusIndex(value);
}

void InputField::set_anchorIndex(int32_t value)
{
    if (KavexStringGetLength(CompositionString()) == 0)
        SetEffectiveAnchor(value);
}

void InputField::set_focusIndex(int32_t value)
{
    if (KavexStringGetLength(CompositionString()) == 0)
        SetEffectiveFocus(value);
}

// ---- Content types ----

void InputField::ApplyContentType()
{
    // Rows are indexed directly by InputContentType, so their order must match the enum from
    // Standard to Pin. Custom has no row; a new type needs one here, placed before Custom.
    struct Preset
    {
        int32_t lineMode; // -1 keeps it
        int32_t inputType;
        int32_t keyboard;
        int32_t validation;
    };
    static constexpr Preset kPresets[] = {
        {-1, kInputStandard, kKeyboardDefault, kValidationNone},                              // Standard
        {-1, kInputAutoCorrect, kKeyboardDefault, kValidationNone},                           // Autocorrected
        {kLineSingle, kInputStandard, kKeyboardNumberPad, kValidationInteger},                // IntegerNumber
        {kLineSingle, kInputStandard, kKeyboardNumbersAndPunctuation, kValidationDecimal},    // DecimalNumber
        {kLineSingle, kInputStandard, kKeyboardASCIICapable, kValidationAlphanumeric},        // Alphanumeric
        {kLineSingle, kInputStandard, kKeyboardNamePhonePad, kValidationPersonName},          // PersonName
        {kLineSingle, kInputStandard, kKeyboardEmailAddress, kValidationEmailAddress},        // EmailAddress
        {kLineSingle, kInputPassword, kKeyboardDefault, kValidationNone},                     // Password
        {kLineSingle, kInputPassword, kKeyboardNumberPad, kValidationInteger},                // Pin
    };
    // Keeps Custom, and values outside the enum, from indexing the table. For those the fields
    // stay as they are and only the overflow mode is applied.
    if (m_ContentType >= kContentStandard && m_ContentType < kContentCustom)
    {
        const Preset& preset = kPresets[m_ContentType];
        if (preset.lineMode >= 0)
            m_LineMode = preset.lineMode;
        // The fields are written directly. Going through set_inputType and its siblings would
        // switch the content type to Custom and so undo the very choice being applied.
        m_InputType = preset.inputType;
        m_KeyboardType = preset.keyboard;
        m_Validation = preset.validation;
    }
    ApplyOverflowMode();
}

// Derived from the line mode: multi-line text wraps at the edge of its box, single-line text runs
// on. Every change of m_LineMode in this class has to be followed by a call, or the component
// keeps the former layout. Without a component it does nothing.
void InputField::ApplyOverflowMode()
{
    if (IsPresentObject(m_TextComponent))
        m_TextComponent->set_horizontalOverflow(get_isMultiLine() ? kHorizontalWrap : kHorizontalOverflow);
}

// Ends in set_contentType, whose ApplyContentType finds no preset for Custom, so the current
// settings are kept and just the label of the type changes.
void InputField::MarkCustomUnless(std::initializer_list<int32_t> allowed)
{
    if (m_ContentType == kContentCustom)
        return;
    for (int32_t type : allowed)
        if (m_ContentType == type)
            return;
    set_contentType(kContentCustom);
}

void InputField::SetCustomContentType()
{
    if (m_ContentType != kContentCustom)
        set_contentType(kContentCustom);
}

// ---- The value ----

void InputField::SetText(KavexString* value, bool notify)
{
    // The comparison uses the value as given, before cleaning. With a limit of 3, no validation
    // and the text "abc", setting "abc" stops here, but setting "abcd" goes on, stores "abc" again
    // and still notifies.
    if (value && m_Text && InputFieldText::Equal(value, m_Text))
        return;
    std::u16string cleaned = InputFieldText::Of(value);
    // Cleaning comes before validation and the limit, so removed characters neither reach the
    // callback nor use up the limit.
    InputFieldText::RemoveAll(cleaned, kInputFieldAlwaysRemoved);
    if (m_LineMode == kLineSingle)
    {
        InputFieldText::RemoveAll(cleaned, kInputFieldSingleLineRemoved[0]);
        InputFieldText::RemoveAll(cleaned, kInputFieldSingleLineRemoved[1]);
    }
    if (m_OnValidateInput || m_Validation != kValidationNone)
    {
        // The text is rebuilt from empty, one character at a time, so each validation call sees
        // just the characters accepted before it and an index equal to their count, as if the
        // value were being typed.
        KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
        // Puts both ends beyond what has been accepted so far. The number rules take an end at 0
        // as leave to insert a minus, so stale zeros would let one in mid-text. Setting "1-2"
        // under integer validation has both at 3: the minus at index 1 is refused and "12"
        // remains. The check further down pulls the ends back to 2.
        m_AnchorPos = m_FocusPos = int32_t(cleaned.size());
        // The limit counts characters offered, not characters accepted. With a limit of 3 and
        // integer validation, "a1234" offers "a12" and stores "12".
        const size_t fed = m_CharacterLimit > 0 ? std::min(cleaned.size(), size_t(m_CharacterLimit)) : cleaned.size();
        std::u16string accepted;
        for (size_t i = 0; i < fed; ++i)
        {
            const char16_t c = ValidateThroughCallback(m_Text, KavexStringGetLength(m_Text), cleaned[i]);
            if (c == 0)
                continue;
            accepted += c;
            // Must happen inside the loop, because the next call is given m_Text and its length as
            // the insertion index.
            KavexGCWriteBarrier(&m_Text, InputFieldText::New(accepted));
        }
    }
    else
    {
        // Testing for a positive limit first keeps 0 as unlimited, and means the conversion to
        // size_t never sees a negative number.
        if (m_CharacterLimit > 0 && size_t(m_CharacterLimit) < cleaned.size())
            cleaned.resize(size_t(m_CharacterLimit));
        KavexGCWriteBarrier(&m_Text, InputFieldText::New(cleaned));
    }
    // The keyboard receives the stored result, not the value passed in, so it shows the same text
    // as the field after characters were removed or refused.
    if (m_Keyboard)
        InputFieldKeyboard::SetText(m_Keyboard, m_Text);
    const int32_t length = KavexStringGetLength(m_Text);
    // An anchor beyond the end collapses the selection there; a focus beyond it is just pulled in.
    // For a new length of 5, anchor 8 and focus 2 become 5 and 5, while anchor 2 and focus 8
    // become 2 and 5.
    if (m_AnchorPos > length)
        m_AnchorPos = m_FocusPos = length;
    else if (m_FocusPos > length)
        m_FocusPos = length;
    // Listeners run after the text and both positions agree, so they can read or set them. The
    // label is refreshed after the listeners, and also when no notification was asked for.
    if (notify)
        NotifyValueChanged();
    RefreshLabel();
}

// Chooses one source of rules: the callback if set, else the built-in mode, else the character
// passes unchanged. A result of 0 means refused.
char16_t InputField::ValidateThroughCallback(KavexString* text, int32_t index, char16_t ch)
{
    if (m_OnValidateInput)
        return m_OnValidateInput->Invoke(text, index, ch);
    if (m_Validation != kValidationNone)
        return Validate(text, index, ch);
    return ch;
}

void InputField::NotifyValueChanged()
{
    // The marker is recorded even when there is no event to invoke. Listeners receive the stored
    // text as it is at this moment.
    AddControlMarker(kValueChangedMarker, this);
    if (m_OnValueChanged)
        m_OnValueChanged->Invoke(m_Text);
}

void InputField::NotifyEndEdit()
{
    AddControlMarker(kEndEditMarker, this);
    if (m_OnEndEdit)
        m_OnEndEdit->Invoke(m_Text);
}

// ---- Validation ----

char16_t InputField::Validate(KavexString* text, int32_t index, char16_t ch)
{
    // A disabled behaviour applies no rules here, so its characters pass unchanged.
    if (m_Validation == kValidationNone || !ControlObjects::BehaviourEnabled(this))
        return ch;
    // A mode outside the enum refuses every character. It also leaves e-mail as the sole mode that
    // can reach the end of this method.
    if (m_Validation < kValidationInteger || m_Validation > kValidationEmailAddress)
        return 0;
    const std::u16string current = InputFieldText::Of(text);
    const int32_t length = int32_t(current.size());
    // Reads 0 outside the text, so the neighbor tests below need no bounds checks: at index 0 the
    // character before is simply 0, which matches neither a space nor an apostrophe.
    const auto charAt = [&](int32_t i) { return i >= 0 && i < length ? current[size_t(i)] : char16_t(0); };
    if (m_Validation == kValidationInteger || m_Validation == kValidationDecimal)
    {
        const bool leadingMinus = length > 0 && current[0] == kMinus;
        const int32_t anchor = EffectiveAnchor();
        const int32_t focus = EffectiveFocus();
        // True when the selection starts at 0 and so covers the leading minus, which the typed
        // character would then replace. For "-12" with the caret at 0 a digit is refused, since it
        // would land before the sign; with 0 to 3 selected it is accepted.
        const bool minusSelected = leadingMinus && ((anchor == 0 && focus > 0) || (focus == 0 && anchor > 0));
        if (index == 0 && leadingMinus && !minusSelected)
            return 0;
        if (ch >= u'0' && ch <= u'9')
            return ch;
        if (ch == kFullStop || ch == kComma)
        {
            if (m_Validation == kValidationInteger)
                return 0;
            // Full stop and comma count as the same separator: once "1.5" holds a full stop, a
            // comma is refused as well.
            const bool hasSeparator = current.find(kFullStop) != std::u16string::npos || current.find(kComma) != std::u16string::npos;
            return hasSeparator ? char16_t(0) : ch;
        }
        // A minus is accepted at the very start, or when either end of the selection is at 0. An
        // existing leading minus that is not selected was already dealt with above for index 0.
        if (ch == kMinus)
            return index == 0 || anchor == 0 || focus == 0 ? ch : char16_t(0);
        return 0;
    }
    if (m_Validation == kValidationAlphanumeric)
        return IsAsciiLetterOrDigit(ch) ? ch : char16_t(0);
    if (m_Validation == kValidationPersonName)
    {
        // The characters on either side of the insertion point: the one to its left, and the one
        // that would be pushed right.
        const char16_t before = charAt(index - 1);
        const char16_t at = charAt(index);
        if (IsLetter(ch))
        {
            // Raises the first letter of each word. Set as a whole, "john smith" becomes "John
            // Smith": j is at index 0, and s follows the accepted space.
            if (IsLower(ch) && (index == 0 || before == kSpace))
                return ToUpper(ch);
            // Lowers capitals inside a word but leaves one after an apostrophe, so "O'Brien" keeps
            // its B. A small letter there is not raised either: "o'brien" becomes "O'brien".
            if (IsUpper(ch) && index > 0 && before != kSpace && before != kApostrophe)
                return ToLower(ch);
            return ch;
        }
        // Looks at both sides, because a character can also be inserted into the middle of a name,
        // directly before an existing space or apostrophe.
        const auto nextToSpaceOrApostrophe = [&] {
            return before == kSpace || before == kApostrophe || at == kSpace || at == kApostrophe;
        };
        if (ch == kSpace)
            return index == 0 || nextToSpaceOrApostrophe() ? char16_t(0) : ch;
        if (ch == kApostrophe)
        {
            if (current.find(kInputFieldNameApostrophe) != std::u16string::npos)
                return 0;
            return nextToSpaceOrApostrophe() ? char16_t(0) : ch;
        }
        // Digits and other signs have no place in a name and end up here.
        return 0;
    }
    // EmailAddress.
    if (IsAsciiLetterOrDigit(ch))
        return ch;
    // A second at sign falls through: it is not among the special characters and is not a full
    // stop, so the last line refuses it.
    if (ch == kAtSign && current.find(kAtSign) == std::u16string::npos)
        return ch;
    if (EmailSpecial(ch))
        return ch;
    if (ch == kFullStop)
    {
        // Has to come before the clamps. With an empty text the last index would be -1, and
        // std::clamp requires its lower bound not to exceed the upper.
        if (length == 0)
            return ch;
        const int32_t last = length - 1;
        // Tests the character at the index and the one after it, both held inside the text. When
        // appending to "a.", indexes 2 and 3 both clamp to 1, find the full stop there and refuse
        // another.
        const bool nearFullStop = current[size_t(std::clamp(index, 0, last))] == kFullStop ||
                                  current[size_t(std::clamp(index + 1, 0, last))] == kFullStop;
        return nearFullStop ? char16_t(0) : ch;
    }
    return 0;
}

// ---- Lifecycle ----

void InputField::OnEnable()
{
    Selectable::OnEnable();
    // Replaces a missing text with an empty one before its length is read just below.
    if (!m_Text)
        KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
    m_VisibleStart = 0;
    // The visible range starts out as the whole text, set before the label refresh at the end.
    m_VisibleEnd = KavexStringGetLength(m_Text);
    if (IsPresentObject(m_CaretRenderer))
        RefreshCaretMaterial();
    if (!IsPresentObject(m_TextComponent))
        return;
    RegisterTextHandlers();
    RefreshLabel();
}

// Undoes OnEnable: editing ends first, then the text component's callbacks and the pending canvas
// rebuild are removed, and the caret's drawing and mesh are released last, before the base class
// is disabled.
void InputField::OnDisable()
{
    KavexGCWriteBarrier(&m_BlinkRoutine, static_cast<Coroutine*>(nullptr));
    DeactivateInputField();
    if (IsPresentObject(m_TextComponent))
        UnregisterTextHandlers();
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(reinterpret_cast<ICanvasElement*>(this));
    if (IsPresentObject(m_CaretRenderer))
        m_CaretRenderer->Clear();
    if (m_CaretMesh)
        ControlObjects::DestroyImmediate(m_CaretMesh);
    // The field is cleared along with the destruction, so a later enable does not meet a reference
    // to a destroyed mesh.
    KavexGCWriteBarrier(&m_CaretMesh, static_cast<Mesh*>(nullptr));
    Selectable::OnDisable();
}

void InputField::OnDestroy()
{
    // The generator can still be null here, so it is tested before being disposed.
    if (m_InputGenerator)
        m_InputGenerator->Dispose();
    Selectable::OnDestroy();
}

void InputField::RegisterTextHandlers()
{
    // The three handlers are created together, so testing one stands for all. NewAction is given
    // method names, and these must match names registered in the class description below;
    // RefreshLabel is not registered there, which is why the label handler goes through
    // ForceLabelUpdate.
    if (!m_CaretDirtyHandler)
    {
        KavexGCWriteBarrier(&m_CaretDirtyHandler, ControlObjects::NewAction(this, "MarkCaretDirty"));
        KavexGCWriteBarrier(&m_LabelDirtyHandler, ControlObjects::NewAction(this, "ForceLabelUpdate"));
        KavexGCWriteBarrier(&m_MaterialDirtyHandler, ControlObjects::NewAction(this, "RefreshCaretMaterial"));
    }
    // Callers must have checked that the component is present. One change of its vertices triggers
    // both the caret and the label handler.
    m_TextComponent->RegisterDirtyVerticesCallback(m_CaretDirtyHandler);
    m_TextComponent->RegisterDirtyVerticesCallback(m_LabelDirtyHandler);
    m_TextComponent->RegisterDirtyMaterialCallback(m_MaterialDirtyHandler);
}

void InputField::UnregisterTextHandlers()
{
    // No handler object means that nothing was ever registered, so there is nothing to remove.
    if (!m_CaretDirtyHandler)
        return;
    m_TextComponent->UnregisterDirtyVerticesCallback(m_CaretDirtyHandler);
    m_TextComponent->UnregisterDirtyVerticesCallback(m_LabelDirtyHandler);
    m_TextComponent->UnregisterDirtyMaterialCallback(m_MaterialDirtyHandler);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

// The stored name is taken from the member's own name, so renaming a member also changes the key
// its data is saved under; add a former name when doing so. The macro ends without a semicolon so
// that INPUT_FIELD_FORMER can be chained onto it.
#define INPUT_FIELD_STORED(name) \
    kx.Field(#name, &Self::name, kKavexFieldPrivate); \
    kx.FieldAttribute<SerializeField>()
// Begins with a dot because it continues the expression of INPUT_FIELD_STORED. It lets data saved
// under another name still load into the member, and can be repeated for several names.
#define INPUT_FIELD_FORMER(former) .FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<former>)

KX_CLASS(kUIImage, "QuarnEngine.UI", "InputField", InputField, Selectable)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // The handlers these interfaces call are registered further down with kVirtual; an interface
    // added here needs its methods there too.
    kx.Implements<IUpdateSelectedHandler>();
    kx.Implements<IBeginDragHandler>();
    kx.Implements<IDragHandler>();
    kx.Implements<IEndDragHandler>();
    kx.Implements<IPointerClickHandler>();
    kx.Implements<ISubmitHandler>();
    kx.Implements<ICanvasElement>();
    kx.Implements<ILayoutElement>();
    // Registered without SerializeField, like the working state after m_ReadOnly, so it is not
    // marked for saving with the settings.
    kx.Field("m_Keyboard", &Self::m_Keyboard, kKavexFieldPrivate);
    INPUT_FIELD_STORED(m_TextComponent);
    INPUT_FIELD_STORED(m_Placeholder);
    INPUT_FIELD_STORED(m_ContentType);
    INPUT_FIELD_STORED(m_InputType) INPUT_FIELD_FORMER(kFormerInputType);
    INPUT_FIELD_STORED(m_AsteriskChar) INPUT_FIELD_FORMER(kFormerAsteriskChar);
    INPUT_FIELD_STORED(m_KeyboardType) INPUT_FIELD_FORMER(kFormerKeyboardType);
    INPUT_FIELD_STORED(m_LineMode);
    INPUT_FIELD_STORED(m_HideMobileInput) INPUT_FIELD_FORMER(kFormerHideMobileInput);
    INPUT_FIELD_STORED(m_Validation) INPUT_FIELD_FORMER(kFormerValidation);
    INPUT_FIELD_STORED(m_CharacterLimit);
    // Data saved under any of these three names loads into the one event.
    INPUT_FIELD_STORED(m_OnEndEdit) INPUT_FIELD_FORMER(kFormerOnSubmit) INPUT_FIELD_FORMER(kFormerMOnSubmit)
        INPUT_FIELD_FORMER(kFormerEndEdit);
    INPUT_FIELD_STORED(m_OnValueChanged) INPUT_FIELD_FORMER(kFormerOnValueChange) INPUT_FIELD_FORMER(kFormerMOnValueChange);
    INPUT_FIELD_STORED(m_OnValidateInput) INPUT_FIELD_FORMER(kFormerOnValidateInput);
    INPUT_FIELD_STORED(m_CaretColor);
    INPUT_FIELD_STORED(m_UseCustomCaretColor);
    INPUT_FIELD_STORED(m_SelectionColor) INPUT_FIELD_FORMER(kFormerSelectionColor);
    INPUT_FIELD_STORED(m_Text) INPUT_FIELD_FORMER(kFormerValue);
    INPUT_FIELD_STORED(m_CaretBlinkRate);
    INPUT_FIELD_STORED(m_CaretWidth);
    INPUT_FIELD_STORED(m_ReadOnly);
    kx.Field("m_AnchorPos", &Self::m_AnchorPos, kKavexFieldPrivate);
    kx.Field("m_FocusPos", &Self::m_FocusPos, kKavexFieldPrivate);
    kx.Field("m_CaretRect", &Self::m_CaretRect, kKavexFieldPrivate);
    kx.Field("m_CaretVerts", &Self::m_CaretVerts, kKavexFieldPrivate);
    kx.Field("m_InputGenerator", &Self::m_InputGenerator, kKavexFieldPrivate);
    kx.Field("m_CaretRenderer", &Self::m_CaretRenderer, kKavexFieldPrivate);
    kx.Field("m_InLabelUpdate", &Self::m_InLabelUpdate, kKavexFieldPrivate);
    kx.Field("m_CaretMesh", &Self::m_CaretMesh, kKavexFieldPrivate);
    kx.Field("m_Focused", &Self::m_Focused, kKavexFieldPrivate);
    kx.Field("m_ActivateOnNextUpdate", &Self::m_ActivateOnNextUpdate, kKavexFieldPrivate);
    kx.Field("m_Dragging", &Self::m_Dragging, kKavexFieldPrivate);
    kx.Field("m_DragOutside", &Self::m_DragOutside, kKavexFieldPrivate);
    kx.Field("m_CaretShown", &Self::m_CaretShown, kKavexFieldPrivate);
    kx.Field("m_BlinkRoutine", &Self::m_BlinkRoutine, kKavexFieldPrivate);
    kx.Field("m_BlinkStart", &Self::m_BlinkStart, kKavexFieldPrivate);
    kx.Field("m_VisibleStart", &Self::m_VisibleStart, kKavexFieldPrivate);
    kx.Field("m_VisibleEnd", &Self::m_VisibleEnd, kKavexFieldPrivate);
    kx.Field("m_DragRoutine", &Self::m_DragRoutine, kKavexFieldPrivate);
    kx.Field("m_TextAtFocus", &Self::m_TextAtFocus, kKavexFieldPrivate);
    kx.Field("m_Canceled", &Self::m_Canceled, kKavexFieldPrivate);
    kx.Field("m_FocusTransitionDone", &Self::m_FocusTransitionDone, kKavexFieldPrivate);
    kx.Field("m_DragWait", &Self::m_DragWait, kKavexFieldPrivate);
    kx.Field("m_KeyboardInPlace", &Self::m_KeyboardInPlace, kKavexFieldPrivate);
    kx.Field("m_EventRecord", &Self::m_EventRecord, kKavexFieldPrivate);
    kx.Field("m_CaretDirtyHandler", &Self::m_CaretDirtyHandler, kKavexFieldPrivate);
    kx.Field("m_LabelDirtyHandler", &Self::m_LabelDirtyHandler, kKavexFieldPrivate);
    kx.Field("m_MaterialDirtyHandler", &Self::m_MaterialDirtyHandler, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_text)
    KX_METHOD(set_text)
    KX_METHOD(SetTextWithoutNotify)
    KX_METHOD(get_textComponent)
    KX_METHOD(set_textComponent)
    KX_METHOD(get_placeholder)
    KX_METHOD(set_placeholder)
    KX_METHOD(get_contentType)
    KX_METHOD(set_contentType)
    KX_METHOD(get_inputType)
    KX_METHOD(set_inputType)
    KX_METHOD(get_keyboardType)
    KX_METHOD(set_keyboardType)
    KX_METHOD(get_validation)
    KX_METHOD(set_validation)
    KX_METHOD(get_lineMode)
    KX_METHOD(set_lineMode)
    KX_METHOD(get_isMultiLine)
    KX_METHOD(get_asteriskChar)
    KX_METHOD(set_asteriskChar)
    KX_METHOD(get_characterLimit)
    KX_METHOD(set_characterLimit)
    KX_METHOD(get_hideMobileInput)
    KX_METHOD(set_hideMobileInput)
    KX_METHOD(get_mobileInputHidden)
    KX_METHOD(get_activatesOnSelect)
    KX_METHOD(get_readOnly)
    KX_METHOD(set_readOnly)
    KX_METHOD(get_caretBlinkRate)
    KX_METHOD(set_caretBlinkRate)
    KX_METHOD(get_caretWidth)
    KX_METHOD(set_caretWidth)
    KX_METHOD(get_caretColor)
    KX_METHOD(set_caretColor)
    KX_METHOD(get_useCustomCaretColor)
    KX_METHOD(set_useCustomCaretColor)
    KX_METHOD(get_selectionColor)
    KX_METHOD(set_selectionColor)
    KX_METHOD(get_onEndEdit)
    KX_METHOD(set_onEndEdit)
    KX_METHOD(get_onValueChanged)
    KX_METHOD(set_onValueChanged)
    kx.Method<&Self::get_onValueChanged>("get_onValueChange");
    // The event is reachable as onValueChange as well as onValueChanged. Both names use the same
    // accessors and therefore the same m_OnValueChanged object.
    kx.Method<&Self::set_onValueChanged>("set_onValueChange");
    KX_METHOD(get_onValidateInput)
    KX_METHOD(set_onValidateInput)
    KX_METHOD(get_isFocused)
    KX_METHOD(get_wasCanceled)
    KX_METHOD(get_keyboard)
    KX_METHOD(get_caretIndex)
    KX_METHOD(set_caretIndex)
    KX_METHOD(get_anchorIndex)
    KX_METHOD(set_anchorIndex)
    KX_METHOD(get_focusIndex)
    KX_METHOD(set_focusIndex)
    KX_METHOD(Validate)
    KX_METHOD(ActivateInputField)
    KX_METHOD(DeactivateInputField)
    kx.Method<&Self::OnSelect>("OnSelect", kVirtual);
    kx.Method<&Self::OnDeselect>("OnDeselect", kVirtual);
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kVirtual);
    kx.Method<&Self::OnSubmit>("OnSubmit", kVirtual);
    kx.Method<&Self::OnUpdateSelected>("OnUpdateSelected", kVirtual);
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
    kx.Method<&Self::OnEndDrag>("OnEndDrag", kVirtual);
    kx.Method<&Self::DoStateTransition>("DoStateTransition", kVirtual);
    KX_METHOD(ProcessKey)
    KX_METHOD(ProcessEvent)
    kx.Method<&Self::AppendText>("AppendText", kVirtual);
    kx.Method<&Self::AppendChar>("AppendChar", kVirtual);
    KX_METHOD(SelectAll)
    KX_METHOD(MoveTextStart)
    KX_METHOD(MoveTextEnd)
    kx.Method<&Self::UpdateFrame>("LateUpdate", kVirtual);
    // This method and the two caret methods beside it are looked up by name in
    // RegisterTextHandlers, so their registered names have to stay in step with the strings there.
    KX_METHOD(ForceLabelUpdate)
    KX_METHOD(MarkCaretDirty)
    KX_METHOD(RefreshCaretMaterial)
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    kx.Method<&Self::get_transform>("get_transform");
    kx.Method<&Self::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    kx.Method<&Self::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    kx.Method<&Self::get_minWidth>("get_minWidth", kVirtual);
    kx.Method<&Self::get_preferredWidth>("get_preferredWidth", kVirtual);
    kx.Method<&Self::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    kx.Method<&Self::get_minHeight>("get_minHeight", kVirtual);
    kx.Method<&Self::get_preferredHeight>("get_preferredHeight", kVirtual);
    kx.Method<&Self::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    kx.Method<&Self::get_layoutPriority>("get_layoutPriority", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnDestroy>("OnDestroy", kVirtual);
KX_END()
#undef INPUT_FIELD_STORED
#undef INPUT_FIELD_FORMER

KX_CLASS(kUIImage, "QuarnEngine.UI", "ValidateInputCallback", ValidateInputCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<InputField>();
    // Registered with three parameters, matching the name and count that the lookup in
    // ValidateInputCallback::Invoke searches for.
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "InputEndEditEvent", InputEndEditEvent, QuarnEngine::Events::QuarnEventOf<KavexString*>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // The class is flagged serializable because m_OnEndEdit, a stored field of InputField, holds
    // an instance of it. The same holds for InputValueChangedEvent and m_OnValueChanged.
    kx.NestedIn<InputField>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "InputValueChangedEvent", InputValueChangedEvent,
         QuarnEngine::Events::QuarnEventOf<KavexString*>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<InputField>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

#define INPUT_FIELD_ENUM(Name, Type)                                  \
    KX_CLASS(kUIImage, "QuarnEngine.UI", Name, Type, System::Enum)    \
        kx.Flags(kKavexClassPublic | kKavexClassSealed);              \
        kx.NestedIn<InputField>();                                    \
    KX_END()
INPUT_FIELD_ENUM("InputContentType", InputContentType)
INPUT_FIELD_ENUM("InputType", InputType)
INPUT_FIELD_ENUM("LineMode", LineMode)
INPUT_FIELD_ENUM("ValidationMode", ValidationMode)
INPUT_FIELD_ENUM("EditResult", EditResult)
#undef INPUT_FIELD_ENUM
