#pragma once
// QuarnEngine.UI.InputField: a text-entry control over a separate text
// component. It keeps its own value, caret and selection, edits from key
// events or the platform's touch keyboard, and draws its caret and selection
// into a child renderer of its own.
#include <initializer_list>
#include "managed/ui/controls/UIControlsTypes.h"

namespace QuarnEngine
{
struct CanvasRenderer;
struct Event;
struct Mesh;
struct TextGenerator;
struct TouchScreenKeyboard;
struct UIVertex;
struct WaitForRealSeconds;
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
struct Graphic;
struct Text;
struct VertexHelper;

enum InputContentType : int32_t
{
    kContentStandard = 0,
    kContentAutocorrected = 1,
    kContentIntegerNumber = 2,
    kContentDecimalNumber = 3,
    kContentAlphanumeric = 4,
    kContentPersonName = 5,
    kContentEmailAddress = 6,
    kContentPassword = 7,
    kContentPin = 8,
    kContentCustom = 9,
};

enum InputType : int32_t
{
    kInputStandard = 0,
    kInputAutoCorrect = 1,
    kInputPassword = 2,
};

enum LineMode : int32_t
{
    kLineSingle = 0,
    kLineMultiSubmit = 1,  // Return ends editing
    kLineMultiNewline = 2, // Return inserts a line break
};

enum ValidationMode : int32_t
{
    kValidationNone = 0,
    kValidationInteger = 1,
    kValidationDecimal = 2,
    kValidationAlphanumeric = 3,
    kValidationPersonName = 4,
    kValidationEmailAddress = 5,
};

enum EditResult : int32_t
{
    kEditContinue = 0,
    kEditFinish = 1,
};

// The touch keyboard kinds the presets hand the platform keyboard.
enum TouchKeyboardKind : int32_t
{
    kKeyboardDefault = 0,
    kKeyboardASCIICapable = 1,
    kKeyboardNumbersAndPunctuation = 2,
    kKeyboardNumberPad = 4,
    kKeyboardNamePhonePad = 6,
    kKeyboardEmailAddress = 7,
};

// ValidateInputCallback: (text, insertion index, character) → the character
// to insert; 0 refuses it.
struct ValidateInputCallback : System::MulticastDelegate
{
    char16_t Invoke(KavexString* text, int32_t charIndex, char16_t addedChar);
};

struct InputEndEditEvent : Events::QuarnEventOf<KavexString*>
{
    void ctor();
};
struct InputValueChangedEvent : Events::QuarnEventOf<KavexString*>
{
    void ctor();
};

struct InputField : Selectable
{
    TouchScreenKeyboard* m_Keyboard;
    Text* m_TextComponent;
    Graphic* m_Placeholder;
    int32_t m_ContentType;
    int32_t m_InputType;
    char16_t m_AsteriskChar;
    int32_t m_KeyboardType;
    int32_t m_LineMode;
    KavexBoolean m_HideMobileInput;
    int32_t m_Validation;
    int32_t m_CharacterLimit;
    InputEndEditEvent* m_OnEndEdit;
    InputValueChangedEvent* m_OnValueChanged;
    ValidateInputCallback* m_OnValidateInput;
    Color m_CaretColor;
    KavexBoolean m_UseCustomCaretColor;
    Color m_SelectionColor;
    KavexString* m_Text;
    float m_CaretBlinkRate;
    int32_t m_CaretWidth;
    KavexBoolean m_ReadOnly;
    int32_t m_AnchorPos;
    int32_t m_FocusPos;
    RectTransform* m_CaretRect;
    KavexArrayOf<UIVertex>* m_CaretVerts;
    TextGenerator* m_InputGenerator;
    CanvasRenderer* m_CaretRenderer;
    bool m_InLabelUpdate;
    Mesh* m_CaretMesh;
    bool m_Focused;
    bool m_ActivateOnNextUpdate;
    bool m_Dragging;
    bool m_DragOutside;
    bool m_CaretShown;
    Coroutine* m_BlinkRoutine;
    float m_BlinkStart;
    int32_t m_VisibleStart;
    int32_t m_VisibleEnd;
    Coroutine* m_DragRoutine;
    KavexString* m_TextAtFocus;
    bool m_Canceled;
    bool m_FocusTransitionDone;
    WaitForRealSeconds* m_DragWait;
    bool m_KeyboardInPlace;
    Event* m_EventRecord;
    // The three handlers registered with the text component, made once so
    // that they can be unregistered.
    KavexObject* m_CaretDirtyHandler;
    KavexObject* m_LabelDirtyHandler;
    KavexObject* m_MaterialDirtyHandler;

    // -1 asks the touch keyboard whether it is supported; 0 or 1 answers for
    // it (tests of the key path on a build whose platform has the keyboard).
    static int32_t s_TouchKeyboardSupportOverride;

    void ctor();

    // ---- Data, content types and validation ----
    KavexString* get_text() { return m_Text; }
    void set_text(KavexString* value) { SetText(value, true); }
    void SetTextWithoutNotify(KavexString* value) { SetText(value, false); }
    Text* get_textComponent() { return m_TextComponent; }
    void set_textComponent(Text* value);
    Graphic* get_placeholder() { return m_Placeholder; }
    void set_placeholder(Graphic* value);
    int32_t get_contentType() { return m_ContentType; }
    void set_contentType(int32_t value);
    int32_t get_inputType() { return m_InputType; }
    void set_inputType(int32_t value);
    int32_t get_keyboardType() { return m_KeyboardType; }
    void set_keyboardType(int32_t value);
    int32_t get_validation() { return m_Validation; }
    void set_validation(int32_t value);
    int32_t get_lineMode() { return m_LineMode; }
    void set_lineMode(int32_t value);
    bool get_isMultiLine() { return m_LineMode == kLineMultiSubmit || m_LineMode == kLineMultiNewline; }
    char16_t get_asteriskChar() { return m_AsteriskChar; }
    void set_asteriskChar(char16_t value);
    int32_t get_characterLimit() { return m_CharacterLimit; }
    void set_characterLimit(int32_t value);
    bool get_hideMobileInput() { return static_cast<bool>(m_HideMobileInput); }
    void set_hideMobileInput(bool value) { m_HideMobileInput = KavexBoolean::From(value); }
    bool get_mobileInputHidden();
    bool get_activatesOnSelect();
    bool get_readOnly() { return static_cast<bool>(m_ReadOnly); }
    void set_readOnly(bool value) { m_ReadOnly = KavexBoolean::From(value); }
    float get_caretBlinkRate() { return m_CaretBlinkRate; }
    void set_caretBlinkRate(float value);
    int32_t get_caretWidth() { return m_CaretWidth; }
    void set_caretWidth(int32_t value);
    Color get_caretColor();
    void set_caretColor(Color value);
    bool get_useCustomCaretColor() { return static_cast<bool>(m_UseCustomCaretColor); }
    void set_useCustomCaretColor(bool value);
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value);
    InputEndEditEvent* get_onEndEdit() { return m_OnEndEdit; }
    void set_onEndEdit(InputEndEditEvent* value);
    InputValueChangedEvent* get_onValueChanged() { return m_OnValueChanged; }
    void set_onValueChanged(InputValueChangedEvent* value);
    ValidateInputCallback* get_onValidateInput() { return m_OnValidateInput; }
    void set_onValidateInput(ValidateInputCallback* value);
    bool get_isFocused() { return m_Focused; }
    bool get_wasCanceled() { return m_Canceled; }
    TouchScreenKeyboard* get_keyboard() { return m_Keyboard; }

    // The effective positions include the composition's length. Every write
    // stores the value clamped to [0, text length]; the two ends are written
    // only while no composition is present.
    int32_t get_caretIndex() { return EffectiveFocus(); }
    void set_caretIndex(int32_t value);
    int32_t get_anchorIndex() { return EffectiveAnchor(); }
    void set_anchorIndex(int32_t value);
    int32_t get_focusIndex() { return EffectiveFocus(); }
    void set_focusIndex(int32_t value);
    int32_t EffectiveAnchor();
    int32_t EffectiveFocus();
    void SetEffectiveAnchor(int32_t value);
    void SetEffectiveFocus(int32_t value);
    bool HasSelection() { return EffectiveAnchor() != EffectiveFocus(); }
    // The input-method text being composed; empty when there is none.
    KavexString* CompositionString();

    // Stores the value (cleaned, validated or cut to the limit) and keeps
    // both positions inside it.
    void SetText(KavexString* value, bool notify);
    // The character to insert at the index, possibly changed, or 0 to refuse it.
    char16_t Validate(KavexString* text, int32_t index, char16_t ch);
    void ApplyContentType();
    void ApplyOverflowMode();
    void MarkCustomUnless(std::initializer_list<int32_t> allowed);
    void SetCustomContentType();
    void NotifyValueChanged();
    void NotifyEndEdit();

    // ---- Focus, keys, editing and selection ----
    void ActivateInputField();
    void DeactivateInputField();
    void OnSelect(BaseEventData* eventData);
    void OnDeselect(BaseEventData* eventData);
    void OnPointerClick(PointerEventData* eventData);
    void OnSubmit(BaseEventData* eventData);
    void OnUpdateSelected(BaseEventData* eventData);
    void OnPointerDown(PointerEventData* eventData);
    void OnBeginDrag(PointerEventData* eventData);
    void OnDrag(PointerEventData* eventData);
    void OnEndDrag(PointerEventData* eventData);
    void DoStateTransition(int32_t state, bool instant);
    int32_t ProcessKey(Event* event);
    int32_t ProcessEvent(Event* event) { return ProcessKey(event); }
    void AppendText(KavexString* input);
    void AppendChar(char16_t c);
    void SelectAll();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    // One step of the drag-scroll coroutine; false once the drag is back inside or over.
    bool DragScrollStep(PointerEventData* eventData);

    // ---- Touch keyboard, label, caret and layout ----
    void UpdateFrame();
    void ForceLabelUpdate() { RefreshLabel(); }
    void RefreshLabel();
    void Rebuild(CanvasUpdate phase);
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    Transform* get_transform();
    void MarkCaretDirty();
    void RefreshCaretMaterial();
    void UpdateFromKeyboardSelection();
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return 0.0f; }
    float get_preferredWidth();
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return 0.0f; }
    float get_preferredHeight();
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return 1; }
    // One step of the blink coroutine; false once blinking ends.
    bool BlinkStep();
    bool IsSelectionInVisibleRange();
    Vector2 ScreenToLocal(Vector2 point);

    void OnEnable();
    void OnDisable();
    // Releases the private generator's native side now, as the text does its own.
    void OnDestroy();

    bool TouchKeyboardSupported();
    // No touch keyboard, or one that allows in-place editing.
    bool EditsInPlace() { return !TouchKeyboardSupported() || m_KeyboardInPlace; }

private:
    char16_t ValidateThroughCallback(KavexString* text, int32_t index, char16_t ch);
    void ActivateNow();
    void OpenKeyboard();
    void InsertChar(char16_t c);
    void Backspace();
    void ForwardDelete();
    void DeleteSelection();
    KavexString* SelectedText();
    void PushEditToKeyboard();
    bool IsDisplayableChar(char16_t c);
    void Copy();
    void MoveLeft(bool shift, bool word);
    void MoveRight(bool shift, bool word);
    void MoveUp(bool shift, bool toFirst);
    void MoveDown(bool shift, bool toLast);
    int32_t NextWordStart();
    int32_t PrevWordStart();
    int32_t CharAboveIndex(int32_t index, bool toFirst);
    int32_t CharBelowIndex(int32_t index, bool toLast);
    int32_t CharIndexAtPosition(Vector2 position);
    int32_t LineAtHeight(Vector2 position, TextGenerator* generator);
    bool CanDrag(PointerEventData* eventData);
    void FitVisibleRange(int32_t caret);
    void EnsureCaretObject();
    void SyncCaretRect();
    void BuildCaretMesh(Mesh* mesh);
    void BuildCaretQuad(VertexHelper* helper, Vector2 rounding);
    void BuildSelectionBoxes(VertexHelper* helper, Vector2 rounding);
    void CreateCaretVerts();
    void ShowCaret();
    void StartBlinking();
    void Deselect();
    void MergeKeyboardText();
    void RegisterTextHandlers();
    void UnregisterTextHandlers();
};

// Line and character lookups over a generator's records.
namespace InputFieldLines
{
int32_t LineOfChar(int32_t index, TextGenerator* generator);
int32_t LineStartIndex(TextGenerator* generator, int32_t line);
int32_t LineEndIndex(TextGenerator* generator, int32_t line);
} // namespace InputFieldLines
} // namespace QuarnEngine::UI
