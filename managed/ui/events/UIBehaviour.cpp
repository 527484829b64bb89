// QuarnEngine.EventSystems.UIBehaviour: the base of the UI components and the
// two questions the package asks of every one of them.
#include "managed/ui/events/UIEventTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void UIBehaviour::ctor()
{
    // The base constructor is looked up once, on the first construction, and the result is kept
    // for later ones. It is invoked through the runtime because it is a managed method, with this
    // object as the target and no arguments.
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<KavexBehaviour>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

bool UIBehaviour::IsActive()
{
    // The destroyed test must come first: the engine call below asks about the native object,
    // which no longer exists once m_CachedPtr is null.
    if (IsDestroyed())
        return false;
    static const KavexInternalCallSite<bool(Behaviour*)> site(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);
    return site(this);
}

bool UIBehaviour::IsDestroyed()
{
    // Reads only the managed object's own field and makes no engine call, so it still answers
    // after the native object is gone.
    return m_CachedPtr == nullptr;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

// The virtual operations in slot order; the handlers under the engine's message names.
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "UIBehaviour", UIBehaviour, QuarnEngine::KavexBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&Self::ctor>(".ctor");
    // These registrations must keep their order, since it sets the virtual slots that subclasses
    // override. The names must match the engine's messages exactly.
    kx.Method<&Self::Awake>("Awake", kVirtual);
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::Start>("Start", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnDestroy>("OnDestroy", kVirtual);
    kx.Method<&Self::IsActive>("IsActive", kVirtual);
    kx.Method<&Self::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kVirtual);
    kx.Method<&Self::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kVirtual);
    kx.Method<&Self::OnTransformParentChanged>("OnTransformParentChanged", kVirtual);
    kx.Method<&Self::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kVirtual);
    kx.Method<&Self::OnCanvasGroupChanged>("OnCanvasGroupChanged", kVirtual);
    kx.Method<&Self::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kVirtual);
    kx.Method<&Self::IsDestroyed>("IsDestroyed", kVirtual);
KX_END()
