/*
 * Registers the test classes with the runtime under the image name kImage and holds the few method
 * bodies that raise, throw or call back into the runtime. Each KX_CLASS block ties a C++ type to a
 * managed name and a base, then lists the members it exposes. CallNested finds Throw through that
 * registered list, so the entry for Throw must keep its name.
 */
#include "tests/Platform/Kavex/KavexTestClasses.h"
#include <cstring>
#include <stdexcept>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace KavexTests
{
int32_t Shape::s_Count = 0;

void Square::Throw()
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "square failed"));
}

void Square::ThrowNative()
{
    throw std::runtime_error("native failure");
}

// Looks Throw up on the object's runtime class and invokes it while this method is itself still
// running. The exception comes back through the last argument, which gives 99; 0 means none
// arrived.
int32_t Square::CallNested()
{
    KavexClass* klass = KavexObjectGetClass(this);
    KavexMethod* method = nullptr;
    void* iterator = nullptr;
    while (KavexMethod* candidate = KavexClassGetMethods(klass, &iterator))
    {
        // The whole name must match, so ThrowNative is passed over.
        if (strcmp(KavexMethodGetName(candidate), "Throw") == 0)
            method = candidate;
    }
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(method, this, nullptr, &exception);
    return exception ? 99 : 0;
}


KX_CLASS(kImage, "KavexTests", "Point", Point, System::ValueType)
    KX_FIELD(m_X)
    KX_FIELD(m_Y)
    KX_METHOD(Sum)
KX_END()

KX_CLASS(kImage, "KavexTests", "Color", Color, System::Enum)
KX_END()

KX_CLASS(kImage, "KavexTests", "Shape", Shape, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    KX_FIELD(m_Sides)
    KX_FIELD(m_Name)
    KX_FIELD(m_Id)
    kx.Field("m_Scale", &Self::m_Scale, kKavexFieldPrivate | kKavexFieldNotSerialized);
    // Speak is no C++ virtual: the flag here and on Square's entry is what declares it virtual to
    // the runtime.
    kx.Method<&Self::Speak>("Speak", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(Describe)
    KX_STATIC(s_Count)
KX_END()

KX_CLASS(kImage, "KavexTests", "Square", Square, Shape)
    KX_FIELD(m_Length)
    KX_FIELD(m_Values)
    KX_FIELD(m_Corner)
    kx.Method<&Self::Speak>("Speak", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(Describe)
    KX_METHOD(Add)
    KX_METHOD(Echo)
    KX_METHOD(Fill)
    KX_METHOD(MakePoint)
    KX_METHOD(IsBig)
    KX_METHOD(Nothing)
    KX_METHOD(Throw)
    KX_METHOD(ThrowNative)
    KX_METHOD(CallNested)
    KX_METHOD(Dispose)
    KX_STATIC(Twice)
    kx.Implements<System::IDisposable>();
KX_END()

KX_CLASS(kImage, "KavexTests", "Outer", Outer, KavexObject)
KX_END()

KX_CLASS(kImage, "KavexTests", "Inner", Outer::Inner, KavexObject)
    kx.NestedIn<Outer>();
    KX_FIELD(m_Value)
KX_END()

KX_CLASS(kImage, "KavexTests", "Pair", Pair, KavexObject)
    KX_FIELD(m_First)
    KX_FIELD(m_Second)
KX_END()

KX_CLASS(kImage, "KavexTests", "Small32", Small32, KavexObject)
    KX_FIELD(m_A)
    KX_FIELD(m_B)
KX_END()
} // namespace KavexTests
