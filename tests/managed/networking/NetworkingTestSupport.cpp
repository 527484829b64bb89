#include "tests/managed/networking/NetworkingTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Runs a test's body as a managed static method, so that what it raises is
// caught by the runtime's invoke as for a script's call.
struct ManagedRunner : KavexObject
{
    static void Run(void* body) { (*static_cast<const std::function<void()>*>(body))(); }
};
} // namespace

KX_CLASS("QuarnNetworkingTests.dll", "NetworkingTests", "ManagedRunner", ManagedRunner, KavexObject)
    KX_STATIC(Run)
KX_END()

namespace NetworkingTests
{
Raised RunManaged(const std::function<void()>& body)
{
    void* iterator = nullptr;
    KavexMethod* run = KavexClassGetMethods(gKavexClassSlot<ManagedRunner>, &iterator);
    const void* target = &body;
    void* arguments[1] = {&target};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(run, nullptr, arguments, &exception);
    Raised raised;
    if (exception)
    {
        raised.exception = KavexClassGetName(KavexObjectGetClass(exception));
        if (const KavexString* message = static_cast<const KavexException*>(exception)->m_Message)
            raised.message = CorlibStringToUTF8(message);
    }
    return raised;
}
} // namespace NetworkingTests

namespace
{
// The engine's internal calls (the debug log among them), registered before
// any test starts the domain, as the runtime's start-up does.
void RegisterNetworkingInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
} // namespace

static StaticInitCleanupEntry gNetworkingInternalCallsStaticInit(&RegisterNetworkingInternalCalls, nullptr, 10);
