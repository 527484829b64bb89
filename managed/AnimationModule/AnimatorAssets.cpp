// The controller assets and avatar records of the animation module as scripts
// see them: the controller base, the override controller with its dirty
// callback, and the human and skeleton bones of a human description.
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Passes the notice that an override controller has become invalid on to the script delegate
// stored in that controller. The static OnInvalidateOverrideController receives the controller,
// reads its m_OnDirty and calls Invoke, which runs the delegate through the runtime. The rest
// describes the controller classes and the two bone records, which are plain data without methods.
void AnimatorOverrideController::DirtyCallback::Invoke()
{
    // The callback has no parameters, so there is no argument array to pass.
    CorlibDelegateInvoke(this, nullptr);
}

void AnimatorOverrideController::OnInvalidateOverrideController(AnimatorOverrideController* controller)
{
    // A null controller raises a script exception instead of letting the member access below fail
    // in native code.
    if (!controller)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // Having no callback is an ordinary state, so the notice is then dropped silently.
    if (controller->m_OnDirty)
        controller->m_OnDirty->Invoke();
}
} // namespace QuarnEngine

using QuarnEngine::AnimatorOverrideController;
using QuarnEngine::HumanBone;
using QuarnEngine::RuntimeAnimatorController;
using QuarnEngine::SkeletonBone;

// Abstract and without members of its own: it serves as the common base type, and
// AnimatorOverrideController below is a concrete class under it.
KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "RuntimeAnimatorController", RuntimeAnimatorController, QuarnEngine::Object)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "AnimatorOverrideController", AnimatorOverrideController, RuntimeAnimatorController)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_OnDirty", &Self::m_OnDirty, kKavexFieldPrivate);
    kx.StaticMethod<&Self::OnInvalidateOverrideController>("OnInvalidateOverrideController");
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "", "DirtyCallback", AnimatorOverrideController::DirtyCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // A nested type is found through its outer class, which is why the namespace string above is
    // empty.
    kx.NestedIn<AnimatorOverrideController>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "HumanBone", HumanBone, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_TransformName", &Self::m_TransformName, kKavexFieldPublic);
    kx.Field("m_BodyPartName", &Self::m_BodyPartName, kKavexFieldPublic);
    kx.Field("m_LimitMin", &Self::m_LimitMin, kKavexFieldPublic);
    kx.Field("m_LimitMax", &Self::m_LimitMax, kKavexFieldPublic);
    kx.Field("m_LimitCenter", &Self::m_LimitCenter, kKavexFieldPublic);
    kx.Field("m_LimitAxisLength", &Self::m_LimitAxisLength, kKavexFieldPublic);
    // The limit fields are plain public data. Nothing in this struct ties them to this flag or to
    // each other.
    kx.Field("m_UseLimits", &Self::m_UseLimits, kKavexFieldPublic);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "SkeletonBone", SkeletonBone, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_TransformName", &Self::m_TransformName, kKavexFieldPublic);
    // The parent is given by name and not by reference, so the hierarchy has to be rebuilt by
    // matching names.
    kx.Field("m_ParentTransformName", &Self::m_ParentTransformName, kKavexFieldPublic);
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPublic);
    kx.Field("m_Rotation", &Self::m_Rotation, kKavexFieldPublic);
    kx.Field("m_Scale", &Self::m_Scale, kKavexFieldPublic);
KX_END()
