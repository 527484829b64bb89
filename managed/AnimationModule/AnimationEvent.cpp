// QuarnEngine.AnimationEvent and the value records it carries, and the
// attribute that keeps script fields out of animation.
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Gives a new animation event its starting strings and registers the event, the two value records
// it carries and a marker attribute. The event holds both records by value, so their layouts are
// part of its own. Scripts read the event through the getters registered at the end, while the
// remaining fields are registered as private data without accessors.
void AnimationEvent::ctor()
{
    // Both strings get an object, so the getters of a newly constructed event do not answer null.
    // The other fields are not touched here and keep the zeros the object was allocated with.
    KavexGCWriteBarrier(&m_FunctionName, KavexStringNew(""));
    KavexGCWriteBarrier(&m_StringParameter, KavexStringNew(""));
}
} // namespace QuarnEngine

using QuarnEngine::AnimationEvent;
using QuarnEngine::AnimatorClipInfo;
using QuarnEngine::AnimatorStateInfo;
using QuarnEngine::Animations::NotKeyableAttribute;

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "AnimatorStateInfo", AnimatorStateInfo, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The record is nine four-byte fields, 36 bytes. It is embedded in AnimationEvent ahead of the
    // clip info, so one more int32_t here would move that record by 4 bytes.
    kx.Field("m_Name", &Self::m_Name, kKavexFieldPrivate);
    kx.Field("m_Path", &Self::m_Path, kKavexFieldPrivate);
    kx.Field("m_FullPath", &Self::m_FullPath, kKavexFieldPrivate);
    kx.Field("m_NormalizedTime", &Self::m_NormalizedTime, kKavexFieldPrivate);
    kx.Field("m_Length", &Self::m_Length, kKavexFieldPrivate);
    kx.Field("m_Speed", &Self::m_Speed, kKavexFieldPrivate);
    kx.Field("m_SpeedMultiplier", &Self::m_SpeedMultiplier, kKavexFieldPrivate);
    kx.Field("m_Tag", &Self::m_Tag, kKavexFieldPrivate);
    kx.Field("m_Loop", &Self::m_Loop, kKavexFieldPrivate);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "AnimatorClipInfo", AnimatorClipInfo, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_ClipInstanceID", &Self::m_ClipInstanceID, kKavexFieldPrivate);
    kx.Field("m_Weight", &Self::m_Weight, kKavexFieldPrivate);
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine", "AnimationEvent", AnimationEvent, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Time", &Self::m_Time, kKavexFieldPrivate);
    kx.Field("m_FunctionName", &Self::m_FunctionName, kKavexFieldPrivate);
    kx.Field("m_StringParameter", &Self::m_StringParameter, kKavexFieldPrivate);
    kx.Field("m_ObjectReferenceParameter", &Self::m_ObjectReferenceParameter, kKavexFieldPrivate);
    kx.Field("m_FloatParameter", &Self::m_FloatParameter, kKavexFieldPrivate);
    kx.Field("m_IntParameter", &Self::m_IntParameter, kKavexFieldPrivate);
    kx.Field("m_MessageOptions", &Self::m_MessageOptions, kKavexFieldPrivate);
    kx.Field("m_Source", &Self::m_Source, kKavexFieldPrivate);
    // Held as a plain object, so the field's type does not tell what sent the event; m_Source
    // holds the kind.
    kx.Field("m_StateSender", &Self::m_StateSender, kKavexFieldPrivate);
    kx.Field("m_AnimatorStateInfo", &Self::m_AnimatorStateInfo, kKavexFieldPrivate);
    kx.Field("m_AnimatorClipInfo", &Self::m_AnimatorClipInfo, kKavexFieldPrivate);
    // Spelled out because the managed name .ctor differs from the C++ name; KX_METHOD below takes
    // the member's own name.
    kx.Method<&Self::ctor>(".ctor");
    // Getters only: no setter is registered, so these methods give callers a read-only view.
    KX_METHOD(get_time)
    KX_METHOD(get_functionName)
    KX_METHOD(get_stringParameter)
    KX_METHOD(get_floatParameter)
    KX_METHOD(get_intParameter)
    KX_METHOD(get_objectReferenceParameter)
KX_END()

KX_CLASS(QuarnEngine::kAnimationModuleImage, "QuarnEngine.Animations", "NotKeyableAttribute", NotKeyableAttribute, System::Attribute)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
