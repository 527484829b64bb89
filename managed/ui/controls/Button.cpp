// QuarnEngine.UI.Button: the click event, run by a primary click or a submit,
// and the pressed feedback a submit shows.
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Turns a primary click or a submit into one run of the click event. Both handlers go through
// Press, which checks the button's state, adds a profiler marker and invokes the event. A submit
// then also shows the pressed state and starts a ButtonSubmitFeedback coroutine, which brings back
// the button's current state once the fade time has passed.
constexpr char kButtonFormerOnClick[] = "onClick";
} // namespace

// The submit feedback: waits one fade duration of real time, then shows the
// button's current state again. Its first step runs when it is started.
struct ButtonSubmitFeedback : KavexObject
{
    Button* m_Button;
    float m_FadeTime;
    // OnSubmit sets neither this nor m_Done, so both count on a new object's fields being zero.
    float m_ElapsedTime;
    bool m_Done;

    // True asks for another step. With a fade of 0.1 and frames of 0.04 the sum goes 0.04, 0.08,
    // 0.12, and the fourth step makes the transition; a fade of 0 makes it on the first step.
    bool MoveNext()
    {
        if (m_Done)
            return false;
        if (m_ElapsedTime < m_FadeTime)
        {
            m_ElapsedTime += TimeUnscaledDeltaTime();
            return true;
        }
        // The state is read now, not at the submit, so a selection or hover that changed during
        // the wait is shown correctly.
        m_Button->DoStateTransition(m_Button->get_currentSelectionState(), false);
        // A later MoveNext then ends at once and doesn't repeat the transition.
        m_Done = true;
        return false;
    }
    // Yields no wait instruction: the waiting is counted in MoveNext.
    KavexObject* get_Current() { return nullptr; }
    void Reset() {}
};

void ButtonClickedEvent::ctor()
{
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEvent>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

// The event is made here, so a new button has one to subscribe to without a null check.
void Button::ctor()
{
    Selectable::ctor();
    auto* event = static_cast<ButtonClickedEvent*>(KavexObjectNew(gKavexClassSlot<ButtonClickedEvent>));
    event->ctor();
    KavexGCWriteBarrier(&m_OnClick, event);
}

void Button::set_onClick(ButtonClickedEvent* value)
{
    KavexGCWriteBarrier(&m_OnClick, value);
}

void Button::Press()
{
    if (!IsActive() || !IsInteractable())
        return;
    UISystemProfilerApi::AddMarker(KavexStringNew("Button.onClick"), this);
    // Null after set_onClick(nullptr); the press then leaves only its marker.
    if (m_OnClick)
        m_OnClick->Invoke();
}

void Button::OnPointerClick(PointerEventData* eventData)
{
    if (eventData->button != kInputButtonLeft)
        return;
    Press();
}

void Button::OnSubmit(BaseEventData*)
{
    Press();
    // Checked again because a click handler run by Press may have deactivated or disabled the
    // button; no feedback is started then.
    if (!IsActive() || !IsInteractable())
        return;
    DoStateTransition(kSelectionPressed, false);
    auto* feedback = static_cast<ButtonSubmitFeedback*>(KavexObjectNew(gKavexClassSlot<ButtonSubmitFeedback>));
    KavexGCWriteBarrier(&feedback->m_Button, this);
    // Copied, so a change to the colours during the wait doesn't alter this feedback.
    feedback->m_FadeTime = m_Colors.m_FadeDuration;
    static const KavexInternalCallSite<KavexObject*(KavexBehaviour*, System::Collections::IEnumerator*)> start(
        &gKavexClassSlot<KavexBehaviour>, "StartCoroutineManaged2", 1);
    start(this, reinterpret_cast<System::Collections::IEnumerator*>(feedback));
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Button", Button, Selectable)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IPointerClickHandler>();
    kx.Implements<ISubmitHandler>();
    kx.Field("m_OnClick", &Self::m_OnClick, kKavexFieldPrivate);
    // Lets data saved under the field's earlier name, onClick, load into m_OnClick.
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kButtonFormerOnClick>);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_onClick)
    KX_METHOD(set_onClick)
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kVirtual);
    kx.Method<&Self::OnSubmit>("OnSubmit", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ButtonClickedEvent", ButtonClickedEvent, QuarnEngine::Events::QuarnEvent)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<Button>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ButtonSubmitFeedback", ButtonSubmitFeedback, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<Button>();
    // The cast to IEnumerator in OnSubmit relies on this declaration.
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Button", &Self::m_Button, kKavexFieldPrivate);
    kx.Field("m_FadeTime", &Self::m_FadeTime, kKavexFieldPrivate);
    kx.Field("m_ElapsedTime", &Self::m_ElapsedTime, kKavexFieldPrivate);
    kx.Field("m_Done", &Self::m_Done, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
