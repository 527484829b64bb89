/*
 * Tracks which text control has keyboard focus and applies edits to its text. One file-wide
 * pointer names the control being edited, and the keyboard counts as shown exactly while it is
 * set. Typing, deleting and a multi-line Return all end in one proposed edit, which asks the
 * delegate, splices the UTF-16 text and moves the cursor. Focus changes update the pointer before
 * posting, so an observer that queries the keyboard sees the new state. A toolbar is found from
 * the focused control.
 */
#include "Platform/Shell/ShellTextInput.h"
#include <algorithm>
#include <cstring>
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingStringConversion.h"
#include "Runtime/Utilities/UTF8.h"

const char* const kShellKeyboardWillShowNotification = "ShellKeyboardWillShowNotification";
const char* const kShellKeyboardDidShowNotification = "ShellKeyboardDidShowNotification";
const char* const kShellKeyboardWillHideNotification = "ShellKeyboardWillHideNotification";
const char* const kShellKeyboardDidChangeFrameNotification = "ShellKeyboardDidChangeFrameNotification";
const char* const kShellTextFieldTextDidEndEditingNotification = "ShellTextFieldTextDidEndEditingNotification";

namespace
{
// Not owned. The control's destructor clears it, so it does not outlive the control.
ShellTextControl* gFirstResponder = nullptr;

// Only y depends on the state: on a screen 800 points high it is 584 when shown and 800 when down,
// with the height 216 both times.
ShellKeyboardFrame KeyboardFrame(bool shown)
{
    ShellScreen& screen = ShellScreen::Main();
    ShellKeyboardFrame frame;
    frame.end.width = screen.GetBoundsWidth();
    frame.end.height = kShellSystemKeyboardHeight;
    // Off screen below the bottom edge once it is down.
    frame.end.y = screen.GetBoundsHeight() - (shown ? kShellSystemKeyboardHeight : 0.0);
    return frame;
}

void PostKeyboard(const char* name, bool shown)
{
    // The frame is a local, so the pointer handed over is good only until this function returns.
    ShellKeyboardFrame frame = KeyboardFrame(shown);
    ShellPostNotification(name, nullptr, &frame);
}
} // namespace

ShellText ShellTextFromUTF8(const char* utf8)
{
    ShellText text(kMemString);
    const int32_t length = utf8 ? static_cast<int32_t>(std::strlen(utf8)) : 0;
    // A UTF-8 byte never yields more than one UTF-16 unit, so the byte count is room enough: a
    // 4-byte character becomes 2 units. The second resize cuts the text to what was written.
    text.resize(length);
    int32_t units = 0;
    ConvertUTF8toUTF16(utf8 ? utf8 : "", length, text.data(), units);
    text.resize(units);
    return text;
}

core::string ShellTextToUTF8(const ShellText& text)
{
    core::string out(kMemString);
    if (text.empty())
        return out;
    dynamic_array<char> bytes(kMemTempAlloc);
    // Sized for the worst case per unit; the result is then built from the count actually written.
    bytes.resize(text.size() * kUTF8BytesPerUnit);
    const size_t written = ConvertUTF16ToUTF8(text.data(), static_cast<int32_t>(text.size()), bytes.data());
    out.assign(bytes.data(), written);
    return out;
}

ShellText ShellTextReplacingRange(const ShellText& text, ShellTextRange range, const ShellText& replacement)
{
    const size_t size = text.size();
    // Both ends are clamped. In a 5-unit text, location 3 with length 10 replaces units 3 and 4. A
    // negative location counts as 0 without shortening the length, so -2 with length 3 replaces
    // the first three units.
    const size_t from = std::min(static_cast<size_t>(std::max(range.location, 0)), size);
    const size_t to = std::min(from + static_cast<size_t>(std::max(range.length, 0)), size);
    ShellText out(kMemString);
    out.reserve(size - (to - from) + replacement.size());
    for (size_t i = 0; i < from; ++i)
        out.push_back(text[i]);
    for (char16_t unit : replacement)
        out.push_back(unit);
    for (size_t i = to; i < size; ++i)
        out.push_back(text[i]);
    return out;
}

// An empty rectangle still counts as a point: the union of an all-zero one and {10, 10, 5, 5} is
// {0, 0, 15, 15}.
ShellRect ShellRectUnion(const ShellRect& a, const ShellRect& b)
{
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return ShellRect{left, top, right - left, bottom - top};
}

ShellFramedView::~ShellFramedView()
{
    RemoveFromSuperview();
    // Only children whose back pointer names this view are changed; one listed through a plain
    // AddSubview has no such pointer to clear.
    for (ShellView* view : GetSubviews())
        if (ShellFramedView* framed = dynamic_cast<ShellFramedView*>(view); framed && framed->m_Superview == this)
            framed->m_Superview = nullptr;
}

void ShellFramedView::AddToSuperview(ShellView* parent)
{
    // Leaving the old parent first keeps the view from being listed twice. Adding it again to the
    // same parent moves it to the end, and a null parent just detaches it.
    RemoveFromSuperview();
    if (!parent)
        return;
    parent->AddSubview(this);
    m_Superview = parent;
}

void ShellFramedView::RemoveFromSuperview()
{
    if (m_Superview)
        m_Superview->RemoveSubview(this);
    m_Superview = nullptr;
}

// Focus is dropped silently here: no end-of-editing or keyboard notification is posted.
ShellTextControl::~ShellTextControl()
{
    if (gFirstResponder == this)
        gFirstResponder = nullptr;
}

void ShellTextControl::SetText(const ShellText& text)
{
    m_Text = text;
    m_Selection = ShellTextRange{static_cast<int32_t>(m_Text.size()), 0};
}

void ShellTextControl::SetSelectedRange(ShellTextRange range)
{
    const int32_t size = static_cast<int32_t>(m_Text.size());
    // The location is clamped first because the room for the length depends on it: in a 5-unit
    // text {4, 9} becomes {4, 1} and {8, 2} becomes {5, 0}.
    range.location = std::clamp(range.location, 0, size);
    range.length = std::clamp(range.length, 0, size - range.location);
    m_Selection = range;
}

bool ShellTextControl::BecomeFirstResponder()
{
    if (gFirstResponder == this)
        return true;
    // The old control must resign while the pointer still names it, since resigning does nothing
    // otherwise. Its hide notifications therefore come before the show ones below.
    if (gFirstResponder)
        gFirstResponder->ResignFirstResponder();
    gFirstResponder = this;
    PostKeyboard(kShellKeyboardWillShowNotification, true);
    PostKeyboard(kShellKeyboardDidChangeFrameNotification, true);
    PostKeyboard(kShellKeyboardDidShowNotification, true);
    return true;
}

void ShellTextControl::ResignFirstResponder()
{
    if (gFirstResponder != this)
        return;
    // Cleared before posting, so an observer that calls resign again returns at the check above
    // and nothing is posted twice.
    gFirstResponder = nullptr;
    if (!m_Multiline)
        ShellPostNotification(kShellTextFieldTextDidEndEditingNotification, this);
    PostKeyboard(kShellKeyboardWillHideNotification, false);
    PostKeyboard(kShellKeyboardDidChangeFrameNotification, false);
}

bool ShellTextControl::IsFirstResponder() const
{
    return gFirstResponder == this;
}

void ShellTextControl::ProposeEdit(ShellTextRange range, const ShellText& replacement)
{
    if (m_Delegate && !m_Delegate->ShouldChangeText(*this, range, replacement))
        return;
    // Measured after the delegate has answered, because it may have set a new text. If a proposed
    // {5, 0} meets a text cut to 3 units, the edit is dropped and no change is reported.
    const int32_t size = static_cast<int32_t>(m_Text.size());
    if (range.location + range.length > size)
        return;
    m_Text = ShellTextReplacingRange(m_Text, range, replacement);
    // The cursor goes right after the inserted text, before the delegate hears of the change, so
    // it reads the final selection.
    m_Selection = ShellTextRange{range.location + static_cast<int32_t>(replacement.size()), 0};
    if (m_Delegate)
        m_Delegate->TextDidChange(*this);
}

void ShellTextControl::TypeText(const ShellText& text)
{
    if (!text.empty())
        ProposeEdit(m_Selection, text);
}

void ShellTextControl::DeleteBackward()
{
    ShellTextRange range = m_Selection;
    // A selection is deleted as it stands. With a bare cursor the range is made from the unit
    // before it: after a letter and a surrogate pair, cursor 3 gives {1, 2}. At the start of the
    // text the delegate is not asked.
    if (range.length == 0)
    {
        if (range.location == 0)
            return;
        // A whole surrogate pair goes at once.
        const bool pair = range.location >= 2 && ShellIsLowSurrogate(m_Text[range.location - 1]) &&
                          ShellIsHighSurrogate(m_Text[range.location - 2]);
        range.length = pair ? 2 : 1;
        range.location -= range.length;
    }
    ProposeEdit(range, ShellText(kMemString));
}

void ShellTextControl::PressReturn()
{
    if (m_Multiline)
    {
        // The newline is an ordinary edit, so the delegate can refuse it.
        TypeText(ShellTextFromUTF8("\n"));
        return;
    }
    if (m_Delegate)
        m_Delegate->ShouldReturn(*this);
}

ShellTextControl* ShellGetFirstResponderTextControl()
{
    return gFirstResponder;
}

bool ShellIsSystemKeyboardShown()
{
    return gFirstResponder != nullptr;
}

ShellRect ShellSystemKeyboardFrame()
{
    return KeyboardFrame(gFirstResponder != nullptr).end;
}

void ShellToolbar::SetItems(const dynamic_array<ShellBarItem>& items)
{
    m_Items = items;
    // Adding the view makes this bar its superview, which is how ShellTapKeyboardBarItem can reach
    // the bar from a control inside it.
    for (const ShellBarItem& item : m_Items)
        if (item.kind == ShellBarItemKind::kCustomView && item.customView)
            item.customView->AddToSuperview(this);
}

bool ShellToolbar::Tap(ShellBarItemKind kind) const
{
    // Items of the kind without an action are passed over, so a later one can still run.
    for (const ShellBarItem& item : m_Items)
        if (item.kind == kind && item.action)
        {
            item.action(item.target);
            return true;
        }
    return false;
}

bool ShellTapKeyboardBarItem(ShellBarItemKind kind)
{
    if (!gFirstResponder)
        return false;
    // The cast gives null both for no accessory and for one that is not a toolbar; either way the
    // superview is tried. An accessory toolbar that lacks the item gives false without that second
    // try.
    ShellToolbar* bar = dynamic_cast<ShellToolbar*>(gFirstResponder->GetInputAccessoryView());
    if (!bar)
        bar = dynamic_cast<ShellToolbar*>(gFirstResponder->GetSuperview());
    return bar && bar->Tap(kind);
}

void ResetShellTextInputForTests()
{
    gFirstResponder = nullptr;
}
