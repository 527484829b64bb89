#include "Runtime/ScriptingBackend/Kavex/ScriptingTLS_Kavex.h"

namespace
{
const ScriptingTLSCallbacks* gTLSCallbacks = nullptr;
}

namespace Scripting
{
void SetTLSCallbacks(const ScriptingTLSCallbacks* callbacks)
{
    gTLSCallbacks = callbacks;
}

const ScriptingTLSCallbacks* GetTLSCallbacks()
{
    return gTLSCallbacks;
}
} // namespace Scripting
