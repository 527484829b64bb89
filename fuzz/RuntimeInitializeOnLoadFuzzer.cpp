// Reads arbitrary bytes into the initialise-on-load manager through the binary
// transfer, then runs every call point with an invoker that only counts: counts
// and strings must be refused without reading past the data, and stored
// indices that point past the tables must be skipped, never followed.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "fuzz/Support/FuzzObjectModel.h"

namespace
{
class CountingInvoker : public ScriptingInvoker
{
public:
    ScriptingObjectPtr Invoke(const ScriptingInvocation&, uint32_t, ScriptingExceptionPtr*) override
    {
        ++m_Calls;
        return nullptr;
    }
    void LogException(ScriptingExceptionPtr) override {}
    void AttachThread(int32_t) override {}
    int64_t NewGCHandle(ScriptingObjectPtr, bool) override { return ScriptingGCHandle::kNoHandle; }
    void FreeGCHandle(int64_t) override {}
    ScriptingObjectPtr GetGCHandleTarget(int64_t) override { return nullptr; }

    uint64_t m_Calls = 0;
};

CountingInvoker gInvoker;

void IgnoreHierarchies(AwakeFromLoadQueue&) {}

bool StartObjectModel()
{
    if (!StartFuzzObjectModel())
        return false;
    SetScriptingInvoker(&gInvoker);
    SetLoadedTransformHierarchyBuilder(&IgnoreHierarchies);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartObjectModel();
    if (!sStarted)
        return 0;
    RuntimeInitializeOnLoadManager* manager = NewRegisteredObject<RuntimeInitializeOnLoadManager>();
    if (!manager)
        return 0;
    BinaryReadTransfer reader(0, data, size);
    manager->VirtualTransfer(reader);
    SetManagerAtIndex(kManagerRuntimeInitializeOnLoadManager, manager);

    // Every call point, as the player reaches them.
    alignas(16) unsigned char queueStorage[64] = {};
    AwakeFromLoadQueue& queue = *reinterpret_cast<AwakeFromLoadQueue*>(queueStorage);
    GlobalCallbacks::Get().initializedPlayerGraphics.Invoke();
    RuntimeInitializeOnLoadCalls::BeforeSplashScreen();
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(nullptr, queue, 2);
    GlobalCallbacks::Get().sceneLoadedBeforeAwake.Invoke(nullptr, queue, 4);
    RunInitializeOnLoadMethods(manager, kRuntimeInitializeAfterSceneLoad);

    // Whatever was accepted must write back out.
    dynamic_array<uint8_t> out(kMemTempAlloc);
    BinaryWriteTransfer writer(0, out);
    manager->VirtualTransfer(writer);
    writer.CompleteWriting();
    DestroySingleObject(manager);
    return 0;
}
