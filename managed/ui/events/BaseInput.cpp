// QuarnEngine.EventSystems.BaseInput: each query forwards one to one to Input;
// the modules reach them through the object's own override.
#include "managed/ui/events/BaseInput.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
// Gives the UI a replaceable source of input. The members answer from the engine's Input, while
// the InputSource functions find out which body the given object's class has for a query and run
// that one. An override is invoked with an argument array and its boxed answer is unpacked; a
// query that was not overridden is called directly in C++. The registration at the end ties the
// two halves together, since the lookups go by its method names, parameter counts and virtual
// slots.
void BaseInput::ctor()
{
    UIBehaviour::ctor();
}

KavexString* BaseInput::get_compositionString() { return Input::get_compositionString(); }
int32_t BaseInput::get_imeCompositionMode() { return Input::get_imeCompositionMode(); }
void BaseInput::set_imeCompositionMode(int32_t mode) { Input::set_imeCompositionMode(mode); }
Vector2 BaseInput::get_compositionCursorPos() { return Input::get_compositionCursorPos(); }
void BaseInput::set_compositionCursorPos(Vector2 value) { Input::set_compositionCursorPos(value); }
bool BaseInput::get_mousePresent() { return Input::get_mousePresent(); }
bool BaseInput::GetMouseButtonDown(int32_t button) { return Input::GetMouseButtonDown(button); }
bool BaseInput::GetMouseButtonUp(int32_t button) { return Input::GetMouseButtonUp(button); }
bool BaseInput::GetMouseButton(int32_t button) { return Input::GetMouseButton(button); }

Vector2 BaseInput::get_mousePosition()
{
    // Input answers with three components and the z is dropped: (120, 45, 0) becomes (120, 45).
    const Vector3 position = Input::get_mousePosition();
    return Vector2(position.x, position.y);
}

Vector2 BaseInput::get_mouseScrollDelta() { return Input::get_mouseScrollDelta(); }
bool BaseInput::get_touchSupported() { return Input::get_touchSupported(); }
int32_t BaseInput::get_touchCount() { return Input::get_touchCount(); }
Touch BaseInput::GetTouch(int32_t index) { return Input::GetTouch(index); }
float BaseInput::GetAxisRaw(KavexString* axisName) { return Input::GetAxisRaw(axisName); }
bool BaseInput::GetButtonDown(KavexString* buttonName) { return Input::GetButtonDown(buttonName); }

namespace
{
// The source's body of a declared query, then its boxed answer unboxed. A
// source that keeps the query as declared is asked directly: no box is
// made for its answer.
template <class T, class Declared>
T AskInputSource(BaseInput* input, const char* name, int32_t parameterCount, void** arguments, Declared declaredQuery)
{
    // The lookup starts from BaseInput's own registered method, then asks the object which body
    // its class has for that method. Name and parameter count must therefore match the
    // registration at the end of the file.
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BaseInput>, name, parameterCount);
    KavexMethod* body = KavexObjectGetVirtualMethod(input, declared);
    // Equal methods mean that the source's class has not overridden the query. The lambda calls a
    // plain C++ member without dispatch, so running it for an overridden query would bypass the
    // subclass and read the engine's input.
    if (body == declared)
        return declaredQuery();
    KavexObject* answer = CoreInvokeOrRaise(body, input, arguments);
    // A null answer becomes T{}, for example false for a button or 0 touches. T must be the
    // query's declared return type, because the unboxed bytes are read as T without a check.
    return answer ? *static_cast<T*>(KavexObjectUnbox(answer)) : T{};
}

// The source's body of a declared setter with one argument.
void CallInputSource(BaseInput* input, const char* name, void** arguments)
{
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BaseInput>, name, 1);
    // The declared body needs no shortcut here: a setter has no answer to box, so overridden and
    // inherited setters take the same path.
    CoreInvokeOrRaise(KavexObjectGetVirtualMethod(input, declared), input, arguments);
}
} // namespace

namespace InputSource
{
bool MousePresent(BaseInput* input) { return AskInputSource<bool>(input, "get_mousePresent", 0, nullptr, [input] { return input->get_mousePresent(); }); }

bool MouseButtonDown(BaseInput* input, int32_t button)
{
    // A value argument is passed by its address. The array points at this function's own
    // parameter, which lives until the invocation has returned; the lambda holds a copy for the
    // direct path.
    void* arguments[] = {&button};
    return AskInputSource<bool>(input, "GetMouseButtonDown", 1, arguments, [input, button] { return input->GetMouseButtonDown(button); });
}

bool MouseButtonUp(BaseInput* input, int32_t button)
{
    void* arguments[] = {&button};
    return AskInputSource<bool>(input, "GetMouseButtonUp", 1, arguments, [input, button] { return input->GetMouseButtonUp(button); });
}

bool MouseButton(BaseInput* input, int32_t button)
{
    void* arguments[] = {&button};
    return AskInputSource<bool>(input, "GetMouseButton", 1, arguments, [input, button] { return input->GetMouseButton(button); });
}

Vector2 MousePosition(BaseInput* input) { return AskInputSource<Vector2>(input, "get_mousePosition", 0, nullptr, [input] { return input->get_mousePosition(); }); }
Vector2 MouseScrollDelta(BaseInput* input) { return AskInputSource<Vector2>(input, "get_mouseScrollDelta", 0, nullptr, [input] { return input->get_mouseScrollDelta(); }); }
bool TouchSupported(BaseInput* input) { return AskInputSource<bool>(input, "get_touchSupported", 0, nullptr, [input] { return input->get_touchSupported(); }); }
int32_t TouchCount(BaseInput* input) { return AskInputSource<int32_t>(input, "get_touchCount", 0, nullptr, [input] { return input->get_touchCount(); }); }

Touch TouchAt(BaseInput* input, int32_t index)
{
    void* arguments[] = {&index};
    // The Touch is copied out of the box, so the result no longer depends on the boxed object.
    return AskInputSource<Touch>(input, "GetTouch", 1, arguments, [input, index] { return input->GetTouch(index); });
}

float AxisRaw(BaseInput* input, KavexString* axisName)
{
    // A string is already a reference, so its pointer goes into the array itself, unlike a value
    // such as the button index above, which goes in by address.
    void* arguments[] = {axisName};
    return AskInputSource<float>(input, "GetAxisRaw", 1, arguments, [input, axisName] { return input->GetAxisRaw(axisName); });
}

bool ButtonDown(BaseInput* input, KavexString* buttonName)
{
    void* arguments[] = {buttonName};
    return AskInputSource<bool>(input, "GetButtonDown", 1, arguments, [input, buttonName] { return input->GetButtonDown(buttonName); });
}

KavexString* CompositionString(BaseInput* input)
{
    // Written out instead of using AskInputSource because a string answer is itself an object:
    // there is nothing to unbox, and a null answer is passed on as null.
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<BaseInput>, "get_compositionString", 0);
    KavexMethod* body = KavexObjectGetVirtualMethod(input, declared);
    if (body == declared)
        return input->get_compositionString();
    return static_cast<KavexString*>(CoreInvokeOrRaise(body, input, nullptr));
}

void SetImeCompositionMode(BaseInput* input, int32_t mode)
{
    void* arguments[] = {&mode};
    CallInputSource(input, "set_imeCompositionMode", arguments);
}

void SetCompositionCursorPos(BaseInput* input, Vector2 position)
{
    void* arguments[] = {&position};
    CallInputSource(input, "set_compositionCursorPos", arguments);
}
} // namespace InputSource
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

// The queries in slot order, all virtual.
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "BaseInput", BaseInput, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Method<&Self::ctor>(".ctor");
    // These strings are what the InputSource functions search for, so a renamed entry has to be
    // renamed there too. The virtual flag lets a subclass replace the body that
    // KavexObjectGetVirtualMethod returns.
    kx.Method<&Self::get_compositionString>("get_compositionString", kVirtual);
    kx.Method<&Self::get_imeCompositionMode>("get_imeCompositionMode", kVirtual);
    kx.Method<&Self::set_imeCompositionMode>("set_imeCompositionMode", kVirtual);
    kx.Method<&Self::get_compositionCursorPos>("get_compositionCursorPos", kVirtual);
    kx.Method<&Self::set_compositionCursorPos>("set_compositionCursorPos", kVirtual);
    kx.Method<&Self::get_mousePresent>("get_mousePresent", kVirtual);
    kx.Method<&Self::GetMouseButtonDown>("GetMouseButtonDown", kVirtual);
    kx.Method<&Self::GetMouseButtonUp>("GetMouseButtonUp", kVirtual);
    kx.Method<&Self::GetMouseButton>("GetMouseButton", kVirtual);
    // Registered with a Vector2 result, the same type that MousePosition unboxes; the two have to
    // change together.
    kx.Method<&Self::get_mousePosition>("get_mousePosition", kVirtual);
    kx.Method<&Self::get_mouseScrollDelta>("get_mouseScrollDelta", kVirtual);
    kx.Method<&Self::get_touchSupported>("get_touchSupported", kVirtual);
    kx.Method<&Self::get_touchCount>("get_touchCount", kVirtual);
    kx.Method<&Self::GetTouch>("GetTouch", kVirtual);
    kx.Method<&Self::GetAxisRaw>("GetAxisRaw", kVirtual);
    kx.Method<&Self::GetButtonDown>("GetButtonDown", kVirtual);
KX_END()
