// The serialization form's store and context, and System.Exception's members in it.
#include "managed/corlib/CorlibSerialization.h"
#include <cstring>
#include "Platform/Kavex/KavexClassBuilder.h"

using System::Runtime::Serialization::SerializationInfo;
using System::Runtime::Serialization::StreamingContext;

namespace
{
const char kSerializationNamespace[] = "System.Runtime.Serialization";

// SerializationException is in System.Runtime.Serialization, so the namespace is passed along with
// the name; the other errors here go through CorlibRaise with a bare class name.
[[noreturn]] void RaiseSerialization(const char* message)
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), kSerializationNamespace, "SerializationException",
                                                      message));
}

// Compares code units exactly, so "Message" and "message" are different names. The lengths are
// compared first, which keeps memcmp from reading past the shorter string. Neither string may be
// null.
bool SameText(const KavexString* a, const KavexString* b)
{
    return a->m_Length == b->m_Length && memcmp(a->m_Chars, b->m_Chars, sizeof(char16_t) * size_t(a->m_Length)) == 0;
}

// Holds the methods registered for SerializationInfo. It must add no fields: Members views an
// existing SerializationInfo as this type, and a field declared here would have no storage in such
// an object.
struct SerializationInfoMembers : SerializationInfo
{
    // Stores just the type. The arrays are left to the first AddValue, which is why AddValue and
    // Grow test m_Names for null.
    void ctor(KavexTypeObject* type)
    {
        if (!type)
            CorlibRaise("ArgumentNullException", "type");
        KavexGCWriteBarrier(&m_ObjectType, type);
    }
    int32_t get_MemberCount() { return m_Count; }

    // Member names are unique within the store and may not be null; a null value is accepted and
    // kept as a member.
    void AddValue(KavexString* name, KavexObject* value)
    {
        if (!name)
            CorlibRaise("ArgumentNullException", "name");
        // Checked before any growth or write, so a rejected duplicate leaves the store as it was.
        if (Find(name) >= 0)
            RaiseSerialization("Cannot add the same member twice to a SerializationInfo object.");
        // Both arrays have the same length, so testing the names covers the values too. With 8
        // members in 8 slots, the ninth add grows both to 16.
        if (!m_Names || uintptr_t(m_Count) == m_Names->Length())
            Grow();
        KavexGCWriteBarrier(&(*m_Names)[m_Count], name);
        KavexGCWriteBarrier(&(*m_Values)[m_Count], value);
        // Raised last: Find passes each name below m_Count to SameText, which cannot take an empty
        // slot.
        ++m_Count;
    }
    void AddInt32(KavexString* name, int32_t value) { AddValue(name, KavexValueBox(gKavexClassSlot<int32_t>, &value)); }

    // The value of the member, which must be of the type (or derived from it).
    KavexObject* GetValue(KavexString* name, KavexTypeObject* type)
    {
        return ValueOf(name, type ? KavexClassFromSystemType(type) : nullptr);
    }
    // The common path of the getters. A missing name raises, but a member stored as null is
    // returned as null without a type check, and a null wanted class turns the check off.
    KavexObject* ValueOf(KavexString* name, const KavexClass* wanted)
    {
        if (!name)
            CorlibRaise("ArgumentNullException", "name");
        const int32_t index = Find(name);
        if (index < 0)
            RaiseSerialization("A member of that name was not found in the SerializationInfo.");
        KavexObject* value = (*m_Values)[index];
        if (value && wanted && !KavexClassIsSubclassOf(KavexObjectGetClass(value), wanted, true))
            CorlibRaise("InvalidCastException", "The member's value is not of the requested type.");
        return value;
    }
    KavexString* GetString(KavexString* name) { return static_cast<KavexString*>(ValueOf(name, gKavexClassSlot<KavexString>)); }
    int32_t GetInt32(KavexString* name)
    {
        KavexObject* value = ValueOf(name, gKavexClassSlot<int32_t>);
        // ValueOf lets a stored null through whatever the wanted class; there is no int32 to unbox
        // from it, so it counts as a wrong type here.
        if (!value)
            CorlibRaise("InvalidCastException", "The member's value is not of the requested type.");
        return *static_cast<const int32_t*>(KavexObjectUnbox(value));
    }

private:
    // Linear search in the order added; returns the index shared by both arrays, or -1.
    int32_t Find(const KavexString* name) const
    {
        for (int32_t i = 0; i < m_Count; ++i)
        {
            if (SameText((*m_Names)[i], name))
                return i;
        }
        return -1;
    }
    void Grow()
    {
        const uintptr_t capacity = m_Names ? m_Names->Length() * 2 : 8;
        auto* names = static_cast<KavexArrayOf<KavexString*>*>(KavexArrayNew(gKavexClassSlot<KavexString>, capacity));
        auto* values = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, capacity));
        // Both allocations are checked before either field changes, so a failure keeps the old
        // pair of arrays, still equal in length.
        if (!names || !values)
            CorlibRaise("InvalidOperationException", "Out of memory growing a SerializationInfo");
        for (int32_t i = 0; i < m_Count; ++i)
        {
            KavexGCWriteBarrier(&(*names)[i], (*m_Names)[i]);
            KavexGCWriteBarrier(&(*values)[i], (*m_Values)[i]);
        }
        KavexGCWriteBarrier(&m_Names, names);
        KavexGCWriteBarrier(&m_Values, values);
    }
};

SerializationInfoMembers& Members(SerializationInfo* info)
{
    return *static_cast<SerializationInfoMembers*>(info);
}

} // namespace

// Needs the members Message, InnerException, HResult and StackTraceString; ClassName is not read
// back. The fields are written one at a time, so a member that is missing or of the wrong type
// raises after the earlier fields were already replaced.
void CorlibRestoreException(KavexException* exception, SerializationInfo* info)
{
    if (!info)
        CorlibRaise("ArgumentNullException", "info");
    SerializationInfoMembers& members = Members(info);
    KavexGCWriteBarrier(&exception->m_Message, members.GetString(KavexStringNew("Message")));
    KavexObject* inner = members.ValueOf(KavexStringNew("InnerException"), gKavexClassSlot<KavexException>);
    KavexGCWriteBarrier(&exception->m_InnerException, inner);
    exception->m_HResult = members.GetInt32(KavexStringNew("HResult"));
    KavexGCWriteBarrier(&exception->m_StackTrace, members.GetString(KavexStringNew("StackTraceString")));
}

// The names must match those CorlibRestoreException looks up. An info that already holds one of
// them raises from AddValue, with the members before it already added.
void CorlibSaveException(KavexException* exception, SerializationInfo* info)
{
    if (!info)
        CorlibRaise("ArgumentNullException", "info");
    SerializationInfoMembers& members = Members(info);
    members.AddValue(KavexStringNew("ClassName"), KavexStringNew(KavexClassGetName(KavexObjectGetClass(exception))));
    members.AddValue(KavexStringNew("Message"), exception->m_Message);
    members.AddValue(KavexStringNew("InnerException"), exception->m_InnerException);
    members.AddInt32(KavexStringNew("HResult"), exception->m_HResult);
    members.AddValue(KavexStringNew("StackTraceString"), exception->m_StackTrace);
}

KX_CLASS(kCorlibImage, "System.Runtime.Serialization", "SerializationInfo", SerializationInfo, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_ObjectType", &Self::m_ObjectType, kKavexFieldPrivate);
    kx.Field("m_Names", &Self::m_Names, kKavexFieldPrivate);
    kx.Field("m_Values", &Self::m_Values, kKavexFieldPrivate);
    kx.Field("m_Count", &Self::m_Count, kKavexFieldPrivate);
    kx.Method<&SerializationInfoMembers::ctor>(".ctor");
    kx.Method<&SerializationInfoMembers::get_MemberCount>("get_MemberCount");
    kx.Method<&SerializationInfoMembers::AddValue>("AddValue");
    // Registered as a second overload of AddValue, told apart by its int32 parameter.
    kx.Method<&SerializationInfoMembers::AddInt32>("AddValue");
    kx.Method<&SerializationInfoMembers::GetValue>("GetValue");
    kx.Method<&SerializationInfoMembers::GetString>("GetString");
    kx.Method<&SerializationInfoMembers::GetInt32>("GetInt32");
KX_END()

KX_CLASS(kCorlibImage, "System.Runtime.Serialization", "StreamingContext", StreamingContext, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_AdditionalContext", &Self::m_AdditionalContext, kKavexFieldPrivate);
    kx.Field("m_State", &Self::m_State, kKavexFieldPrivate);
KX_END()
