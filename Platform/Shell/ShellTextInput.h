#pragma once
// The kit's text controls and its system keyboard. A text control (a
// one-line field or a multi-line text view) holds UTF-16 text with a
// selection; the one that is first responder receives what the system
// keyboard types, each typed chunk one proposed edit that its delegate may
// refuse. Becoming first responder brings the system keyboard up, resigning
// takes it down; both are posted as keyboard notifications whose user info
// is a ShellKeyboardFrame. Main thread only.
#include <cstdint>
#include "Platform/Shell/ShellView.h"
#include "Runtime/Containers/CoreString.h"

using ShellText = dynamic_array<char16_t>;

inline bool ShellIsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool ShellIsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

ShellText ShellTextFromUTF8(const char* utf8);
core::string ShellTextToUTF8(const ShellText& text);

struct ShellRect
{
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};
ShellRect ShellRectUnion(const ShellRect& a, const ShellRect& b);

struct ShellTextRange
{
    int32_t location = 0;
    int32_t length = 0;
};

// The text with the range (clamped into it) replaced.
ShellText ShellTextReplacingRange(const ShellText& text, ShellTextRange range, const ShellText& replacement);

// Posted with a ShellKeyboardFrame (screen points) as user info.
extern const char* const kShellKeyboardWillShowNotification;
extern const char* const kShellKeyboardDidShowNotification;
extern const char* const kShellKeyboardWillHideNotification;
extern const char* const kShellKeyboardDidChangeFrameNotification;
// Posted with the field as object when a one-line field stops being first responder.
extern const char* const kShellTextFieldTextDidEndEditingNotification;

struct ShellKeyboardFrame
{
    ShellRect end;
};
// The system keyboard's height in points while it is up.
constexpr double kShellSystemKeyboardHeight = 216.0;

class ShellTextControl;

class ShellTextControlDelegate
{
public:
    virtual ~ShellTextControlDelegate() = default;
    // A proposed replacement of `range` by `replacement`; false refuses it.
    virtual bool ShouldChangeText(ShellTextControl& control, ShellTextRange range, const ShellText& replacement) = 0;
    virtual void TextDidChange(ShellTextControl& control) = 0;
    // The Return key of a one-line field.
    virtual bool ShouldReturn(ShellTextControl& control) = 0;
};

// The traits the system keyboard is opened with (the kit's own numbers).
struct ShellTextInputTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    int64_t autocapitalizationType = 0;
    int64_t returnKeyType = 0;
    bool secure = false;
};

// A view with a frame in its parent's points that can be hidden.
class ShellFramedView : public ShellView
{
public:
    // Leaves its superview, and its framed subviews leave it.
    ~ShellFramedView() override;
    void SetFrame(const ShellRect& frame) { m_Frame = frame; }
    const ShellRect& GetFrame() const { return m_Frame; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsHidden() const { return m_Hidden; }
    // The view it was added to through AddToSuperview, or null.
    ShellView* GetSuperview() const { return m_Superview; }
    void AddToSuperview(ShellView* parent);
    void RemoveFromSuperview();

private:
    ShellRect m_Frame;
    bool m_Hidden = false;
    ShellView* m_Superview = nullptr;
};

class ShellTextControl : public ShellFramedView
{
public:
    explicit ShellTextControl(bool multiline) : m_Multiline(multiline) {}
    ~ShellTextControl() override;

    bool IsMultiline() const { return m_Multiline; }
    void SetDelegate(ShellTextControlDelegate* delegate) { m_Delegate = delegate; }
    // Setting the text reports no change and puts the cursor at its end.
    void SetText(const ShellText& text);
    const ShellText& GetText() const { return m_Text; }
    void SetPlaceholder(const ShellText& text) { m_Placeholder = text; }
    const ShellText& GetPlaceholder() const { return m_Placeholder; }
    // Clamped into the text.
    void SetSelectedRange(ShellTextRange range);
    ShellTextRange GetSelectedRange() const { return m_Selection; }
    ShellTextInputTraits& Traits() { return m_Traits; }
    const ShellTextInputTraits& Traits() const { return m_Traits; }
    // The view shown above the keyboard while this control edits (not owned).
    void SetInputAccessoryView(ShellView* view) { m_Accessory = view; }
    ShellView* GetInputAccessoryView() const { return m_Accessory; }

    bool BecomeFirstResponder();
    void ResignFirstResponder();
    bool IsFirstResponder() const;

    // The system keyboard's typing: the selection is replaced when the
    // delegate agrees, and the change is reported.
    void TypeText(const ShellText& text);
    void DeleteBackward();
    void PressReturn();

private:
    void ProposeEdit(ShellTextRange range, const ShellText& replacement);

    bool m_Multiline;
    ShellTextControlDelegate* m_Delegate = nullptr;
    ShellText m_Text{kMemString};
    ShellText m_Placeholder{kMemString};
    ShellTextRange m_Selection;
    ShellTextInputTraits m_Traits;
    ShellView* m_Accessory = nullptr;
};

// The control the system keyboard types into, or null.
ShellTextControl* ShellGetFirstResponderTextControl();
// Whether the system keyboard is up (some control is first responder).
bool ShellIsSystemKeyboardShown();
// The system keyboard's frame in screen points while it is up.
ShellRect ShellSystemKeyboardFrame();

// A bar of items above the keyboard: a control shown inside it, and the
// system Done and Cancel buttons with their actions.
enum class ShellBarItemKind
{
    kCustomView,
    kDone,
    kCancel,
};

using ShellBarItemAction = void (*)(void* target);

struct ShellBarItem
{
    ShellBarItemKind kind = ShellBarItemKind::kCustomView;
    ShellFramedView* customView = nullptr;
    ShellBarItemAction action = nullptr;
    void* target = nullptr;
};

class ShellToolbar : public ShellFramedView
{
public:
    // A custom view becomes a subview of the bar.
    void SetItems(const dynamic_array<ShellBarItem>& items);
    const dynamic_array<ShellBarItem>& GetItems() const { return m_Items; }
    // Runs the action of the first item of that kind; false without one.
    bool Tap(ShellBarItemKind kind) const;

private:
    dynamic_array<ShellBarItem> m_Items{kMemDefault};
};

// Taps Done or Cancel on the bar the first responder edits in (its input
// accessory, else the bar that holds it); false when there is none.
bool ShellTapKeyboardBarItem(ShellBarItemKind kind);
void ResetShellTextInputForTests();
