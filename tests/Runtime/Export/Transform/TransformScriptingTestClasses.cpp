// The listener class of the rect transform tests' image, and the engine's
// internal calls, registered before the test domain starts as the runtime's
// start-up does.
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Runtime/Export/Transform/TransformScriptingTestSupport.h"

namespace TransformScriptingTests
{
ReapplyListenerLog& GetReapplyListenerLog()
{
    static ReapplyListenerLog log;
    return log;
}

struct ReapplyListener : KavexObject
{
    static void Received(QuarnEngine::RectTransform* driven)
    {
        ++GetReapplyListenerLog().calls;
        GetReapplyListenerLog().last = driven;
    }
};

void RegisterTransformTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gTransformTestInternalCallsStaticInit(&RegisterTransformTestInternalCalls, nullptr, 10);

KX_CLASS(kImage, "TransformScriptingTests", "ReapplyListener", ReapplyListener, KavexObject)
    kx.StaticMethod<&ReapplyListener::Received>("Received");
KX_END()
} // namespace TransformScriptingTests
