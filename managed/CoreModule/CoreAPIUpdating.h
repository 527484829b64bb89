#pragma once
// The attribute that marks a type moved from another namespace, class name or
// assembly, which the API updater's lookup reads.
#include "managed/corlib/CorlibTypes.h"

namespace QuarnEngine::Scripting::APIUpdating
{
struct MovedFromAttribute : System::Attribute
{
    KavexString* m_ClassName;
    KavexString* m_NameSpace;
    KavexString* m_AssemblyName;
};
} // namespace QuarnEngine::Scripting::APIUpdating
