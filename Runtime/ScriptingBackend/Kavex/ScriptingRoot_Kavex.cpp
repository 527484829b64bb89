#include "Runtime/ScriptingBackend/Kavex/ScriptingRoot_Kavex.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "Runtime/Scripting/ScriptingProfiler.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
constexpr int32_t kUnhandledExceptionPolicy = 0;
const char kRootDomainName[] = "KAVEX Root Domain";
const char kConfigFileName[] = "unused_application_configuration";

size_t gClassUserDataOffset = 0;
} // namespace

bool InitializeScriptingRoot(const char* configFolder, const char* dataFolder, int32_t argumentCount,
                             const char* const* arguments)
{
    // Before the runtime starts: its table is closed while the domain runs.
    RegisterAllInternalCalls();
    if (!Scripting::StartDomain(kRootDomainName, configFolder, dataFolder, argumentCount, arguments,
                                kUnhandledExceptionPolicy))
        return false;
    KavexSetConfigFileName(kConfigFileName);
    ScriptingProfiler::Initialize();
    gClassUserDataOffset = Scripting::GetClassUserDataOffset();
    return true;
}

void ShutdownScriptingRoot()
{
    SetScriptStackTraceCallback(nullptr);
    Scripting::ShutdownDomain();
    ScriptingProfiler::Cleanup();
}

size_t GetScriptingClassUserDataOffset()
{
    return gClassUserDataOffset;
}
