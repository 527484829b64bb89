#include "Classes/UI/Keyboard.h"
#include "Classes/QuarnAppController.h"
#include "Classes/QuarnView.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"
#include "Platform/Shell/ShellScreen.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/KeyboardInput.h"

namespace
{
const char kKeyboardSourceFile[] = "Classes/UI/Keyboard";

// Kit keyboard types.
constexpr int64_t kTypeURL = 3, kTypeEmailAddress = 7, kTypeWebSearch = 10;
constexpr int64_t kAutocapitalizationNone = 0, kAutocapitalizationSentences = 2;
constexpr int64_t kReturnKeyDefault = 0, kReturnKeyDone = 9;

constexpr double kHideDelay = 0.05;
constexpr double kSingleLineHeight = 40.0;
constexpr double kTextFieldMargin = 174.0;

KeyboardDelegate* gInstance = nullptr;
// The input-hidden request of the class, and that a request changed it.
bool gInputHiddenRequested = false;
bool gInputHiddenChanged = false;

// At most `units` units of the text, never half of a surrogate pair.
ShellText WholeCodePointsWithin(const ShellText& text, size_t units)
{
    size_t kept = units < text.size() ? units : text.size();
    if (kept > 0 && kept < text.size() && ShellIsHighSurrogate(text[kept - 1]) && ShellIsLowSurrogate(text[kept]))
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

void KeyboardDelegate::RequestInputHidden(bool hidden)
{
    gInputHiddenRequested = hidden;
    gInputHiddenChanged = true;
}

bool KeyboardDelegate::InputHiddenRequested()
{
    return gInputHiddenRequested;
}

void KeyboardDelegate::ResetRequestsForTests()
{
    gInputHiddenRequested = false;
    gInputHiddenChanged = false;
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
