// The animation playables and the animation output as scripts hold them,
// each a value over one handle: the null value of its kind, a constructor
// that takes a handle of its kind (or an invalid one) and refuses any other,
// and equality by handle and version. The controller playable can also be
// given its handle once.
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/CoreModule/CorePlayableWrapper.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/Format.h"

using namespace QuarnEngine::Animations;
using QuarnEngine::Playables::PlayableHandle;
using QuarnEngine::Playables::PlayableOutputHandle;

namespace
{
// Publishes the animation graph's handle structs to the script runtime. A constructor call runs
// CheckKind, which asks the engine through internal calls whether the handle is valid and which
// class its playable has, and the handle is stored only after that. The playables get their
// members from one template, and the controller playable adds SetHandle, which goes through the
// same check. The output struct holds another handle type and is described by the shared output
// wrapper instead.
bool IsValidHandle(PlayableHandle& handle)
{
    // The call site is a function-local static, so it is built on the first call and reused by
    // later ones.
    static const KavexInternalCallSite<bool(PlayableHandle&)> site(&gKavexClassSlot<PlayableHandle>, "IsValid_Injected", 1);
    return site(handle);
}

// A valid handle whose playable reports another class than the struct's is refused.
void CheckKind(PlayableHandle handle, KavexClass* kind)
{
    // An invalid handle returns before its type is asked for. This lets a struct be built around a
    // default handle, which then acts as an empty value.
    if (!IsValidHandle(handle))
        return;
    static const KavexInternalCallSite<KavexTypeObject*(PlayableHandle&)> site(&gKavexClassSlot<PlayableHandle>, "GetPlayableType_Injected", 1);
    const KavexTypeObject* type = site(handle);
    // The class pointers must be identical, so a derived class does not pass, and a null type is
    // refused as well. The message names the wanted struct: a clip handle given to
    // AnimationMixerPlayable is reported as not being the handle of an AnimationMixerPlayable.
    if (type && type->m_TypeClass == kind)
        return;
    const char* name = KavexClassGetName(kind);
    CorlibRaise("InvalidCastException", Format("The handle is not the handle of an %s.", name).c_str());
}

// One zero-initialised value per struct type. The static field m_NullPlayable is this same
// storage, while get_Null hands out a copy of it.
template <class Kind>
Kind gNullPlayable{};

// Carries functions only. They run on the script's own Kind value, so a data member added here
// would lie outside that value.
template <class Kind>
struct AnimationPlayableMembers : Kind
{
    static Kind get_Null() { return gNullPlayable<Kind>; }
    void ctor(PlayableHandle handle)
    {
        // The check comes before the store, so a refused handle never reaches m_Handle.
        CheckKind(handle, gKavexClassSlot<Kind>);
        this->m_Handle = handle;
    }
    PlayableHandle GetHandle() { return this->m_Handle; }
    bool Equals(Kind other) { return QuarnEngine::Playables::SameHandle(this->m_Handle, other.m_Handle); }
};

template <class Kind>
void DescribeAnimationPlayable(KavexClassBuilder<Kind>& kx)
{
    using Members = AnimationPlayableMembers<Kind>;
    kx.Flags(QuarnEngine::Playables::kPlayableValueTypeFlags);
    kx.Field("m_Handle", &Kind::m_Handle, kKavexFieldPrivate);
    kx.StaticField("m_NullPlayable", &gNullPlayable<Kind>, kKavexFieldPrivate);
    // The template keyword is required because the type of kx depends on Kind. Without it the
    // following angle bracket would parse as a comparison.
    kx.template StaticMethod<&Members::get_Null>("get_Null");
    kx.template Method<&Members::ctor>(".ctor");
    kx.template Method<&Members::GetHandle>("GetHandle");
    kx.template Method<&Members::Equals>("Equals");
}

struct ControllerPlayableMembers : AnimatorControllerPlayable
{
    void SetHandle(PlayableHandle handle)
    {
        // This tests the handle already held, not the new one. Storing an invalid handle therefore
        // does not use up the chance to set it, and a held handle that has since become invalid
        // can be replaced.
        if (IsValidHandle(m_Handle))
            CorlibRaise("InvalidOperationException", "Cannot set the handle of an AnimatorControllerPlayable that already holds a valid one.");
        CheckKind(handle, gKavexClassSlot<AnimatorControllerPlayable>);
        m_Handle = handle;
    }
};

} // namespace

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimatorControllerPlayable", AnimatorControllerPlayable, System::ValueType)
    DescribeAnimationPlayable(kx);
    kx.Method<&ControllerPlayableMembers::SetHandle>("SetHandle");
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationClipPlayable", AnimationClipPlayable, System::ValueType)
    DescribeAnimationPlayable(kx);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationLayerMixerPlayable", AnimationLayerMixerPlayable, System::ValueType)
    DescribeAnimationPlayable(kx);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationMixerPlayable", AnimationMixerPlayable, System::ValueType)
    DescribeAnimationPlayable(kx);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationMotionXToDeltaPlayable", AnimationMotionXToDeltaPlayable,
         System::ValueType)
    DescribeAnimationPlayable(kx);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationOffsetPlayable", AnimationOffsetPlayable, System::ValueType)
    DescribeAnimationPlayable(kx);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationPosePlayable", AnimationPosePlayable, System::ValueType)
    DescribeAnimationPlayable(kx);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationRemoveScalePlayable", AnimationRemoveScalePlayable, System::ValueType)
    DescribeAnimationPlayable(kx);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "AnimationPlayableOutput", AnimationPlayableOutput, System::ValueType)
    QuarnEngine::Playables::DescribeOutputWrapper<AnimationPlayableOutput, PlayableOutputHandle>(kx);
KX_END()
