// The input field's calls into its neighbours, each bound once.
#include "managed/ui/controls/InputFieldSupport.h"
#include <algorithm>
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui/events/BaseInput.h"

namespace QuarnEngine
{
// The keyboard's selection record, as its members box it.
struct TouchKeyboardRange
{
    int32_t start;
    int32_t length;
};
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
namespace
{
KavexObject* InvokeKeyboard(TouchScreenKeyboard* keyboard, const char* name, int32_t parameterCount, void** arguments)
{
    KavexMethod* method = CoreFindDeclaredMethod(gKavexClassSlot<TouchScreenKeyboard>, name, parameterCount);
    return CoreInvokeOrRaise(method, keyboard, arguments);
}

template <class T>
T AskKeyboard(TouchScreenKeyboard* keyboard, const char* name)
{
    KavexObject* answer = InvokeKeyboard(keyboard, name, 0, nullptr);
    return answer ? *static_cast<T*>(KavexObjectUnbox(answer)) : T{};
}

BaseInput* CurrentInput()
{
    EventSystem* system = EventSystem::get_current();
    if (!system || !system->m_CachedPtr)
        return nullptr;
    BaseInputModule* module = system->get_currentInputModule();
    if (!module || !module->m_CachedPtr)
        return nullptr;
    return module->get_input();
}
} // namespace

namespace InputFieldText
{
std::u16string Of(const KavexString* text)
{
    if (!text)
        return std::u16string();
    return std::u16string(KavexStringGetChars(text), size_t(KavexStringGetLength(text)));
}

KavexString* New(const std::u16string& text)
{
    return KavexStringNewUTF16(text.data(), int32_t(text.size()));
}

bool Equal(const KavexString* a, const KavexString* b)
{
    const int32_t length = KavexStringGetLength(a);
    return length == KavexStringGetLength(b) && std::equal(KavexStringGetChars(a), KavexStringGetChars(a) + length, KavexStringGetChars(b));
}

void RemoveAll(std::u16string& text, char16_t c)
{
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
}
} // namespace InputFieldText

namespace InputFieldKeyboard
{
bool Supported()
{
    return AskKeyboard<bool>(nullptr, "get_isSupported");
}

bool AllowsInPlaceEditing()
{
    return AskKeyboard<bool>(nullptr, "get_allowsInPlaceEditing");
}

TouchScreenKeyboard* Open(KavexString* text, int32_t kind, bool autocorrection, bool multiline, bool secure, int32_t characterLimit)
{
    bool alert = false;
    void* arguments[] = {text, &kind, &autocorrection, &multiline, &secure, &alert, KavexStringNew(""), &characterLimit};
    return reinterpret_cast<TouchScreenKeyboard*>(InvokeKeyboard(nullptr, "Open", 8, arguments));
}

KavexString* GetText(TouchScreenKeyboard* keyboard)
{
    return static_cast<KavexString*>(InvokeKeyboard(keyboard, "get_text", 0, nullptr));
}

void SetText(TouchScreenKeyboard* keyboard, KavexString* text)
{
    void* arguments[] = {text};
    InvokeKeyboard(keyboard, "set_text", 1, arguments);
}

bool GetActive(TouchScreenKeyboard* keyboard)
{
    return AskKeyboard<bool>(keyboard, "get_active");
}

void SetActive(TouchScreenKeyboard* keyboard, bool active)
{
    void* arguments[] = {&active};
    InvokeKeyboard(keyboard, "set_active", 1, arguments);
}

int32_t Status(TouchScreenKeyboard* keyboard)
{
    return AskKeyboard<int32_t>(keyboard, "get_status");
}

void SetCharacterLimit(TouchScreenKeyboard* keyboard, int32_t limit)
{
    void* arguments[] = {&limit};
    InvokeKeyboard(keyboard, "set_characterLimit", 1, arguments);
}

bool CanGetSelection(TouchScreenKeyboard* keyboard)
{
    return AskKeyboard<bool>(keyboard, "get_canGetSelection");
}

bool CanSetSelection(TouchScreenKeyboard* keyboard)
{
    return AskKeyboard<bool>(keyboard, "get_canSetSelection");
}

void GetSelection(TouchScreenKeyboard* keyboard, int32_t& start, int32_t& length)
{
    const TouchKeyboardRange range = AskKeyboard<TouchKeyboardRange>(keyboard, "get_selection");
    start = range.start;
    length = range.length;
}

void SetSelection(TouchScreenKeyboard* keyboard, int32_t start, int32_t length)
{
    TouchKeyboardRange range{start, length};
    void* arguments[] = {&range};
    InvokeKeyboard(keyboard, "set_selection", 1, arguments);
}

void SetHideInput(bool hide)
{
    void* arguments[] = {&hide};
    InvokeKeyboard(nullptr, "set_hideInput", 1, arguments);
}

void Destroy(TouchScreenKeyboard* keyboard)
{
    InvokeKeyboard(keyboard, "Destroy", 0, nullptr);
}
} // namespace InputFieldKeyboard

namespace InputFieldInput
{
KavexString* CompositionString()
{
    BaseInput* input = CurrentInput();
    return input ? InputSource::CompositionString(input) : Input::get_compositionString();
}

bool TouchSupported()
{
    BaseInput* input = CurrentInput();
    return input ? InputSource::TouchSupported(input) : Input::get_touchSupported();
}

void SetImeCompositionMode(int32_t mode)
{
    if (BaseInput* input = CurrentInput())
        InputSource::SetImeCompositionMode(input, mode);
    else
        Input::set_imeCompositionMode(mode);
}

void SetCompositionCursorPos(Vector2 position)
{
    if (BaseInput* input = CurrentInput())
        InputSource::SetCompositionCursorPos(input, position);
    else
        Input::set_compositionCursorPos(position);
}
} // namespace InputFieldInput
} // namespace QuarnEngine::UI
