#include "Classes/UI/Keyboard.h"
#include <iterator>
#include "Classes/QuarnAppController.h"
#include "Classes/QuarnView.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "PlatformDependent/iPhonePlayer/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"

namespace
{
const char kKeyboardSourceFile[] = "Classes/UI/Keyboard";

// Kit keyboard types.
constexpr int64_t kTypeDefault = 0, kTypeURL = 3, kTypeEmailAddress = 7, kTypeWebSearch = 10;
// Engine layouts to the kit's; layout 8 shows the default one.
constexpr int64_t kKeyboardTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10};
constexpr int64_t kAutocorrectionDefault = 0, kAutocorrectionNo = 1;
constexpr int64_t kAppearanceDefault = 0, kAppearanceAlert = 1;
constexpr int64_t kAutocapitalizationNone = 0, kAutocapitalizationSentences = 2;
constexpr int64_t kReturnKeyDefault = 0, kReturnKeyDone = 9;

constexpr double kHideDelay = 0.05;
constexpr double kSingleLineHeight = 40.0;
constexpr double kTextFieldMargin = 174.0;

KeyboardDelegate* gInstance = nullptr;
bool gInputHiddenRequested = false;
bool gInputHiddenChanged = false;

constexpr uint32_t kEmojiUnits[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Marks that join the character before them into one composed sequence.
bool IsCombiningUnit(char16_t unit)
{
    return (unit >= 0x0300 && unit <= 0x036F) || (unit >= 0x1AB0 && unit <= 0x1AFF) || (unit >= 0x1DC0 && unit <= 0x1DFF) ||
           (unit >= 0x20D0 && unit <= 0x20FF) || (unit >= 0xFE00 && unit <= 0xFE0F) || (unit >= 0xFE20 && unit <= 0xFE2F) ||
           unit == 0x200D;
}

bool IsEmojiUnit(char16_t unit)
{
    for (const auto& range : kEmojiUnits)
        if (unit >= range[0] && unit <= range[1])
            return true;
    return false;
}

bool IsEmojiSequence(const char16_t* units, size_t count)
{
    const char16_t u = units[0];
    if (IsHighSurrogate(u))
    {
        if (count < 2)
            return false;
        const uint32_t codePoint = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (static_cast<uint32_t>(units[1]) - 0xDC00);
        return codePoint >= 0x1D000 && codePoint <= 0x1F9FF;
    }
    if (count >= 2 && units[1] == 0x20E3)
        return true;
    return IsEmojiUnit(u);
}

// At most `units` units of the text, never half of a surrogate pair.
ShellText WholeCodePointsWithin(const ShellText& text, size_t units)
{
    size_t kept = units < text.size() ? units : text.size();
    if (kept > 0 && kept < text.size() && IsHighSurrogate(text[kept - 1]) && IsLowSurrogate(text[kept]))
        --kept;
    ShellText out(kMemString);
    for (size_t i = 0; i < kept; ++i)
        out.push_back(text[i]);
    return out;
}

ShellView* MainView()
{
    return CurrentMainView();
}

double MainViewHeight()
{
    if (ShellView* view = MainView())
        return view->GetBoundsHeight();
    return ShellScreen::Main().GetBoundsHeight();
}
} // namespace

bool StringContainsEmoji(const ShellText& text)
{
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = at + 1;
        if (IsHighSurrogate(text[at]) && end < text.size() && IsLowSurrogate(text[end]))
            ++end;
        while (end < text.size() && IsCombiningUnit(text[end]))
            ++end;
        if (IsEmojiSequence(text.data() + at, end - at))
            return true;
        at = end;
    }
    return false;
}

void KeyboardDelegate::Initialize()
{
    if (gInstance)
    {
        ShellHandleAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard", kKeyboardSourceFile, 169);
        return;
    }
    gInstance = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (!gInstance)
        gInstance = new KeyboardDelegate();
    return *gInstance;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return gInstance;
}

void KeyboardDelegate::StartReorientation()
{
    if (gInstance && gInstance->m_Active)
        gInstance->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (gInstance)
        gInstance->m_Rotating = false;
}

void KeyboardDelegate::DestroyForTests()
{
    delete gInstance;
    gInstance = nullptr;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (gInstance)
        ShellHandleAssertionFailure("You can have only one instance of KeyboardDelegate", kKeyboardSourceFile, 213);
    m_TextView.SetFrame(ShellRect{0, 840, 480, 30});
    m_TextView.SetDelegate(this);
    m_TextView.SetHidden(true);
    m_TextField.SetFrame(ShellRect{0, 0, 120, 30});
    m_TextField.SetDelegate(this);
    BuildToolbar(m_ViewToolbar, nullptr);
    BuildToolbar(m_FieldToolbar, &m_TextField);
    const char* const observed[] = {kShellKeyboardWillShowNotification, kShellKeyboardDidShowNotification,
                                    kShellKeyboardWillHideNotification, kShellKeyboardDidChangeFrameNotification,
                                    kShellTextFieldTextDidEndEditingNotification};
    for (const char* name : observed)
        ShellAddObserver(name, &OnKeyboardNotification, this);
}

KeyboardDelegate::~KeyboardDelegate()
{
    ShellRemoveObserver(this);
    CancelDelayedRequests();
    m_TextView.ResignFirstResponder();
    m_TextField.ResignFirstResponder();
    m_FieldToolbar.RemoveFromSuperview();
    m_TextView.RemoveFromSuperview();
}

void KeyboardDelegate::BuildToolbar(ShellToolbar& toolbar, ShellFramedView* view)
{
    toolbar.SetFrame(ShellRect{0, 840, 320, 40});
    EngineSetViewTouchMode(&toolbar, 0);
    dynamic_array<ShellBarItem> items(kMemDefault);
    if (view)
        items.push_back(ShellBarItem{ShellBarItemKind::kCustomView, view, nullptr, nullptr});
    items.push_back(ShellBarItem{ShellBarItemKind::kDone, nullptr, [](void* self) { static_cast<KeyboardDelegate*>(self)->TextInputDone(); }, this});
    items.push_back(ShellBarItem{ShellBarItemKind::kCancel, nullptr, [](void* self) { static_cast<KeyboardDelegate*>(self)->TextInputCancel(); }, this});
    toolbar.SetItems(items);
    if (!view)
        m_TextView.SetInputAccessoryView(&toolbar);
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params)
{
    if (m_EditView && !m_EditView->IsHidden())
    {
        CancelDelayedRequests();
        const KeyboardParams& cached = m_CachedParams;
        if (params.multiline != cached.multiline || params.secure != cached.secure || params.keyboardType != cached.keyboardType ||
            params.autocorrectionType != cached.autocorrectionType || params.appearance != cached.appearance)
            HideUIDelayed();
    }
    // The caller's texts live only for the call.
    m_CachedText.assign(params.text ? params.text : "");
    m_CachedPlaceholder.assign(params.placeholder ? params.placeholder : "");
    m_CachedParams = params;
    m_CachedParams.text = params.text ? m_CachedText.c_str() : nullptr;
    m_CachedParams.placeholder = m_CachedPlaceholder.c_str();
    if (m_Active)
        Hide();

    m_InitialText = ShellTextFromUTF8(params.text);
    m_CharacterLimit = params.characterLimit;
    m_Multiline = params.multiline;
    m_KeyboardType = params.keyboardType;
    const bool noCapitals = m_KeyboardType == kTypeURL || m_KeyboardType == kTypeEmailAddress || m_KeyboardType == kTypeWebSearch;
    ShellTextControl& control = m_Multiline ? m_TextView : m_TextField;
    control.SetText(m_InitialText);
    ShellTextInputTraits& traits = control.Traits();
    traits.keyboardType = params.keyboardType;
    traits.autocorrectionType = params.autocorrectionType;
    traits.appearance = params.appearance;
    traits.autocapitalizationType = noCapitals ? kAutocapitalizationNone : kAutocapitalizationSentences;
    traits.secure = params.secure;
    if (!m_Multiline)
        m_TextField.SetPlaceholder(ShellTextFromUTF8(params.placeholder));
    const int32_t end = static_cast<int32_t>(control.GetText().size());
    control.SetSelectedRange(ShellTextRange{end, 0});

    m_InputView = &control;
    m_EditView = m_Multiline ? static_cast<ShellFramedView*>(&m_TextView) : &m_FieldToolbar;
    ShouldHideInput(gInputHiddenRequested);
    m_Status = kKeyboardStatusVisible;
    KeyboardStatusChanged(m_Status);
    m_Active = true;
}

void KeyboardDelegate::Show()
{
    CancelDelayedRequests();
    if (!m_InputView || m_InputView->IsFirstResponder())
        return;
    m_EditView->SetHidden(true);
    m_EditView->AddToSuperview(MainView());
    m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::Hide()
{
    CancelDelayedRequests();
    ShellPerformAfterDelay(&RunDelayedHide, reinterpret_cast<void*>(m_DelayedGeneration), kHideDelay);
}

void KeyboardDelegate::RunDelayedHide(void* generation)
{
    if (gInstance && reinterpret_cast<uintptr_t>(generation) == gInstance->m_DelayedGeneration)
        gInstance->HideUIDelayed();
}

void KeyboardDelegate::HideUIDelayed()
{
    if (m_InputView)
        m_InputView->ResignFirstResponder();
    if (m_EditView)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
}

void KeyboardDelegate::SystemHideKeyboard()
{
    if (m_Rotating)
        return;
    m_Active = m_EditView == m_InputView && m_InputView && m_InputView->IsFirstResponder();
    if (m_EditView)
        m_EditView->SetHidden(true);
    m_Area = ShellRect();
}

void KeyboardDelegate::PositionAboveKeyboard(const ShellRect& keyboard)
{
    if (!m_InputView)
        return;
    ShellRect r = keyboard;
    r.y = MainViewHeight() - keyboard.height;
    PositionInput(r, static_cast<float>(keyboard.x), static_cast<float>(r.y));
}

void KeyboardDelegate::OnKeyboardNotification(const ShellNotification& notification, void* observer)
{
    KeyboardDelegate& self = *static_cast<KeyboardDelegate*>(observer);
    const char* name = notification.name;
    const ShellKeyboardFrame* frame = static_cast<const ShellKeyboardFrame*>(notification.userInfo);
    if (name == kShellTextFieldTextDidEndEditingNotification)
        self.TextInputDone();
    else if (name == kShellKeyboardWillShowNotification)
    {
        if (frame)
            self.PositionAboveKeyboard(frame->end);
    }
    else if (name == kShellKeyboardDidShowNotification)
        self.m_Active = true;
    else if (name == kShellKeyboardWillHideNotification)
        self.SystemHideKeyboard();
    else if (name == kShellKeyboardDidChangeFrameNotification)
    {
        self.m_Active = true;
        ShellView* main = MainView();
        const double boundsHeight = main ? main->GetBoundsHeight() : ShellScreen::Main().GetBoundsHeight();
        if (!frame || frame->end.y >= boundsHeight)
            self.SystemHideKeyboard();
        else
            self.PositionAboveKeyboard(frame->end);
    }
}

void KeyboardDelegate::PositionInput(const ShellRect& keyboard, float x, float y)
{
    double left = 0.0, right = 0.0;
    if (ShellView* main = MainView(); main && ShellView::InstancesRespondToSafeAreaInsets())
    {
        const ShellEdgeInsets insets = main->SafeAreaInsets();
        left = static_cast<float>(insets.left);
        right = static_cast<float>(insets.right);
    }
    const double width = keyboard.width - left - right;
    if (m_Multiline)
    {
        const double height = QueryScreenDPI() > 300.0f ? 75.0 : 100.0;
        m_EditView->SetFrame(ShellRect{left, y - height, width, height});
    }
    else
    {
        m_EditView->SetFrame(ShellRect{0.0, y - kSingleLineHeight, keyboard.width, kSingleLineHeight});
        ShellRect field = m_TextField.GetFrame();
        field.width = width - kTextFieldMargin;
        m_TextField.SetFrame(field);
    }
    m_Area = ShellRect{x, y, keyboard.width, keyboard.height};
    UpdateInputHidden();
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (gInputHiddenChanged)
    {
        ShouldHideInput(gInputHiddenRequested);
        gInputHiddenChanged = false;
    }
    m_TextField.Traits().returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;
    if (m_EditView)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView)
        m_InputView->SetHidden(m_InputHidden);
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    // The number and phone pads have no Done key of their own, so their edit view stays.
    switch (m_KeyboardType)
    {
        case 0: case 1: case 2: case 3: case 7: case 9: case 10:
            m_InputHidden = hide;
            break;
        default:
            m_InputHidden = false;
            break;
    }
}

ShellRect KeyboardDelegate::QueryArea() const
{
    if (!m_EditView || m_EditView->IsHidden())
        return m_Area;
    return ShellRectUnion(m_Area, m_EditView->GetFrame());
}

ShellTextRange KeyboardDelegate::QuerySelection() const
{
    const ShellTextControl& control = m_Multiline ? m_TextView : m_TextField;
    return control.GetSelectedRange();
}

void KeyboardDelegate::AssignSelection(ShellTextRange selection)
{
    ShellTextControl& control = m_Multiline ? m_TextView : m_TextField;
    control.SetSelectedRange(selection);
}

ShellText KeyboardDelegate::GetText() const
{
    if (m_Status == kKeyboardStatusCanceled)
        return m_InitialText;
    return (m_Multiline ? m_TextView : m_TextField).GetText();
}

void KeyboardDelegate::SetText(const ShellText& text)
{
    (m_Multiline ? m_TextView : m_TextField).SetText(text);
}

void KeyboardDelegate::TextInputDone()
{
    if (m_Status == kKeyboardStatusVisible)
    {
        m_Status = kKeyboardStatusDone;
        KeyboardStatusChanged(m_Status);
    }
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    m_Status = kKeyboardStatusCanceled;
    KeyboardStatusChanged(m_Status);
    Hide();
}

void KeyboardDelegate::TextInputLostFocus()
{
    if (m_Status == kKeyboardStatusVisible)
    {
        m_Status = kKeyboardStatusLostFocus;
        KeyboardStatusChanged(m_Status);
    }
    Hide();
}

bool KeyboardDelegate::CurrentTextShouldChange(const ShellText& text, ShellTextRange range, const ShellText& replacement)
{
    const int64_t kept = static_cast<int64_t>(text.size()) - range.length;
    const int64_t newLength = kept + static_cast<int64_t>(replacement.size());
    if (m_CharacterLimit == 0 || newLength <= m_CharacterLimit)
        return true;
    if (newLength < static_cast<int64_t>(text.size()))
        return true;
    // Too long: put in what fits (whole code points only, and no emoji, which
    // the edit itself would have been refused for) and refuse the rest.
    ShellText fitting = kept < m_CharacterLimit ? WholeCodePointsWithin(replacement, static_cast<size_t>(m_CharacterLimit - kept))
                                                : ShellText(kMemString);
    if (StringContainsEmoji(fitting))
        fitting.clear();
    SetText(ShellTextReplacingRange(text, range, fitting));
    return false;
}

bool KeyboardDelegate::ShouldChangeText(ShellTextControl& control, ShellTextRange range, const ShellText& replacement)
{
    const ShellText& text = control.GetText();
    if (range.location < 0 || range.length < 0 || static_cast<int64_t>(range.location) + range.length > static_cast<int64_t>(text.size()))
        return false;
    const ShellText current = text;
    if (!CurrentTextShouldChange(current, range, replacement))
        return false;
    return !StringContainsEmoji(replacement);
}

void KeyboardDelegate::TextDidChange(ShellTextControl& control)
{
    KeyboardTextChanged(control.GetText());
}

bool KeyboardDelegate::ShouldReturn(ShellTextControl&)
{
    TextInputDone();
    return true;
}

void ShellKeyboardCreate(uint32_t keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
                         const char* placeholder, int characterLimit)
{
    KeyboardParams params;
    // An unknown layout shows the default one.
    params.keyboardType = keyboardType < std::size(kKeyboardTypes) ? kKeyboardTypes[keyboardType] : kTypeDefault;
    params.autocorrectionType = autocorrection == 1 ? kAutocorrectionDefault : kAutocorrectionNo;
    params.appearance = alert == 1 ? kAppearanceAlert : kAppearanceDefault;
    params.multiline = multiline != 0;
    params.secure = secure != 0;
    params.text = text;
    params.placeholder = placeholder;
    params.characterLimit = characterLimit;
    KeyboardDelegate::Instance().SetKeyboardParams(params);
}

void ShellKeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}

void ShellKeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->TextInputLostFocus();
}

void ShellKeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance().SetText(ShellTextFromUTF8(text));
}

core::string ShellKeyboardGetText()
{
    return ShellTextToUTF8(KeyboardDelegate::Instance().GetText());
}

bool ShellKeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard && keyboard->IsActive();
}

int ShellKeyboardGetStatus()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard ? keyboard->GetStatus() : kKeyboardStatusCanceled;
}

void ShellKeyboardSetInputHidden(int hidden)
{
    gInputHiddenRequested = hidden != 0;
    gInputHiddenChanged = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard && keyboard->IsActive())
        keyboard->UpdateInputHidden();
}

void ShellKeyboardSetCharacterLimit(uint32_t limit)
{
    KeyboardDelegate::Instance().SetCharacterLimit(static_cast<int32_t>(limit));
}

void ShellKeyboardGetSelection(int& location, int& length)
{
    ShellTextRange range;
    if (const KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        range = keyboard->QuerySelection();
    location = range.location;
    length = range.length;
}

void ShellKeyboardSetSelection(int location, int length)
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->AssignSelection(ShellTextRange{location, length});
}

bool ShellKeyboardInputHiddenRequested()
{
    return gInputHiddenRequested;
}

void ResetShellKeyboardRequestsForTests()
{
    gInputHiddenRequested = false;
    gInputHiddenChanged = false;
}
