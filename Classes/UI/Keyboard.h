#pragma once
// The shell's on-screen keyboard: one delegate for the process that owns a
// one-line field (in a bar with Done and Cancel above the system keyboard)
// and a multi-line text view, opens the system keyboard with the traits a
// script asked for, keeps the text and a status, holds edits to the
// character limit, refuses emoji, places its edit view above the keyboard
// and reports text and status changes to the engine's input glue. Main
// thread only.
#include <cstdint>
#include "Platform/Shell/ShellTextInput.h"

struct KeyboardParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    bool multiline = false;
    bool secure = false;
    int32_t characterLimit = 0; // UTF-16 units, 0 = none
};

enum KeyboardStatus : int32_t
{
    kKeyboardStatusVisible = 0,
    kKeyboardStatusDone = 1,
    kKeyboardStatusCanceled = 2,
    kKeyboardStatusLostFocus = 3,
};

// Whether any composed character sequence of the text is an emoji.
bool StringContainsEmoji(const ShellText& text);

class KeyboardDelegate : public ShellTextControlDelegate
{
public:
    // Creates the instance; a second call reports an assertion and creates nothing.
    static void Initialize();
    // The instance, created first when there is none.
    static KeyboardDelegate& Instance();
    // The instance or null.
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();
    static void DestroyForTests();
    // The input-hidden request, taken by the next keyboard placed (or at once
    // by an active one through UpdateInputHidden).
    static void RequestInputHidden(bool hidden);
    static bool InputHiddenRequested();
    static void ResetRequestsForTests();

    void SetKeyboardParams(const KeyboardParams& params);
    void Show();
    void Hide();
    void SystemHideKeyboard();
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    void PositionInput(const ShellRect& keyboard, float x, float y);
    ShellRect QueryArea() const;
    ShellTextRange QuerySelection() const;
    void AssignSelection(ShellTextRange selection);
    // The opening text after a cancel, else the control's.
    ShellText GetText() const;
    void SetText(const ShellText& text);
    void TextInputDone();
    void TextInputCancel();
    void TextInputLostFocus();
    // The character-limit rule for replacing `range` of `text` by `replacement`.
    bool CurrentTextShouldChange(const ShellText& text, ShellTextRange range, const ShellText& replacement);

    bool IsActive() const { return m_Active; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetCharacterLimit() const { return m_CharacterLimit; }
    void SetCharacterLimit(int32_t limit) { m_CharacterLimit = limit; }
    bool IsInputHidden() const { return m_InputHidden; }
    bool IsRotating() const { return m_Rotating; }
    const KeyboardParams& GetCachedParams() const { return m_CachedParams; }
    ShellTextControl& GetTextField() { return m_TextField; }
    ShellTextControl& GetTextView() { return m_TextView; }
    // The control typed into and the view shown above the keyboard.
    ShellTextControl* GetInputView() const { return m_InputView; }
    ShellFramedView* GetEditView() const { return m_EditView; }

    // ShellTextControlDelegate
    bool ShouldChangeText(ShellTextControl& control, ShellTextRange range, const ShellText& replacement) override;
    void TextDidChange(ShellTextControl& control) override;
    bool ShouldReturn(ShellTextControl& control) override;

private:
    KeyboardDelegate();
    ~KeyboardDelegate() override;
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void BuildToolbar(ShellToolbar& toolbar, ShellFramedView* view);
    void HideUIDelayed();
    void CancelDelayedRequests() { ++m_DelayedGeneration; }
    void PositionAboveKeyboard(const ShellRect& keyboard);
    static void OnKeyboardNotification(const struct ShellNotification& notification, void* observer);
    static void RunDelayedHide(void* generation);

    ShellTextControl m_TextView{true};
    ShellToolbar m_ViewToolbar;
    ShellTextControl m_TextField{false};
    ShellToolbar m_FieldToolbar;
    ShellTextControl* m_InputView = nullptr;
    ShellFramedView* m_EditView = nullptr;
    KeyboardParams m_CachedParams;
    core::string m_CachedText{kMemString};
    core::string m_CachedPlaceholder{kMemString};
    ShellRect m_Area;
    ShellText m_InitialText{kMemString};
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    int32_t m_Status = kKeyboardStatusVisible;
    int32_t m_CharacterLimit = 0;
    bool m_Rotating = false;
    uintptr_t m_DelayedGeneration = 0;
};

// The engine's plain keyboard functions (the same bodies as KeyboardShell_*).
// Without an instance the queries answer false, status 2 and (0, 0).
void ShellKeyboardCreate(uint32_t keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
                         const char* placeholder, int characterLimit);
void ShellKeyboardShow();
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* text);
core::string ShellKeyboardGetText();
bool ShellKeyboardIsActive();
int ShellKeyboardGetStatus();
void ShellKeyboardSetInputHidden(int hidden);
void ShellKeyboardSetCharacterLimit(uint32_t limit);
void ShellKeyboardGetSelection(int& location, int& length);
void ShellKeyboardSetSelection(int location, int length);
// The requested input-hidden flag and whether a request changed it.
bool ShellKeyboardInputHiddenRequested();
void ResetShellKeyboardRequestsForTests();
