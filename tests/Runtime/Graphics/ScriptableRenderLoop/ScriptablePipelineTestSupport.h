#pragma once
// Scripted pipeline rendering on the null device: a scripting manager over
// the core module, a pipeline asset (a script component whose managed object
// is a QuarnEngine.Rendering.RenderPipelineAsset) named by the graphics
// settings, and a recording invoker that takes the pipeline's render entry
// and the asset's default-material getters (every other call and every
// handle goes to the runtime).
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingInvoker_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"

// One call of the render entry as the stand-in saw it.
struct PipelineRenderCall
{
    ScriptingObjectPtr pipeline = nullptr;
    ScriptableRenderContext* context = nullptr;
    std::vector<ScriptingObjectPtr> cameras;
    int32_t depth = 0;
};

class PipelineRecordingInvoker : public ScriptingInvoker
{
public:
    static ScriptingMethodPtr RenderEntry()
    {
        static int standIn;
        return reinterpret_cast<ScriptingMethodPtr>(&standIn);
    }

    ScriptingObjectPtr Invoke(const ScriptingInvocation& invocation, uint32_t flags, ScriptingExceptionPtr* exception) override
    {
        if (invocation.GetMethod() == RenderEntry())
            return RecordRender(invocation);
        const char* name = Scripting::GetMethodName(invocation.GetMethod());
        if (name && std::string(name).rfind("get_default", 0) == 0)
        {
            getterCalls.push_back(name);
            const auto found = defaults.find(name);
            return found == defaults.end() ? nullptr : found->second;
        }
        return GetKavexScriptingInvoker().Invoke(invocation, flags, exception);
    }
    void LogException(ScriptingExceptionPtr exception) override { GetKavexScriptingInvoker().LogException(exception); }
    void AttachThread(int32_t attachValue) override { GetKavexScriptingInvoker().AttachThread(attachValue); }
    int64_t NewGCHandle(ScriptingObjectPtr object, bool weak) override { return GetKavexScriptingInvoker().NewGCHandle(object, weak); }
    void FreeGCHandle(int64_t handle) override { GetKavexScriptingInvoker().FreeGCHandle(handle); }
    ScriptingObjectPtr GetGCHandleTarget(int64_t handle) override { return GetKavexScriptingInvoker().GetGCHandleTarget(handle); }

    std::vector<PipelineRenderCall> renders;
    // Runs inside each recorded render (what the pipeline's script does), with the call's index.
    std::function<void(size_t)> onRender;
    // What each default-material getter returns (null when absent), and the getters called.
    std::map<std::string, ScriptingObjectPtr> defaults;
    std::vector<std::string> getterCalls;

private:
    ScriptingObjectPtr RecordRender(const ScriptingInvocation& invocation)
    {
        const ScriptingArguments& arguments = invocation.Arguments();
        EXPECT_EQ(arguments.GetCount(), 3);
        EXPECT_EQ(arguments.GetKind(0), ScriptingArguments::kObject);
        EXPECT_EQ(arguments.GetKind(1), ScriptingArguments::kPointer);
        EXPECT_EQ(arguments.GetKind(2), ScriptingArguments::kArray);
        PipelineRenderCall call;
        call.pipeline = static_cast<ScriptingObjectPtr>(arguments.GetArgument(0));
        call.context = *static_cast<ScriptableRenderContext* const*>(arguments.GetArgument(1));
        auto array = static_cast<ScriptingArrayPtr>(arguments.GetArgument(2));
        const uint32_t count = array ? Scripting::GetScriptingArrayLength(array) : 0;
        ScriptingObjectPtr* elements = array ? Scripting::GetScriptingArrayStart<ScriptingObjectPtr>(array) : nullptr;
        call.cameras.assign(elements, elements + count);
        call.depth = GetScriptableRenderPipelineDepth();
        const size_t index = renders.size();
        renders.push_back(call);
        if (onRender)
            onRender(index);
        return nullptr;
    }
};

class ScriptablePipelineTest : public CommandBufferTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        CommandBufferTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
        CoreScriptingClasses* core = GetCoreScriptingClasses();
        ASSERT_NE(core, nullptr);
        m_Entry = &core->RenderPipelineManager_DoRenderLoop_Internal;
        m_RealEntry = *m_Entry;
        *m_Entry = PipelineRecordingInvoker::RenderEntry();
        SetScriptingInvoker(&m_Invoker);
    }
    void TearDown() override
    {
        ResetScriptingInvoker();
        if (m_Entry)
            *m_Entry = m_RealEntry;
        CommandBufferTest::TearDown();
    }

    static KavexClass* CoreClass(const char* nameSpace, const char* name)
    {
        return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), nameSpace, name);
    }
    // An asset object; with a managed object unless asked otherwise. The
    // graphics settings name it.
    KavexBehaviour* InstallPipelineAsset(bool withManagedObject = true)
    {
        KavexBehaviour* asset = NewRegisteredObject<KavexBehaviour>();
        if (withManagedObject)
            asset->SetCachedScriptingObject(
                reinterpret_cast<ScriptingObjectPtr>(KavexObjectNew(CoreClass("QuarnEngine.Rendering", "RenderPipelineAsset"))));
        m_Graphics->SetRenderPipeline(asset);
        return asset;
    }

    PipelineRecordingInvoker m_Invoker;
    ScriptingMethodPtr* m_Entry = nullptr;
    ScriptingMethodPtr m_RealEntry = nullptr;
};
