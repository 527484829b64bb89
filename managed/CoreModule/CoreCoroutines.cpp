// Coroutines: the handle of a running coroutine, the instructions a coroutine
// yields, and the helper through which the engine resumes coroutines.
#include <cstring>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
// The first method of that name in the class or its bases taking the given
// number of parameters (-1: any).
KavexMethod* FindMethod(KavexClass* klass, const char* name, int32_t parameterCount)
{
    for (KavexClass* current = klass; current; current = KavexClassGetParent(current))
    {
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(current, &iterator))
        {
            if (strcmp(KavexMethodGetName(method), name) != 0)
                continue;
            if (parameterCount < 0 || KavexMethodGetParamCount(method) == parameterCount)
                return method;
        }
    }
    return nullptr;
}

// The finaliser hands the record to the engine once and forgets it.
struct CoroutineMembers : Coroutine
{
    void Finalize()
    {
        void* record = m_NativePtr;
        if (!record)
            return;
        m_NativePtr = nullptr;
        KavexMethod* release = FindMethod(gKavexClassSlot<Coroutine>, "ReleaseCoroutine", 1);
        void* arguments[] = {&record};
        if (release)
            CoreInvokeOrRaise(release, nullptr, arguments);
    }
};

struct WaitForSecondsMembers : WaitForSeconds
{
    void ctor(float seconds) { m_WaitSeconds = seconds; }
};

// An enumerator that keeps a coroutine waiting while KeepWaiting is true.
struct PollingYieldInstructionMembers : PollingYieldInstruction
{
    bool MoveNext()
    {
        static KavexMethod* declared = FindMethod(gKavexClassSlot<PollingYieldInstruction>, "get_KeepWaiting", 0);
        KavexObject* boxed = CoreInvokeOrRaise(KavexObjectGetVirtualMethod(this, declared), this, nullptr);
        return boxed && *static_cast<const bool*>(KavexObjectUnbox(boxed));
    }
    KavexObject* get_Current() { return nullptr; }
    void Reset() {}
};

// Waits real (unscaled) seconds; the same instance can be yielded again.
struct WaitForRealSecondsMembers : WaitForRealSeconds
{
    void ctor(float seconds)
    {
        m_WaitTime = seconds;
        m_WaitUntilTime = -1.0f;
    }
    float get_WaitTime() { return m_WaitTime; }
    void set_WaitTime(float seconds) { m_WaitTime = seconds; }
    bool get_KeepWaiting()
    {
        const float now = TimeRealtimeSinceStartup();
        if (m_WaitUntilTime < 0.0f)
            m_WaitUntilTime = now + m_WaitTime;
        const bool waiting = now < m_WaitUntilTime;
        if (!waiting)
            m_WaitUntilTime = -1.0f;
        return waiting;
    }
};

struct SetupCoroutine : KavexObject
{
    // Advances the enumerator and writes whether it moved into the engine's bool.
    static void InvokeMoveNext(System::Collections::IEnumerator* enumerator, void* returnValueAddress)
    {
        if (!enumerator)
            CorlibRaise("ArgumentNullException", "enumerator");
        KavexMethod* declared = FindMethod(gKavexClassSlot<System::Collections::IEnumerator>, "MoveNext", 0);
        KavexMethod* method = declared ? KavexObjectGetVirtualMethod(enumerator, declared) : nullptr;
        if (!method)
            CorlibRaise("MissingMethodException", "MoveNext");
        // The result has nowhere to go: the step is not taken.
        if (!returnValueAddress)
            CorlibRaise("ArgumentException", "The address of the result is null.");
        KavexObject* boxed = CoreInvokeOrRaise(method, enumerator, nullptr);
        *static_cast<bool*>(returnValueAddress) = boxed && *static_cast<const bool*>(KavexObjectUnbox(boxed));
    }

    // The named method of the behaviour's class, with the argument when it takes one.
    static KavexObject* InvokeMember(KavexObject* behaviour, KavexString* name, KavexObject* argument)
    {
        if (!behaviour || !name)
            CorlibRaise("ArgumentNullException", behaviour ? "name" : "behaviour");
        char utf8[256];
        int32_t length = 0;
        for (; length < name->m_Length && length < int32_t(sizeof(utf8)) - 1; ++length)
            utf8[length] = static_cast<char>(name->m_Chars[length]);
        utf8[length] = '\0';
        KavexClass* klass = KavexObjectGetClass(behaviour);
        if (KavexMethod* withArgument = argument ? FindMethod(klass, utf8, 1) : nullptr)
        {
            void* arguments[] = {argument};
            return CoreInvokeOrRaise(withArgument, behaviour, arguments);
        }
        KavexMethod* method = FindMethod(klass, utf8, 0);
        if (!method)
            CorlibRaise("MissingMethodException", utf8);
        return CoreInvokeOrRaise(method, behaviour, nullptr);
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "YieldInstruction", YieldInstruction, KavexObject)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Coroutine", Coroutine, YieldInstruction)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.StaticInternalCall<void(void*)>("ReleaseCoroutine");
    kx.Method<&CoroutineMembers::Finalize>("Finalize");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "WaitForSeconds", WaitForSeconds, YieldInstruction)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_WaitSeconds", &Self::m_WaitSeconds, kKavexFieldPrivate);
    kx.Method<&WaitForSecondsMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "WaitForEndOfFrame", WaitForEndOfFrame, YieldInstruction)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "WaitForFixedUpdate", WaitForFixedUpdate, YieldInstruction)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "CustomYieldInstruction", CustomYieldInstruction, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Implements<System::Collections::IEnumerator>();
    kx.Abstract<bool()>("get_keepWaiting");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PollingYieldInstruction", PollingYieldInstruction, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Implements<System::Collections::IEnumerator>();
    kx.Abstract<bool()>("get_KeepWaiting");
    kx.Method<&PollingYieldInstructionMembers::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PollingYieldInstructionMembers::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PollingYieldInstructionMembers::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "WaitForRealSeconds", WaitForRealSeconds, PollingYieldInstruction)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_WaitTime", &Self::m_WaitTime, kKavexFieldPrivate);
    kx.Field("m_WaitUntilTime", &Self::m_WaitUntilTime, kKavexFieldPrivate);
    kx.Method<&WaitForRealSecondsMembers::ctor>(".ctor");
    kx.Method<&WaitForRealSecondsMembers::get_WaitTime>("get_WaitTime");
    kx.Method<&WaitForRealSecondsMembers::set_WaitTime>("set_WaitTime");
    kx.Method<&WaitForRealSecondsMembers::get_KeepWaiting>("get_KeepWaiting", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SetupCoroutine", SetupCoroutine, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    KX_STATIC(InvokeMoveNext)
    KX_STATIC(InvokeMember)
KX_END()
