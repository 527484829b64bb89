// System.Exception and the system exceptions the runtime and the engine raise.
#include "managed/corlib/CorlibSerialization.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using System::Runtime::Serialization::SerializationInfo;
using System::Runtime::Serialization::StreamingContext;

namespace
{
// Registers System.Exception and the exception classes built on it with the runtime, one KX_CLASS
// block per class. The bodies of Exception's methods live in ExceptionMembers, which adds no
// fields to KavexException, so they work directly on a runtime exception's own fields.
// DescribeException registers the two plain constructors for each class here, while the getters,
// ToString and the serialization pair are registered on Exception alone.
struct ExceptionMembers : KavexException
{
    // Sets no field, so without a message from elsewhere ToString falls back to the class name.
    void ctor() {}
    // Null is accepted and stored as it is; ToString handles it.
    void ctorMessage(KavexString* message) { m_Message = message; }
    KavexString* get_Message() { return m_Message; }
    KavexString* get_StackTrace() { return m_StackTrace; }
    KavexException* get_InnerException() { return m_InnerException; }
    // Returns the message alone, without class name or stack trace. Only a null message selects
    // the class name: a FormatException made without one yields "FormatException", while an empty
    // message is returned as empty.
    KavexString* ToString() { return m_Message ? m_Message : KavexStringNew(KavexClassGetName(m_Class)); }
    // The runtime's serialization form.
    void ctorSerialized(SerializationInfo* info, StreamingContext) { CorlibRestoreException(this, info); }
    // Counterpart of ctorSerialized: what CorlibSaveException writes, CorlibRestoreException has
    // to read back, so the two must change together. Neither side looks at the StreamingContext.
    void GetObjectData(SerializationInfo* info, StreamingContext) { CorlibSaveException(this, info); }
};

// T only selects the builder. The method pointers belong to ExceptionMembers, so one pair of
// bodies serves all the classes.
template <class T>
void DescribeException(KavexClassBuilder<T>& kx)
{
    // Both share the name ".ctor" and differ by parameters: none, or one string.
    kx.template Method<&ExceptionMembers::ctor>(".ctor");
    kx.template Method<&ExceptionMembers::ctorMessage>(".ctor");
}
} // namespace

KX_CLASS(kCorlibImage, "System", "Exception", KavexException, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // Private to scripts, which read the first three through the getters below; m_HResult gets no
    // getter in this block.
    kx.Field("m_Message", &Self::m_Message, kKavexFieldPrivate);
    kx.Field("m_StackTrace", &Self::m_StackTrace, kKavexFieldPrivate);
    kx.Field("m_InnerException", &Self::m_InnerException, kKavexFieldPrivate);
    kx.Field("m_HResult", &Self::m_HResult, kKavexFieldPrivate);
    DescribeException(kx);
    // Flagged virtual, like get_StackTrace, ToString and GetObjectData, so a derived class can
    // override it; get_InnerException is registered without that flag.
    kx.Method<&ExceptionMembers::get_Message>("get_Message", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ExceptionMembers::get_StackTrace>("get_StackTrace", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ExceptionMembers::get_InnerException>("get_InnerException");
    kx.Method<&ExceptionMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    // A third ".ctor" overload, told apart by its SerializationInfo and StreamingContext
    // parameters.
    kx.Method<&ExceptionMembers::ctorSerialized>(".ctor");
    kx.Method<&ExceptionMembers::GetObjectData>("GetObjectData", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCorlibImage, "System", "SystemException", System::SystemException, KavexException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "ArgumentException", System::ArgumentException, System::SystemException)
    DescribeException(kx);
    // Neither constructor above fills this field: ctorMessage writes m_Message only.
    kx.Field("m_ParamName", &Self::m_ParamName, kKavexFieldPrivate);
KX_END()
KX_CLASS(kCorlibImage, "System", "ArgumentNullException", System::ArgumentNullException, System::ArgumentException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "ArgumentOutOfRangeException", System::ArgumentOutOfRangeException,
         System::ArgumentException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "NullReferenceException", System::NullReferenceException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "InvalidOperationException", System::InvalidOperationException,
         System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "IndexOutOfRangeException", System::IndexOutOfRangeException,
         System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "NotImplementedException", System::NotImplementedException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "InvalidCastException", System::InvalidCastException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "NotSupportedException", System::NotSupportedException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "ArithmeticException", System::ArithmeticException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "OverflowException", System::OverflowException, System::ArithmeticException)
    DescribeException(kx);
// Because the parent is ArithmeticException, a handler for that class also catches an overflow.
KX_END()
KX_CLASS(kCorlibImage, "System", "MemberAccessException", System::MemberAccessException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "MissingMemberException", System::MissingMemberException,
         System::MemberAccessException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "MissingMethodException", System::MissingMethodException,
         System::MissingMemberException)
    DescribeException(kx);
// The chain runs MissingMethodException, MissingMemberException, MemberAccessException,
// SystemException, so a handler for any of these catches a missing method.
KX_END()
KX_CLASS(kCorlibImage, "System", "FormatException", System::FormatException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System", "OutOfMemoryException", System::OutOfMemoryException, System::SystemException)
    DescribeException(kx);
KX_END()
KX_CLASS(kCorlibImage, "System.Reflection", "TargetInvocationException", System::Reflection::TargetInvocationException,
         KavexException)
    DescribeException(kx);
// The parent is Exception itself, so a handler for SystemException does not catch this one.
KX_END()
KX_CLASS(kCorlibImage, "System.Runtime.Serialization", "SerializationException",
         System::Runtime::Serialization::SerializationException, System::SystemException)
    DescribeException(kx);
KX_END()
