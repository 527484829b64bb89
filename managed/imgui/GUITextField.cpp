// The GUI's text field. On the on-screen keyboard path (this build's) a
// press opens the keyboard with the field's text, and every Repaint takes
// the keyboard's text back until the keyboard is done. On the desktop path
// the mouse places the cursor and selects, keys edit through the text
// editor, and the field draws its cursor and selection while focused.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/TextEditor.h"
#include "managed/text/Font.h"

namespace QuarnEngine
{
namespace
{
constexpr int32_t kDefaultKeyboardType = 0;
constexpr int32_t kTabKeyCode = 9;
constexpr int32_t kKeyboardEditing = 0;

KavexClass* KeyboardClass()
{
    // Looked up once and kept in a function-local static, so later calls cost no search. A null
    // result is kept just the same, and KeyboardMethod then reports it as a missing method.
    static KavexClass* const klass = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "TouchScreenKeyboard");
    return klass;
}

// Matches by name and parameter count. A missing class and a missing method both end in the same
// MissingMethodException, so the helpers below invoke the result without a null check.
const KavexMethod* KeyboardMethod(const char* name, int32_t parameterCount)
{
    KavexClass* klass = KeyboardClass();
    const KavexMethod* method = klass ? CoreFindDeclaredMethod(klass, name, parameterCount) : nullptr;
    if (!method)
        CorlibRaise("MissingMethodException", name);
    return method;
}

bool KeyboardIsSupported()
{
    static const KavexMethod* const method = KeyboardMethod("get_isSupported", 0);
    KavexObject* answer = CoreInvokeOrRaise(method, nullptr, nullptr);
    // The answer arrives as a boxed bool; no object at all counts as unsupported, which sends the
    // field down the desktop path.
    return answer && *static_cast<const bool*>(KavexObjectUnbox(answer));
}

// Null until SetGUITouchKeyboardQuery installs one. While it is set, DoTextField takes its answer
// and does not call KeyboardIsSupported.
GUITouchKeyboardQuery gTouchKeyboardQuery = nullptr;

KavexObject* OpenKeyboard(KavexString* text, bool multiline, bool secure)
{
    static const KavexMethod* const method = KeyboardMethod("Open", 5);
    int32_t type = kDefaultKeyboardType;
    bool autocorrection = true;
    // Reference arguments go in as the object itself, value arguments as the address of their
    // value. The order has to follow the five parameters of Open.
    void* arguments[] = {text, &type, &autocorrection, &multiline, &secure};
    return CoreInvokeOrRaise(method, nullptr, arguments);
}

KavexString* KeyboardText(KavexObject* keyboard)
{
    static const KavexMethod* const method = KeyboardMethod("get_text", 0);
    return static_cast<KavexString*>(CoreInvokeOrRaise(method, keyboard, nullptr));
}

int32_t KeyboardStatus(KavexObject* keyboard)
{
    static const KavexMethod* const method = KeyboardMethod("get_status", 0);
    KavexObject* status = CoreInvokeOrRaise(method, keyboard, nullptr);
    // Without a status object the keyboard counts as still editing, so a Repaint keeps it attached
    // instead of ending the edit.
    return status ? *static_cast<const int32_t*>(KavexObjectUnbox(status)) : kKeyboardEditing;
}

// The text cut to the limit (a negative limit keeps it whole).
KavexString* CutToLimit(KavexString* text, int32_t maxLength)
{
    // The limit counts UTF-16 units: "hello" with 3 gives "hel", and with 0 an empty string, since
    // only a negative limit means none. Text that fits comes back as the same object, with no
    // allocation.
    if (!text || maxLength < 0 || text->m_Length <= maxLength)
        return text;
    return KavexStringNewUTF16(text->m_Chars, maxLength);
}

KavexString* MaskOf(KavexString* text, char16_t maskChar)
{
    // One mask character per UTF-16 unit, so "abc" masked with '*' becomes "***"; null text gives
    // an empty mask.
    const std::u16string mask(static_cast<size_t>(text ? text->m_Length : 0), maskChar);
    return KavexStringNewUTF16(mask.data(), static_cast<int32_t>(mask.size()));
}

void DrawField(Rect position, int32_t id, GUIContent* content, GUIStyle* style, KavexString* secureText, char16_t maskChar)
{
    if (!secureText)
    {
        RequireGUIObject(style)->Draw(position, content, id, false);
        return;
    }
    KavexString* const shown = content->get_text();
    // The content holds the mask just for the draw. The real text must go back in afterwards,
    // because the caller reads the field's result from this same content.
    content->set_text(MaskOf(shown, maskChar));
    RequireGUIObject(style)->Draw(position, content, id, false);
    content->set_text(shown);
}

void TouchTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                    KavexString* secureText, char16_t maskChar, TextEditor* editor)
{
    Event* current = CurrentGUIEvent();
    switch (current->get_type())
    {
    case kEventMouseDown:
    {
        // A press outside leaves before Use, so the event stays available to other controls and an
        // open keyboard is not touched.
        if (!position.Contains(current->get_mousePosition()))
            return;
        GUIUtility::set_hotControl(id);
        const int32_t previous = GUIHotTextField();
        // One field at a time follows a keyboard: the field that was hot before drops its
        // reference, or its next Repaint would go on copying keyboard text. -1 means no field was
        // hot.
        if (previous != -1 && previous != id)
            KavexGCWriteBarrier(&TextEditorOfControl(previous)->keyboardOnScreen, nullptr);
        SetGUIHotTextField(id);
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        // A secure field opens with the secure text instead of the content's, and the mere
        // presence of that text turns the keyboard's secure mode on.
        KavexObject* keyboard = OpenKeyboard(secureText ? secureText : content->get_text(), multiline, secureText != nullptr);
        KavexGCWriteBarrier(&editor->keyboardOnScreen, keyboard);
        current->Use();
        return;
    }
    case kEventRepaint:
        if (KavexObject* keyboard = editor->keyboardOnScreen)
        {
            // The text is read before the status, so what was typed last is still taken in the
            // pass that finds the keyboard finished.
            content->set_text(CutToLimit(KeyboardText(keyboard), maxLength));
            if (KeyboardStatus(keyboard) != kKeyboardEditing)
            {
                // Once the reference is dropped, later Repaints leave the content alone. The
                // changed flag is raised here and not at each typed letter, so on this path a
                // script sees one change per keyboard session.
                KavexGCWriteBarrier(&editor->keyboardOnScreen, nullptr);
                GUI::set_changed(true);
            }
        }
        DrawField(position, id, content, style, secureText, maskChar);
        return;
    default:
        return;
    }
}
// The mouse and key handling of the desktop path. Answers false where the
// event stops the field early (the text-input mark is then left alone).
bool DesktopTextFieldEvent(Rect position, int32_t id, GUIContent* content, bool multiline, GUIStyle* style, TextEditor* editor,
                           bool& changed)
{
    Event* current = CurrentGUIEvent();
    const Vector2 mouse = current->get_mousePosition();
    switch (current->get_type())
    {
    case kEventMouseDown:
    {
        if (!position.Contains(mouse))
            return true;
        GUIUtility::set_hotControl(id);
        GUIUtility::set_keyboardControl(id);
        // Runs after keyboard control has moved to this field, so the editor sees the new focus
        // before the cursor is placed.
        editor->OnDetectFocusChange();
        editor->MoveCursorToPosition(mouse);
        GUISettings* settings = RequireGUIObject(RequireGUIObject(GUI::get_skin())->get_settings());
        const int32_t clicks = current->get_clickCount();
        if (clicks == 2 && settings->get_doubleClickSelectsWord())
        {
            // Selects the word now and sets the snap for the drag that may follow; the mouse-up
            // case switches whole-word dragging off again.
            editor->SelectCurrentWord();
            editor->DblClickSnap(kDragSnapWords);
            editor->MouseDragSelectsWholeWords(true);
        }
        if (clicks == 3 && settings->get_tripleClickSelectsLine())
        {
            editor->SelectCurrentParagraph();
            editor->MouseDragSelectsWholeWords(true);
            editor->DblClickSnap(kDragSnapParagraphs);
        }
        current->Use();
        return true;
    }
    case kEventMouseUp:
        if (GUIUtility::get_hotControl() == id)
        {
            editor->MouseDragSelectsWholeWords(false);
            GUIUtility::set_hotControl(0);
            current->Use();
        }
        return true;
    case kEventMouseDrag:
        // The hot control decides here, not the mouse position, so a drag begun in the field goes
        // on selecting outside it.
        if (GUIUtility::get_hotControl() == id)
        {
            if (current->get_shift())
                editor->MoveCursorToPosition(mouse);
            else
                editor->SelectToPosition(mouse);
            current->Use();
        }
        return true;
    case kEventKeyDown:
    {
        if (GUIUtility::get_keyboardControl() != id)
            return false;
        // The editor gets the key first. Only keys it does not handle are looked at as typed
        // characters below.
        if (editor->HandleKeyEvent(current))
        {
            current->Use();
            content->set_text(editor->get_text());
            changed = true;
            return true;
        }
        const char16_t character = current->get_character();
        if (current->get_keyCode() == kTabKeyCode || character == u'\t')
            return false;
        // In a single-line field a plain Return is left unused for others, while Alt+Return falls
        // through and is inserted. A multiline field takes both.
        if (character == u'\n' && !multiline && !current->get_alt())
            return false;
        if (character == 0)
        {
            // An input method is composing: its text takes the selection's place.
            KavexString* composition = GUIUtility::get_compositionString();
            if (composition && composition->m_Length > 0)
            {
                editor->ReplaceSelection(KavexStringNew(""));
                changed = true;
            }
            current->Use();
            return true;
        }
        // Without a font of the style's or the skin's, the native style draws
        // with its built-in one: every character is taken.
        Font* font = style->get_font();
        if (!font)
            font = RequireGUIObject(GUI::get_skin())->get_font();
        // Characters the font lacks are dropped without marking a change. A newline is tested by
        // itself so that it does not depend on the font having a glyph for it.
        if (!font || font->HasCharacter(character) || character == u'\n')
        {
            editor->Insert(character);
            changed = true;
        }
        return true;
    }
    case kEventRepaint:
        if (GUIUtility::get_keyboardControl() == id)
            editor->DrawCursor(content->get_text());
        else
            RequireGUIObject(style)->Draw(position, content, id, false);
        return true;
    default:
        return true;
    }
}

void DesktopTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                      TextEditor* editor)
{
    // Only key events set this; mouse presses, drags and repaints leave it false and end before
    // the changed flag and the content are touched.
    bool changed = false;
    if (!DesktopTextFieldEvent(position, id, content, multiline, style, editor, changed))
        return;
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (!changed)
        return;
    GUI::set_changed(true);
    // The editor may have grown past the limit: with a limit of 5, "hello" plus "!" is cut back to
    // "hello" in the content. The editor keeps its longer text until DoTextField next hands it the
    // field's.
    content->set_text(CutToLimit(editor->get_text(), maxLength));
    CurrentGUIEvent()->Use();
}
} // namespace

void SetGUITouchKeyboardQuery(GUITouchKeyboardQuery query)
{
    gTouchKeyboardQuery = query;
}

KavexString* GUI::TextField(Rect position, KavexString* text)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(kFocusKeyboard, position);
    GUIContent* content = GUIContent::Temp(text);
    // -1 means no length limit. DoTextField returns nothing; the edited text comes back through
    // the content.
    DoTextField(position, id, content, false, -1, RequireGUIObject(get_skin())->get_textField());
    return content->get_text();
}

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style)
{
    // Null secure text makes this a plain field, and DrawField then never looks at the mask
    // character.
    DoTextField(position, id, content, multiline, maxLength, style, nullptr, 0);
}

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                      KavexString* secureText, char16_t maskChar)
{
    GUIUtility::RequireGUIPass();
    // Cut before the editor receives it, so an overlong text from the script is shortened even
    // when no event edits it.
    RequireGUIObject(content)->set_text(CutToLimit(content->get_text(), maxLength));
    TextEditor* editor = TextEditorOfControl(id);
    editor->set_text(content->get_text());
    editor->set_position(position);
    // The style passes its check here, before either path runs, which is why the key handling can
    // ask it for its font directly.
    KavexGCWriteBarrier(&editor->style, RequireGUIObject(style));
    editor->multiline = multiline;
    editor->controlID = id;
    editor->OnDetectFocusChange();
    // An installed query overrides the managed keyboard class, which is then not looked up here at
    // all.
    if (gTouchKeyboardQuery ? gTouchKeyboardQuery() : KeyboardIsSupported())
        TouchTextField(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);
    else
        DesktopTextField(position, id, content, multiline, maxLength, style, editor);
    // Comes after the event handling, so the scroll offset follows the cursor and text as this
    // event left them. It also runs when the desktop path stopped early.
    editor->UpdateScrollOffsetIfNeeded(CurrentGUIEvent());
}
} // namespace QuarnEngine
