// QuarnEngine.UI.Selectable: whether a control takes input.
#include "managed/ui/controls/UIControlsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void Selectable::ctor()
{
    UIBehaviour::ctor();
    m_Interactable = KavexBoolean::From(true);
}

void Selectable::set_interactable(bool value)
{
    m_Interactable = KavexBoolean::From(value);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Selectable", Selectable, UIBehaviour)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Interactable", &Self::m_Interactable, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_interactable)
    KX_METHOD(set_interactable)
    kx.Method<&Self::IsInteractable>("IsInteractable", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
