#include "Runtime/ScriptingBackend/Kavex/ScriptingTLS_Kavex.h"

namespace
{
const TLSInterface* gTLSInterface = nullptr;
}

namespace Scripting
{
void SetTLSInterface(const TLSInterface* table)
{
    gTLSInterface = table;
}

const TLSInterface* GetTLSInterface()
{
    return gTLSInterface;
}
} // namespace Scripting
