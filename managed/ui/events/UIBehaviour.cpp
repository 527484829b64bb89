// QuarnEngine.UI.UIBehaviour: the base of the UI components and the two
// questions the package asks of every one of them.
#include "managed/ui/events/UIEventTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void UIBehaviour::ctor()
{
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<KavexBehaviour>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

bool UIBehaviour::IsActive()
{
    if (IsDestroyed())
        return false;
    static const KavexInternalCallSite<bool(Behaviour*)> site(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);
    return site(this);
}

bool UIBehaviour::IsDestroyed()
{
    return m_CachedPtr == nullptr;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "UIBehaviour", UIBehaviour, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::IsActive>("IsActive", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::IsDestroyed>("IsDestroyed");
KX_END()
