// QuarnEngine.UI.Toggle: the on/off value, its check graphic's fade, and its
// membership of a toggle group.
#include "managed/CoreModule/CoreMathf.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/controls/ControlMarkers.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/core/UICoreTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kToggleValueMarker[] = "Toggle.value";
constexpr float kToggleFadeDuration = 0.1f;
} // namespace

void ToggleEvent::ctor()
{
    // The base constructor is looked up by name with zero parameters; the static keeps the result,
    // so the search runs only on the first construction.
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<bool>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

void Toggle::ctor()
{
    Selectable::ctor();
    toggleTransition = kToggleTransitionFade;
    auto* event = static_cast<ToggleEvent*>(KavexObjectNew(gKavexClassSlot<ToggleEvent>));
    event->ctor();
    KavexGCWriteBarrier(&onValueChanged, event);
}

void Toggle::set_group(ToggleGroup* value)
{
    // Leaving the old group first keeps it from turning the others off for a
    // toggle that is no longer its member.
    SetToggleGroup(value, true);
    PlayEffect(true);
}

// With setMemberValue false only the registration changes and m_Group keeps its value: OnDisable
// passes null to leave, OnEnable passes m_Group to rejoin. An inactive toggle given a group stores
// it but does not register until it is enabled.
void Toggle::SetToggleGroup(ToggleGroup* newGroup, bool setMemberValue)
{
    if (IsPresentObject(m_Group))
        m_Group->UnregisterToggle(this);
    if (setMemberValue)
        KavexGCWriteBarrier(&m_Group, newGroup);
    if (!IsPresentObject(newGroup) || !IsActive())
        return;
    // Registering comes first because NotifyToggleOn raises ArgumentException for a toggle missing
    // from the list. A toggle that joins while on wins: members that were on are turned off.
    newGroup->RegisterToggle(this);
    if (get_isOn())
        newGroup->NotifyToggleOn(this, true);
}

void Toggle::Set(bool value, bool sendCallback)
{
    // This return also ends the recursion through the group, where NotifyToggleOn calls Set(false)
    // on members that may be off already.
    if (get_isOn() == value)
        return;
    // The value is stored before the group is asked, since AnyTogglesOn reads it. In a strict
    // group with A on, B.Set(true) stores B, then A.Set(false) finds B on and stays off; A's event
    // fires before B's.
    m_IsOn = KavexBoolean::From(value);
    if (IsPresentObject(m_Group) && IsActive() &&
        (value || (!m_Group->AnyTogglesOn() && !m_Group->get_allowSwitchOff())))
    {
        // With value false this is reached only when no registered toggle is left on: the last one
        // stores false, finds none on and goes back to true.
        m_IsOn = KavexBoolean::From(true);
        m_Group->NotifyToggleOn(this, sendCallback);
    }
    PlayEffect(toggleTransition == kToggleTransitionNone);
    if (!sendCallback)
        return;
    AddControlMarker(kToggleValueMarker, this);
    // The event carries the stored value, not the argument, so a refused switch-off reports true.
    if (onValueChanged)
        onValueChanged->Invoke(get_isOn());
}

void Toggle::PlayEffect(bool instant)
{
    if (!graphic)
        return;
    graphic->CrossFadeAlpha(get_isOn() ? 1.0f : 0.0f, instant ? 0.0f : kToggleFadeDuration, true);
}

void Toggle::InternalToggle()
{
    // Clicks and submits share this gate; set_isOn called from code skips it, so a script can
    // change a toggle the user cannot.
    if (!IsActive() || !IsInteractable())
        return;
    set_isOn(!get_isOn());
}

void Toggle::OnPointerClick(PointerEventData* eventData)
{
    if (eventData->button == kInputButtonLeft)
        InternalToggle();
}

void Toggle::OnSubmit(BaseEventData*)
{
    InternalToggle();
}

Transform* Toggle::get_transform()
{
    return TransformOfGameObject(GameObjectOfComponent(this));
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    SetToggleGroup(m_Group, false);
    PlayEffect(true);
}

void Toggle::OnDisable()
{
    // The toggle leaves its group but remembers it for the next enable.
    SetToggleGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::OnDestroy()
{
    // m_Group is still set here, as OnDisable drops only the registration. A strict group left
    // with none on then turns on its first registered toggle.
    if (IsPresentObject(m_Group))
        m_Group->EnsureValidState();
    Selectable::OnDestroy();
}

void Toggle::OnDidApplyAnimationProperties()
{
    // An animation wrote the value: it goes through the ordinary path.
    if (graphic)
    {
        // The graphic's alpha stands for the value before the animation; anything not about 0
        // counts as on, a half-finished fade included.
        const bool shown = !Mathf::Approximately(graphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (get_isOn() != shown)
        {
            // Set ignores an unchanged value, so the old one is put back first. With m_IsOn
            // animated to true and alpha at 0, this stores false, and Set(true) then runs the
            // group rule, the fade and the event.
            m_IsOn = KavexBoolean::From(shown);
            Set(!shown, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Toggle", Toggle, Selectable)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IPointerClickHandler>();
    kx.Implements<ISubmitHandler>();
    kx.Implements<ICanvasElement>();
    kx.Field("toggleTransition", &Self::toggleTransition, kKavexFieldPublic);
    kx.Field("graphic", &Self::graphic, kKavexFieldPublic);
    kx.Field("m_Group", &Self::m_Group, kKavexFieldPrivate);
    // The call names no field: it belongs to the one registered just above, so the order of these
    // lines matters.
    kx.FieldAttribute<SerializeField>();
    kx.Field("onValueChanged", &Self::onValueChanged, kKavexFieldPublic);
    kx.Field("m_IsOn", &Self::m_IsOn, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_group)
    KX_METHOD(set_group)
    KX_METHOD(get_isOn)
    KX_METHOD(set_isOn)
    KX_METHOD(SetIsOnWithoutNotify)
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kVirtual);
    kx.Method<&Self::OnSubmit>("OnSubmit", kVirtual);
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    kx.Method<&Self::get_transform>("get_transform");
    kx.Method<&Self::Start>("Start", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnDestroy>("OnDestroy", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ToggleEvent", ToggleEvent, QuarnEngine::Events::QuarnEventOf<bool>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<Toggle>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ToggleTransition", ToggleTransition, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<Toggle>();
KX_END()
