// QuarnEngine.Animator: the script interface of the state-machine player.
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
void Animator::SetTrigger(KavexString* name)
{
    static const KavexInternalCallSite<void(Animator*, KavexString*)> site(&gKavexClassSlot<Animator>, "SetTriggerString", 1);
    site(this, name);
}

void Animator::ResetTrigger(KavexString* name)
{
    static const KavexInternalCallSite<void(Animator*, KavexString*)> site(&gKavexClassSlot<Animator>, "ResetTriggerString", 1);
    site(this, name);
}
} // namespace QuarnEngine

using QuarnEngine::Animator;

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "Animator", Animator, QuarnEngine::Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_HasBoundPlayables", &Self::m_HasBoundPlayables, kKavexFieldPrivate);
    kx.InternalCall<void(KavexString*)>("SetTriggerString");
    kx.InternalCall<void(KavexString*)>("ResetTriggerString");
    KX_METHOD(SetTrigger)
    KX_METHOD(ResetTrigger)
    KX_METHOD(get_hasBoundPlayables)
KX_END()
