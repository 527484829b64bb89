// The GUI's single-line text field on its on-screen keyboard path: a press
// opens the keyboard with the field's text, and every Repaint takes the
// keyboard's text back until the keyboard is done.
#include <string>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/Event.h"
#include "managed/imgui/GUICurrentEvent.h"
#include "managed/imgui/GUI.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "managed/imgui/TextEditor.h"

namespace QuarnEngine
{
namespace
{
constexpr int32_t kDefaultKeyboardType = 0;
constexpr int32_t kKeyboardEditing = 0;

KavexClass* KeyboardClass()
{
    static KavexClass* const klass = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "TouchScreenKeyboard");
    return klass;
}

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
    return answer && *static_cast<const bool*>(KavexObjectUnbox(answer));
}

KavexObject* OpenKeyboard(KavexString* text, bool multiline, bool secure)
{
    static const KavexMethod* const method = KeyboardMethod("Open", 5);
    int32_t type = kDefaultKeyboardType;
    bool autocorrection = true;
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
    return status ? *static_cast<const int32_t*>(KavexObjectUnbox(status)) : kKeyboardEditing;
}

// The text cut to the limit (a negative limit keeps it whole).
KavexString* CutToLimit(KavexString* text, int32_t maxLength)
{
    if (!text || maxLength < 0 || text->m_Length <= maxLength)
        return text;
    return KavexStringNewUTF16(text->m_Chars, maxLength);
}

KavexString* MaskOf(KavexString* text, char16_t maskChar)
{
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
        if (!position.Contains(current->get_mousePosition()))
            return;
        GUIUtility::set_hotControl(id);
        const int32_t previous = GUIHotTextField();
        if (previous != -1 && previous != id)
            KavexGCWriteBarrier(&TextEditorOfControl(previous)->keyboardOnScreen, nullptr);
        SetGUIHotTextField(id);
        if (GUIUtility::get_keyboardControl() != id)
            GUIUtility::set_keyboardControl(id);
        KavexObject* keyboard = OpenKeyboard(secureText ? secureText : content->get_text(), multiline, secureText != nullptr);
        KavexGCWriteBarrier(&editor->keyboardOnScreen, keyboard);
        current->Use();
        return;
    }
    case kEventRepaint:
        if (KavexObject* keyboard = editor->keyboardOnScreen)
        {
            content->set_text(CutToLimit(KeyboardText(keyboard), maxLength));
            if (KeyboardStatus(keyboard) != kKeyboardEditing)
            {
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
} // namespace

KavexString* GUI::TextField(Rect position, KavexString* text)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(kFocusKeyboard, position);
    GUIContent* content = GUIContent::Temp(text);
    DoTextField(position, id, content, false, -1, RequireGUIObject(get_skin())->get_textField());
    return content->get_text();
}

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style)
{
    DoTextField(position, id, content, multiline, maxLength, style, nullptr, 0);
}

void GUI::DoTextField(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                      KavexString* secureText, char16_t maskChar)
{
    GUIUtility::RequireGUIPass();
    RequireGUIObject(content)->set_text(CutToLimit(content->get_text(), maxLength));
    TextEditor* editor = TextEditorOfControl(id);
    editor->set_text(content->get_text());
    editor->set_position(position);
    KavexGCWriteBarrier(&editor->style, style);
    editor->multiline = multiline;
    editor->controlID = id;
    editor->OnDetectFocusChange();
    // This build always has an on-screen keyboard; the desktop editing path
    // (keys, mouse selection, cursor drawing) is not built.
    if (KeyboardIsSupported())
        TouchTextField(position, id, content, multiline, maxLength, style, secureText, maskChar, editor);
}
} // namespace QuarnEngine
