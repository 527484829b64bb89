#pragma once
// System.Runtime.Serialization: the name-value store of the runtime's
// serialization form, its context, and what System.Exception keeps in it.
#include "managed/corlib/CorlibTypes.h"

namespace System::Runtime::Serialization
{
// Names and values in parallel arrays, in the order added; value types boxed.
struct SerializationInfo : KavexObject
{
    KavexTypeObject* m_ObjectType;
    KavexArrayOf<KavexString*>* m_Names;
    KavexArrayOf<KavexObject*>* m_Values;
    int32_t m_Count;
};

struct StreamingContext
{
    KavexObject* m_AdditionalContext;
    int32_t m_State;
};

struct SerializationException : SystemException {};
} // namespace System::Runtime::Serialization

// System.Exception's serialization constructor: message, inner exception,
// result code and stack trace from the info. A null info raises
// ArgumentNullException, a missing member SerializationException.
void CorlibRestoreException(KavexException* exception, System::Runtime::Serialization::SerializationInfo* info);
// System.Exception.GetObjectData: the class name and the fields above into the info.
void CorlibSaveException(KavexException* exception, System::Runtime::Serialization::SerializationInfo* info);
