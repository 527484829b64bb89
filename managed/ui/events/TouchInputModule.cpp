// QuarnEngine.EventSystems.TouchInputModule: touches, or a fake touch from
// the left mouse button; on focus loss it only ends a drag.
#include "managed/ui/events/TouchInputModule.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/PointerPress.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventText.h"
#include "managed/ui/events/UIFormerName.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Former serialized name of m_ForceModuleActive, attached to that field in the registration below,
// so that a value stored under this name still loads. Changing the text would cut off such data.
constexpr char kTouchFormerForceActive[] = "m_AllowActivationOnStandalone";
constexpr char kTouchModuleObsolete[] = "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.";

// Sets the message field directly instead of calling an attribute constructor. The string is a
// managed object, so it is stored through the write barrier.
void MarkTouchModuleObsolete(KavexObject* attribute)
{
    KavexGCWriteBarrier(&static_cast<System::ObsoleteAttribute*>(attribute)->_message, KavexStringNew(kTouchModuleObsolete));
}
} // namespace

void TouchInputModule::ctor()
{
    PointerInputModule::ctor();
    m_LastMousePosition = Vector2(0.0f, 0.0f);
    m_MousePosition = Vector2(0.0f, 0.0f);
    m_InputPointerEvent = nullptr;
    m_ForceModuleActive = false;
}

// Focus is checked first, then the mouse is sampled on every call, focused or not.
// ShouldActivateModule compares the two latest samples, so it depends on this method having run
// before it.
void TouchInputModule::UpdateModule()
{
    if (IsPresentObject(m_EventSystem) && !m_EventSystem->get_isFocused())
    {
        // Losing focus ends a drag: no release, no drop.
        if (m_InputPointerEvent && IsPresentObject(m_InputPointerEvent->pointerDrag) && m_InputPointerEvent->dragging)
            EventExecution::Execute(m_InputPointerEvent->pointerDrag, m_InputPointerEvent, EventExecution::endDragHandler);
        // Dropping the record keeps the next unfocused call from sending the end-drag event again
        // for the same drag.
        KavexGCWriteBarrier(&m_InputPointerEvent, nullptr);
    }
    // The old position must be saved before the new one is read; in the other order both fields
    // would be equal and movement would never be seen.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = InputSource::MousePosition(get_input());
}

bool TouchInputModule::IsModuleSupported()
{
    return m_ForceModuleActive || InputSource::TouchSupported(get_input());
}

bool TouchInputModule::UseFakeInput()
{
    return !InputSource::TouchSupported(get_input());
}

// The base check comes first and can refuse even a forced module. After it the forced flag wins,
// and only then does input decide: the mouse when touches are faked, else at least one touch.
bool TouchInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    if (m_ForceModuleActive)
        return true;
    if (UseFakeInput())
    {
        // The squared distance is enough to detect movement. From (10, 10) to (13, 14) it is 9 +
        // 16 = 25, which activates the module; a mouse at rest gives 0 and needs a button press.
        const float dx = m_MousePosition.x - m_LastMousePosition.x;
        const float dy = m_MousePosition.y - m_LastMousePosition.y;
        return InputSource::MouseButtonDown(get_input(), 0) || dx * dx + dy * dy > 0.0f;
    }
    return InputSource::TouchCount(get_input()) > 0;
}

// The source is chosen anew on each call. Both paths hand on the address of m_InputPointerEvent,
// the record UpdateModule needs to end a drag when focus is lost.
void TouchInputModule::Process()
{
    if (UseFakeInput())
        FakeTouches();
    else
        PointerPress::ProcessTouches(this, &m_InputPointerEvent);
}

void TouchInputModule::FakeTouches()
{
    MouseButtonEventData* left = GetMousePointerEventData(0)->GetButtonState(kInputButtonLeft)->m_EventData;
    PointerEventData* pointer = left->buttonData;
    // A fake touch begins without movement; otherwise mouse travel from before the press would
    // count as travel of the new touch.
    if (left->PressedThisFrame())
        pointer->set_delta(Vector2(0.0f, 0.0f));
    ProcessTouchPress(pointer, left->PressedThisFrame(), left->ReleasedThisFrame());
    // Press and release are handled before this point. Move and drag follow only while the button
    // is held, so a mouse passing over objects with no button down causes no hover here.
    if (InputSource::MouseButton(get_input(), 0))
    {
        ProcessMove(pointer);
        ProcessDrag(pointer);
    }
}

void TouchInputModule::ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released)
{
    PointerPress::TouchPress(this, pointerEvent, pressed, released, &m_InputPointerEvent);
}

KavexString* TouchInputModule::ToString()
{
    if (UseFakeInput())
    {
        PointerEventData* mouse = GetLastPointerEventData(kMouseLeftId);
        return UIFormatText("Input: Faked\n{0}", {mouse});
    }
    KavexString* text = KavexStringNew("Input: Touch\n");
    // Each pass feeds the text so far back in as {0} and adds one pointer's text and a line break,
    // so with no pointers only the heading remains.
    for (int32_t i = 0; i < m_PointerData->m_Size; ++i)
        text = UIFormatText("{0}{1}\n", {text, (*m_PointerData->m_Items)[i]});
    return text;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "TouchInputModule", TouchInputModule, PointerInputModule)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.ClassAttribute<System::ObsoleteAttribute>(&MarkTouchModuleObsolete);
    kx.Field("m_LastMousePosition", &Self::m_LastMousePosition, kKavexFieldPrivate);
    kx.Field("m_MousePosition", &Self::m_MousePosition, kKavexFieldPrivate);
    kx.Field("m_InputPointerEvent", &Self::m_InputPointerEvent, kKavexFieldPrivate);
    kx.Field("m_ForceModuleActive", &Self::m_ForceModuleActive, kKavexFieldPrivate);
    // Neither attribute names its field: they apply to the one registered just before, so this
    // line must stay directly after m_ForceModuleActive.
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kTouchFormerForceActive>);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::UpdateModule>("UpdateModule", kVirtual);
    kx.Method<&Self::IsModuleSupported>("IsModuleSupported", kVirtual);
    kx.Method<&Self::ShouldActivateModule>("ShouldActivateModule", kVirtual);
    kx.Method<&Self::Process>("Process", kVirtual);
    kx.Method<&Self::DeactivateModule>("DeactivateModule", kVirtual);
    kx.Method<&Self::ToString>("ToString", kVirtual);
    KX_METHOD(UseFakeInput)
    KX_METHOD(FakeTouches)
    KX_METHOD(ProcessTouchPress)
    KX_METHOD(get_forceModuleActive)
    KX_METHOD(set_forceModuleActive)
KX_END()
