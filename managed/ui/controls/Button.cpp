// QuarnEngine.UI.Button: the click event stored with the button.
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIFormerName.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kButtonFormerOnClick[] = "onClick";
} // namespace

void ButtonClickedEvent::ctor()
{
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEvent>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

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
    if (!IsActive() || !IsInteractable() || !m_OnClick)
        return;
    m_OnClick->Invoke();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Button", Button, Selectable)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_OnClick", &Self::m_OnClick, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kButtonFormerOnClick>);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_onClick)
    KX_METHOD(set_onClick)
    KX_METHOD(Press)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ButtonClickedEvent", ButtonClickedEvent, QuarnEngine::Events::QuarnEvent)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<Button>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()
