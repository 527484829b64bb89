// QuarnEngine.Keyframe, AnimationCurve and Gradient: handles on a native curve
// and gradient that scripts create, compare and leave to the collector. Copies
// of a reference share the native value; the finalizer frees it once.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// The curve key as the engine stores it.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    int32_t m_WeightedMode;
    float m_InWeight;
    float m_OutWeight;
};
static_assert(sizeof(Keyframe) == 28);
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
using KeyframeArray = KavexArrayOf<Keyframe>;

// Equality of two handles of class T: the same reference or native value
// first, then the engine's value comparison through `Internal_Equals`.
template <class T>
bool HandlesEqual(T* self, T* other)
{
    if (!other)
        return false;
    if (self == other || self->m_NativePtr == other->m_NativePtr)
        return true;
    static const KavexInternalCallSite<bool(T*, void*)> site(&gKavexClassSlot<T>, "Internal_Equals", 1);
    return site(self, other->m_NativePtr);
}

template <class T>
bool HandleEqualsObject(T* self, KavexObject* other)
{
    if (!other)
        return false;
    if (other == self)
        return true;
    if (KavexObjectGetClass(other) != KavexObjectGetClass(self))
        return false;
    return HandlesEqual(self, static_cast<T*>(other));
}

template <class T>
int32_t HandleHash(T* self)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(self->m_NativePtr);
    return static_cast<int32_t>(static_cast<uint32_t>(address) ^ static_cast<uint32_t>(address >> 32));
}

void* CreateCurve(KeyframeArray* keys)
{
    static const KavexInternalCallSite<void*(KeyframeArray*)> site(&gKavexClassSlot<AnimationCurve>, "Internal_Create", 1);
    return site(keys);
}

struct AnimationCurveMembers : AnimationCurve
{
    void ctorWithKeys(KeyframeArray* keys) { m_NativePtr = CreateCurve(keys); }
    bool EqualsObject(KavexObject* other) { return HandleEqualsObject<AnimationCurve>(this, other); }
    bool EqualsCurve(AnimationCurve* other) { return HandlesEqual<AnimationCurve>(this, other); }
    int32_t GetHashCode() { return HandleHash<AnimationCurve>(this); }
};

struct GradientMembers : Gradient
{
    bool EqualsObject(KavexObject* other) { return HandleEqualsObject<Gradient>(this, other); }
    bool EqualsGradient(Gradient* other) { return HandlesEqual<Gradient>(this, other); }
    int32_t GetHashCode() { return HandleHash<Gradient>(this); }
};
} // namespace

void AnimationCurve::ctor()
{
    m_NativePtr = CreateCurve(nullptr);
}

void AnimationCurve::Finalize()
{
    // Cleared first, so a second run frees nothing.
    void* const owned = m_NativePtr;
    m_NativePtr = nullptr;
    static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<AnimationCurve>, "Internal_Destroy", 1);
    site(owned);
}

void Gradient::ctor()
{
    static const KavexInternalCallSite<void*()> site(&gKavexClassSlot<Gradient>, "Init", 0);
    m_NativePtr = site();
}

void Gradient::Finalize()
{
    // Cleanup clears the pointer, so a gradient already freed is left alone.
    if (!m_NativePtr)
        return;
    static const KavexInternalCallSite<void(Gradient*)> site(&gKavexClassSlot<Gradient>, "Cleanup", 0);
    site(this);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Keyframe", Keyframe, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_Time", &Self::m_Time, kKavexFieldPrivate);
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.Field("m_InTangent", &Self::m_InTangent, kKavexFieldPrivate);
    kx.Field("m_OutTangent", &Self::m_OutTangent, kKavexFieldPrivate);
    kx.Field("m_WeightedMode", &Self::m_WeightedMode, kKavexFieldPrivate);
    kx.Field("m_InWeight", &Self::m_InWeight, kKavexFieldPrivate);
    kx.Field("m_OutWeight", &Self::m_OutWeight, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "AnimationCurve", AnimationCurve, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor", kKavexMethodPublic);
    kx.Method<&AnimationCurveMembers::ctorWithKeys>(".ctor", kKavexMethodPublic);
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&AnimationCurveMembers::EqualsObject>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&AnimationCurveMembers::EqualsCurve>("Equals", kKavexMethodPublic);
    kx.Method<&AnimationCurveMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.StaticInternalCall<void*(KeyframeArray*)>("Internal_Create", kKavexMethodStatic);
    kx.StaticInternalCall<void(void*)>("Internal_Destroy", kKavexMethodStatic);
    kx.InternalCall<bool(void*)>("Internal_Equals");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Gradient", Gradient, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor", kKavexMethodPublic);
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&GradientMembers::EqualsObject>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&GradientMembers::EqualsGradient>("Equals", kKavexMethodPublic);
    kx.Method<&GradientMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.StaticInternalCall<void*()>("Init", kKavexMethodStatic);
    kx.InternalCall<void()>("Cleanup");
    kx.InternalCall<bool(void*)>("Internal_Equals");
KX_END()
