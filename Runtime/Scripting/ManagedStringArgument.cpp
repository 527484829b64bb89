#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

ManagedStringArgument::ManagedStringArgument(ScriptingStringPtr string) : m_Copy(kMemString)
{
    Scripting::GCWriteBarrier(&m_String, reinterpret_cast<ScriptingObjectPtr>(string));
}

const core::string& ManagedStringArgument::ToCoreString()
{
    if (m_String && !m_Converted)
    {
        m_Converted = true;
        m_Copy = Scripting::ScriptingStringToCoreString(m_String);
    }
    return m_Copy;
}
