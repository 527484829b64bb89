// The UTF-16 string's borrowing of a managed string's characters: the one
// member of the string that reads the scripting runtime, which ranks above the
// utilities the rest of the string sits with.
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

void UTF16String::BorrowFrom(ScriptingStringPtr managed)
{
    Release();
    if (!managed)
        return;
    m_Text = Scripting::GetStringChars(managed);
    const int32_t length = Scripting::GetStringLength(managed);
    m_Length = m_Text && length > 0 ? length : 0;
}
