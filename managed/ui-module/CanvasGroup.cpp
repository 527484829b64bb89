// QuarnEngine.CanvasGroup: a subtree's alpha and interaction flags, and the
// raycast filter they make.
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
#define QUARN_CANVAS_GROUP_GETTER(Type, name)                                                                      \
    Type CanvasGroup::get_##name()                                                                                 \
    {                                                                                                              \
        static const KavexInternalCallSite<Type(CanvasGroup*)> site(&gKavexClassSlot<CanvasGroup>, "get_" #name, 0); \
        return site(this);                                                                                         \
    }

QUARN_CANVAS_GROUP_GETTER(float, alpha)
QUARN_CANVAS_GROUP_GETTER(bool, interactable)
QUARN_CANVAS_GROUP_GETTER(bool, blocksRaycasts)
QUARN_CANVAS_GROUP_GETTER(bool, ignoreParentGroups)

#undef QUARN_CANVAS_GROUP_GETTER

void CanvasGroup::set_alpha(float value)
{
    static const KavexInternalCallSite<void(CanvasGroup*, float)> site(&gKavexClassSlot<CanvasGroup>, "set_alpha", 1);
    site(this, value);
}

bool CanvasGroup::IsRaycastLocationValid(Vector2, Camera*)
{
    return get_blocksRaycasts();
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kUIModuleImage, "QuarnEngine", "ICanvasRaycastFilter", ICanvasRaycastFilter, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<bool(Vector2, Camera*)>("IsRaycastLocationValid");
KX_END()

KX_CLASS(kUIModuleImage, "QuarnEngine", "CanvasGroup", CanvasGroup, Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Implements<ICanvasRaycastFilter>();
    kx.InternalCall<float()>("get_alpha");
    kx.InternalCall<void(float)>("set_alpha");
    kx.InternalCall<bool()>("get_interactable");
    kx.InternalCall<bool()>("get_blocksRaycasts");
    kx.InternalCall<bool()>("get_ignoreParentGroups");
    kx.Method<&Self::IsRaycastLocationValid>("IsRaycastLocationValid", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
