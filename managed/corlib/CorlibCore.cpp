// Object, value types, primitives, strings, arrays, types and delegates.
#include "managed/corlib/CorlibTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibReflection.h"
#include "managed/corlib/CorlibText.h"
#include <ctime>
#include "Platform/Kavex/KavexClassBuilder.h"

namespace
{
// Virtual members of System.Object.
struct ObjectMembers : KavexObject
{
    // The default text is the name of the object's own runtime class, so a derived class that does
    // not replace this method still shows its own name.
    KavexString* ToString() { return KavexStringNew(KavexClassGetName(m_Class)); }
    // The hash comes from the object's address, which fits Equals below: the same object gives the
    // same hash. The shift drops the low three bits, so addresses 0x1000 and 0x1008 give the
    // neighbours 0x200 and 0x201; the cast then keeps the low 32 bits.
    int32_t GetHashCode() { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) >> 3); }
    // Equality here is identity: two objects with the same contents differ, and null gives false.
    bool Equals(KavexObject* other) { return other == this; }
    KavexTypeObject* GetType() { return static_cast<KavexTypeObject*>(KavexClassGetSystemType(m_Class)); }
};

struct GCMembers
{
    static void SuppressFinalize(KavexObject* object)
    {
        // The null test runs first, so a null argument ends as a managed exception and does not
        // reach the runtime call.
        if (!object)
            CorlibRaise("ArgumentNullException", "Value cannot be null.\nParameter name: obj");
        KavexSuppressFinalizer(object);
    }
};

struct StringMembers : KavexString
{
    // Counts UTF-16 units, not characters: a code point past U+FFFF is a surrogate pair and adds
    // 2.
    int32_t get_Length() { return m_Length; }
    // Static, so that a null text can be asked about; the null test must stay on the left because
    // the right side reads through the pointer.
    static bool IsNullOrEmpty(KavexString* text) { return !text || text->m_Length == 0; }
    // The text's hash with a fixed seed: the same in every run, so that
    // values derived from it can travel.
    int32_t GetHashCode() { return int32_t(System::Collections::Generic::DictionaryStringHash(this)); }
};
} // namespace

// Reads the UTC clock, shifts it by the local zone's offset and packs the result into one 64-bit
// value: ticks of 100 ns since the start of year 1 in the low 62 bits, the kind in the top two.
System::DateTime CorlibDateTimeNow()
{
    // The ticks from 1 January of year 1 to 1 January 1970: 719162 days of 864000000000 ticks
    // each.
    constexpr uint64_t kUnixEpochTicks = 621355968000000000ull;
    constexpr uint64_t kKindLocal = 2ull << 62;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    // Called only for the zone offset in tm_gmtoff. The _r form writes to the caller's own buffer,
    // so threads do not overwrite each other's result.
    localtime_r(&now.tv_sec, &local);
    // The offset is in seconds east of UTC and includes daylight saving: one hour ahead adds 3600,
    // zones to the west subtract.
    const int64_t seconds = int64_t(now.tv_sec) + local.tm_gmtoff;
    // One second and 500 ns past the Unix epoch adds 10000000 + 5 ticks; anything under 100 ns is
    // dropped. A negative seconds value wraps in the unsigned product, and the sum wraps back to
    // the right tick.
    const uint64_t ticks = kUnixEpochTicks + uint64_t(seconds) * 10000000ull + uint64_t(now.tv_nsec / 100);
    // The OR works as an addition because present-day ticks, about 6.4e17, stay far below bit 62.
    return System::DateTime{ticks | kKindLocal};
}

// Takes the bare class name, since the namespace is fixed to System. Callers rely on control not
// coming back: SuppressFinalize, for one, would go on with a null object.
void CorlibRaise(const char* name, const char* message)
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", name, message));
}

KX_CLASS(kCorlibImage, "System", "Object", KavexObject, void)
    kx.ReferenceKind(kKavexTypeObject);
    // These three are virtual so that a class further down can put its own version in place, as
    // String does with GetHashCode.
    kx.Method<&ObjectMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ObjectMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ObjectMembers::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ObjectMembers::GetType>("GetType");
KX_END()

// A static class: no instance is ever made.
KX_CLASS(kCorlibImage, "System", "GC", System::GC, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticMethod<&GCMembers::SuppressFinalize>("SuppressFinalize");
KX_END()

KX_CLASS(kCorlibImage, "System", "ValueType", System::ValueType, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
KX_END()

KX_CLASS(kCorlibImage, "System", "Enum", System::Enum, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
KX_END()

KX_CLASS(kCorlibImage, "System", "String", KavexString, KavexObject)
    kx.ReferenceKind(kKavexTypeString);
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    KX_FIELD(m_Length)
    kx.Method<&StringMembers::get_Length>("get_Length");
    kx.StaticMethod<&StringMembers::IsNullOrEmpty>("IsNullOrEmpty");
    // Takes the place of Object's address-based hash, so equal texts give equal numbers whichever
    // object holds them.
    kx.Method<&StringMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.StaticMethod<&CorlibStringFormat>("Format");
KX_END()

KX_CLASS(kCorlibImage, "System", "Array", KavexArray, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
KX_END()

KX_CLASS(kCorlibImage, "System", "Type", KavexTypeObject, KavexObject)
    kx.StaticMethod<&TypeReflectionMembers::GetType>("GetType");
    kx.Method<&TypeReflectionMembers::GetMethod>("GetMethod");
    kx.Method<&TypeReflectionMembers::get_BaseType>("get_BaseType");
    kx.Method<&TypeReflectionMembers::get_IsPrimitive>("get_IsPrimitive");
    kx.Method<&TypeReflectionMembers::IsAssignableFrom>("IsAssignableFrom", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

// Primitives: the C++ type is the value.
KX_CLASS(kCorlibImage, "System", "Boolean", bool, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "Char", char16_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "SByte", int8_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "Byte", uint8_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "Int16", int16_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "UInt16", uint16_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "Int32", int32_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "UInt32", uint32_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "Int64", int64_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "UInt64", uint64_t, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "Single", float, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "Double", double, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()
KX_CLASS(kCorlibImage, "System", "IntPtr", void*, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
KX_END()

KX_CLASS(kCorlibImage, "System", "DateTime", System::DateTime, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    // This single field carries both the ticks and the kind, as CorlibDateTimeNow packs them, so
    // code that wants the ticks alone has to mask off the top two bits.
    kx.Field("m_DateData", &Self::m_DateData, kKavexFieldPrivate);
    kx.StaticMethod<&CorlibDateTimeNow>("get_Now");
KX_END()

KX_CLASS(kCorlibImage, "System", "Delegate", System::Delegate, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    // CorlibDelegateInvoke goes by m_Method and m_Target and does not read m_MethodPointer.
    KX_FIELD(m_MethodPointer)
    KX_FIELD(m_Target)
    KX_FIELD(m_Method)
    kx.StaticMethod<&CorlibDelegateCombine>("Combine");
    kx.StaticMethod<&CorlibDelegateRemove>("Remove");
    kx.StaticMethod<&DelegateReflectionMembers::CreateDelegate>("CreateDelegate");
    kx.Method<&DelegateReflectionMembers::get_Method>("get_Method");
KX_END()

KX_CLASS(kCorlibImage, "System", "MulticastDelegate", System::MulticastDelegate, System::Delegate)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    // Null in a delegate that stands for one call; an array of single delegates, oldest first, in
    // a combined one.
    KX_FIELD(m_Invocations)
KX_END()
