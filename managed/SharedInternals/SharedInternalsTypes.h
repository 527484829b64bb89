#pragma once
// "QuarnEngine.SharedInternalsModule.dll": what every managed module of the
// engine shares: the attributes the managed API declarations are annotated
// with for the binding generator, and invariant-culture text formatting.
#include <cstdint>
#include "managed/corlib/CorlibTypes.h"

inline constexpr const char kSharedInternalsModuleImage[] = "QuarnEngine.SharedInternalsModule.dll";

namespace QuarnEngine::Bindings
{
// What a native method or property binding needs besides its name.
enum class NativeMethodOptions : int32_t
{
    None = 0,
    ThreadSafe = 1, // callable off the main thread
    FreeFunction = 2, // a free function, not a member of the native class
    Throws = 4, // fills the exception slot
};

// The native header a declaration's binding includes.
struct NativeHeaderAttribute : System::Attribute
{
    KavexString* m_Header;
};

// The native name of a class, field or parameter.
struct NativeNameAttribute : System::Attribute
{
    KavexString* m_Name;
};

// The native function a method's binding calls (its own name when none is given).
struct NativeMethodAttribute : System::Attribute
{
    KavexString* m_Name;
    NativeMethodOptions m_Options;
};

// The same for a property's accessors.
struct NativePropertyAttribute : NativeMethodAttribute {};

// The native type a managed type crosses the binding as.
struct NativeTypeAttribute : System::Attribute
{
    KavexTypeObject* m_Type;
};

// A parameter the binding refuses as null (ArgumentNullException with its name).
struct NotNullAttribute : System::Attribute {};
} // namespace QuarnEngine::Bindings

namespace QuarnEngine
{
struct QuarnString : KavexObject {};

// QuarnString.Format: composite formatting with the invariant culture.
KavexString* QuarnStringFormat(KavexString* format, KavexArrayOf<KavexObject*>* args);
} // namespace QuarnEngine
