#pragma once
// The base class library ("mscorlib.dll"): the C++ layouts of its classes.
// Object, String, Array, Type and Exception are the runtime's own layouts.
#include <cstdint>
#include "Platform/Kavex/KavexObject.h"

inline constexpr const char kCorlibImage[] = "mscorlib.dll";

namespace System
{
using Object = KavexObject;
using String = KavexString;
using Array = KavexArray;
using Type = KavexTypeObject;
using Exception = KavexException;

struct ValueType : KavexObject {};
struct Enum : ValueType {};
struct GC : KavexObject {};

struct DateTime
{
    uint64_t m_DateData;
};

struct Delegate : KavexObject
{
    void* m_MethodPointer;
    KavexObject* m_Target;
    void* m_Method;
};
struct MulticastDelegate : Delegate
{
    KavexArrayOf<Delegate*>* m_Invocations;
};

struct IDisposable : KavexObject {};

struct Attribute : KavexObject {};
// Marks a member that callers should move away from, with the advice.
struct ObsoleteAttribute : Attribute
{
    KavexString* _message;
    bool _error;
};
struct AttributeUsageAttribute : Attribute
{
    int32_t m_attributeTarget;
    bool m_inherited;
    bool m_allowMultiple;
};

// System exceptions.
struct SystemException : Exception {};
struct ArgumentException : SystemException
{
    KavexString* m_ParamName;
};
struct ArgumentNullException : ArgumentException {};
struct ArgumentOutOfRangeException : ArgumentException {};
struct NullReferenceException : SystemException {};
struct InvalidOperationException : SystemException {};
struct IndexOutOfRangeException : SystemException {};
struct NotImplementedException : SystemException {};
struct InvalidCastException : SystemException {};
struct NotSupportedException : SystemException {};
struct MemberAccessException : SystemException {};
struct MissingMemberException : MemberAccessException {};
struct MissingMethodException : MissingMemberException {};
struct FormatException : SystemException {};
struct ArithmeticException : SystemException {};
struct OverflowException : ArithmeticException {};
// What the runtime raises into managed code whose request of memory fails.
struct OutOfMemoryException : SystemException {};
} // namespace System

namespace System::Reflection
{
// Wraps what a method called through reflection raised (its inner exception).
struct TargetInvocationException : Exception {};
} // namespace System::Reflection

namespace System::Runtime::CompilerServices
{
struct FixedBufferAttribute : System::Attribute
{
    KavexTypeObject* m_ElementType;
    int32_t m_Length;
};
} // namespace System::Runtime::CompilerServices

// DateTime.Now: the local date and time, in ticks of 100 ns since 0001-01-01.
System::DateTime CorlibDateTimeNow();

namespace System::Diagnostics
{
// The methods of a call stack, innermost first, as the runtime's method pointers.
struct StackTrace : KavexObject
{
    KavexArrayOf<void*>* m_Frames;
};
} // namespace System::Diagnostics

// The invokes running on this thread, innermost first, the innermost skip of them left out.
System::Diagnostics::StackTrace* CorlibCaptureStackTrace(int32_t skip);

// Raises the corlib exception of that name with the message.
[[noreturn]] void CorlibRaise(const char* name, const char* message);
