#include "Runtime/Scripting/ScriptingReachability.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// Reachable objects arrive in batches of at most this many.
constexpr int32_t kReportBatchSize = 1024;

void ReportReachable(ScriptingObjectPtr* objects, int32_t count, void* userData)
{
    dynamic_array<int32_t>& used = *static_cast<dynamic_array<int32_t>*>(userData);
    for (int32_t i = 0; i < count; ++i)
    {
        // A wrapper whose native object is gone reports nothing.
        if (const int32_t id = Scripting::GetInstanceIDFromScriptingWrapper(objects[i]))
            used.push_back(id);
    }
}
} // namespace

void Scripting::CollectObjectsUsedByManagedCode(dynamic_array<int32_t>& usedInstanceIDs)
{
    const CoreScriptingClasses* classes = GetCoreScriptingClasses();
    // Without the managed root class there is no domain to walk.
    if (!classes || !classes->Object)
        return;
    // The script components are gathered before the walk: it runs no managed code.
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(KavexBehaviour::GetClassType(), scripts);

    ScriptingLivenessState* state =
        Scripting::LivenessBegin(classes->Object, kReportBatchSize, &ReportReachable, &usedInstanceIDs, nullptr, nullptr);
    if (!state)
        return;
    Scripting::LivenessFromStatics(state);
    for (Object* script : scripts)
    {
        if (ScriptingObjectPtr instance = static_cast<KavexBehaviour*>(script)->GetInstance())
            Scripting::LivenessFromRoot(instance, state);
    }
    Scripting::LivenessEnd(state);
}
