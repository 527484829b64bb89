// The render context and the pipeline's render entry: when a pipeline is
// active, what a context gives back when destroyed, its shared blit
// material, the entry's arguments, nested renders, the default materials an
// asset supplies and the cameras' hand-over.
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Shaders/RenderPipelineDefaultMaterials.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderCameras.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Graphics/ScriptableRenderLoop/ScriptablePipelineTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace ScriptableRenderContextTests
{
// Checks the render context and the pipeline entry through m_Invoker, which records what the entry
// hands to the pipeline. A test installs an asset or leaves it out, renders through
// RenderWithScriptablePipeline, InvokeRenderPipeline or the cameras, then compares the recorded
// calls, depths and log messages. The onRender hook runs in the middle of a render, which is how
// nested renders and a camera's destruction are brought about. The manager table, the render
// depth, the log-once record and the intermediate renderer lists are global, so what a test
// empties or adds there has to be put back in order before it ends.
constexpr const char* kRecursionMessage =
    "Recursive rendering is not supported in SRP (are you calling Camera.Render from within a render pipeline?).";
constexpr const char* kMissingBlitShader = "Unable to use Blit. Shader is not yet initialized!";

using ScriptableRenderContextTest = ScriptablePipelineTest;

// Conditions are added and removed one at a time: no asset, an asset alone, asset with managed
// object, the same with scripting gone, and at last no asset again. Each answer therefore hangs on
// a single change.
TEST_F(ScriptableRenderContextTest, APipelineIsActiveOnlyWithScriptingAnAssetAndItsManagedObject)
{
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "no asset";
    EXPECT_EQ(GetRenderPipelineInstance(), nullptr);

    // Passing false leaves the managed object out, so the asset getter returns this asset while
    // the pipeline still counts as inactive.
    KavexBehaviour* bare = InstallPipelineAsset(false);
    EXPECT_EQ(GetRenderPipelineAsset(), bare);
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "an asset without its managed object";

    KavexBehaviour* asset = InstallPipelineAsset();
    // The instance is whatever the asset's scripting handle resolves to, not a second object made
    // for the pipeline.
    EXPECT_EQ(GetRenderPipelineInstance(), asset->GetScriptingHandle().Resolve());
    EXPECT_TRUE(IsScriptableRenderPipelineActive());

    // The manager is kept so that its slot can be filled again. Were the slot left empty, the last
    // expectation would hold for lack of scripting and would prove nothing about the asset.
    Object* scripting = GetManagerPtrFromIndex(kManagerKavexManager);
    SetManagerAtIndex(kManagerKavexManager, nullptr);
    EXPECT_FALSE(IsScriptableRenderPipelineActive()) << "scripting not up";
    SetManagerAtIndex(kManagerKavexManager, scripting);

    m_Graphics->SetRenderPipeline(nullptr);
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
}

// What the context is given is handed over in the inner scope, so the context's destructor is what
// changes the counts between the checks inside and those after it.
TEST_F(ScriptableRenderContextTest, DestroyingAContextGivesBackItsBuffersTemporariesAndCullingOutputs)
{
    BaseAllocator* jobAllocator = GetMemoryManager()->GetAllocator(kMemTempJobAlloc);
    // A baseline is compared instead of zero, because the allocator may already hold allocations
    // that have nothing to do with this context.
    const int32_t jobAllocationsBefore = jobAllocator->GetNumberOfAllocations();
    // Create leaves the test holding one reference, which the Release at the end gives up.
    RenderingCommandBuffer* queued = RenderingCommandBuffer::Create(kMemRenderer, "Queued");
    {
        ScriptableRenderContext context;
        EXPECT_EQ(context.GetQueueType(), kRenderingCommandGraphicsQueue);
        EXPECT_GE(context.GetCommands().capacity(), ScriptableRenderContext::kInitialCommandCapacity);

        // Queuing takes a reference: one from Create and one from the context make 2. The
        // context's share must be gone after the scope, which leaves 1.
        context.QueueCommandBuffer(*queued);
        context.QueueCommandBuffer(Buffer());
        EXPECT_EQ(queued->GetRefCount(), 2);

        // GetTemporaryRT only records a command. The texture comes into being when the buffer is
        // executed, and it is entered in the context's list because that list is passed as the
        // temporaries argument.
        Record().GetTemporaryRT(Name("_PipelineTemp"), 8, 8);
        ExecuteCommandBufferWithState(Buffer(), m_Context, nullptr, false, &context.GetTemporaries(), kRenderingCommandGraphicsQueue, nullptr);
        ASSERT_EQ(context.GetTemporaries().size(), 1u);
        EXPECT_EQ(GetRenderBufferManager()->GetInUseTextureCount(), 1u) << "the context holds the temporary";

        // The pointers are null and just the sizes 16 and 4 are set, which is enough to have index
        // storage allocated. Two outputs are made so that a destructor freeing only one of them
        // would leave the allocation count too high.
        const RendererCullingList lists[2] = {{nullptr, nullptr, 16}, {nullptr, nullptr, 4}};
        for (int i = 0; i < 2; ++i)
        {
            CullingOutput* output = context.CreateCullingOutput();
            ASSERT_NE(output, nullptr);
            AllocateIndexLists(lists, 2, *output);
        }
        EXPECT_EQ(context.GetCullingOutputCount(), 2u);
    }
    EXPECT_EQ(queued->GetRefCount(), 1);
    EXPECT_EQ(Buffer().GetRefCount(), 1);
    EXPECT_EQ(GetRenderBufferManager()->GetInUseTextureCount(), 0u);
    // The texture is not destroyed with the context. It moves from in use to parked, so the counts
    // go from 1 in use to 0 in use and 1 parked.
    EXPECT_EQ(GetRenderBufferManager()->GetParkedTextureCount(), 1u);
    EXPECT_EQ(jobAllocator->GetNumberOfAllocations(), jobAllocationsBefore) << "outputs, their list arrays and indices freed";
    queued->Release();
}

// No builtin shader is set up here, so the shared material cannot be made and stays null. The
// message is not a log-once one: two contexts give two entries.
TEST_F(ScriptableRenderContextTest, EveryContextLogsWhileTheBlitShaderIsMissing)
{
    ScopedLogCapture capture;
    {
        ScriptableRenderContext first;
        ScriptableRenderContext second;
        EXPECT_EQ(ScriptableRenderContext::GetBlitMaterial(), nullptr);
    }
    EXPECT_EQ(capture.CountContaining(kMissingBlitShader), 2u);
    // The total must be 2 as well, so nothing besides the two messages was logged. It is an
    // assertion because Entry(0) needs an entry to exist.
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, kMissingBlitShader);
}

TEST_F(ScriptableRenderContextTest, TheBlitMaterialIsMadeOnceFromTheBuiltinShader)
{
    // The shader has to be available before the first context is constructed, since construction
    // is when the material is looked for and its absence logged.
    ScopedBuiltinShaders shaders({{84, "Internal-BlitCopyWithDepth"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    // Capturing starts once the shaders are ready, so the expected count of 0 speaks for the
    // contexts alone and not for the shader set-up.
    ScopedLogCapture capture;
    Material* made = nullptr;
    {
        ScriptableRenderContext first;
        made = ScriptableRenderContext::GetBlitMaterial();
        ASSERT_NE(made, nullptr);
        // The first context is still alive here. A second material would have a different address,
        // so comparing pointers is enough to show that it was made once.
        ScriptableRenderContext second;
        EXPECT_EQ(ScriptableRenderContext::GetBlitMaterial(), made);
    }
    EXPECT_EQ(capture.Count(), 0u);
    // Both contexts are gone by now and the material is still read through the saved pointer, so
    // it must not belong to either of them.
    ASSERT_NE(made->GetShader(), nullptr);
    EXPECT_STREQ(made->GetShader()->GetName(), "Hidden/BlitCopyWithDepth");
    EXPECT_EQ(made->GetHideFlags(), 61u);
    EXPECT_EQ(ScriptableRenderContext::GetBlitMaterial(), made) << "it outlives the contexts";
}

TEST_F(ScriptableRenderContextTest, TheEntryTakesTheAssetTheContextAndTheCamerasWrappers)
{
    KavexBehaviour* asset = InstallPipelineAsset();
    Camera* a = MakeCamera(0.0f, true, "A");
    Camera* b = MakeCamera(1.0f, true, "B");
    // Both cameras get one queued renderer, so that the counts of 0 at the end show the entry
    // emptied their lists and not that they were empty from the start.
    GetIntermediateRendererManager().ListForCamera(a->GetInstanceID())->AddRenderer(ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1));
    GetIntermediateRendererManager().ListForCamera(b->GetInstanceID())->AddRenderer(ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1));
    // The null in the middle checks that positions are kept: three cameras go in and three
    // wrappers come out, the second of them null, instead of the list closing up to two.
    Camera* cameras[] = {a, nullptr, b};
    int userData = 0;
    // A lambda without captures converts to a plain function pointer, which is what lets the test
    // compare the stored callback with ==.
    const ScriptableRenderContext::RenderCallback callback = [](ScriptableRenderContext&, void*) {};
    ScriptableRenderContext context;
    RenderWithScriptablePipeline(context, cameras, 3, callback, &userData);

    ASSERT_EQ(m_Invoker.renders.size(), 1u);
    const PipelineRenderCall& call = m_Invoker.renders[0];
    EXPECT_EQ(call.pipeline, asset->GetScriptingHandle().Resolve());
    EXPECT_EQ(call.context, &context);
    ASSERT_EQ(call.cameras.size(), 3u);
    EXPECT_EQ(call.cameras[0], Scripting::ScriptingWrapperFor(a));
    EXPECT_EQ(call.cameras[1], nullptr);
    EXPECT_EQ(call.cameras[2], Scripting::ScriptingWrapperFor(b));
    // Guards the comparison with the wrapper above, which would also hold if both sides were null.
    EXPECT_NE(call.cameras[0], nullptr);
    // The depth is 1 while the pipeline runs and is back at 0 once the entry has returned.
    EXPECT_EQ(call.depth, 1);
    EXPECT_EQ(GetScriptableRenderPipelineDepth(), 0);
    EXPECT_EQ(context.GetRenderCallback(), callback);
    EXPECT_EQ(context.GetRenderCallbackData(), &userData);
    EXPECT_EQ(GetIntermediateRendererManager().ListForCamera(a->GetInstanceID())->GetCount(), 0u);
    EXPECT_EQ(GetIntermediateRendererManager().ListForCamera(b->GetInstanceID())->GetCount(), 0u);
}

// When the pipeline returns, the second pointer in the camera array dangles. The entry must still
// finish its work for the kept camera, seen by its emptied list, without reading the dead one.
TEST_F(ScriptableRenderContextTest, ACameraThePipelineDestroysIsNotTouchedAfterwards)
{
    InstallPipelineAsset();
    Camera* kept = MakeCamera(0.0f, true, "Kept");
    Camera* destroyed = MakeCamera(1.0f, true, "Destroyed");
    GetIntermediateRendererManager().ListForCamera(kept->GetInstanceID())->AddRenderer(ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1));
    GameObject* doomed = &destroyed->GetGameObject();
    // The ID is read ahead of the render because the camera can no longer be dereferenced
    // afterwards. Looking the ID up then tells whether the object still exists.
    const int32_t destroyedID = destroyed->GetInstanceID();
    // Destroying the game object takes its camera component along, and it happens while the entry
    // is still waiting for the pipeline to return.
    m_Invoker.onRender = [&](size_t) { DestroyObjectUnchecked(doomed, 0); };
    Camera* cameras[] = {kept, destroyed};
    ScriptableRenderContext context;
    RenderWithScriptablePipeline(context, cameras, 2, nullptr, nullptr);
    ASSERT_EQ(m_Invoker.renders.size(), 1u);
    EXPECT_EQ(Object::IDToPointer(destroyedID), nullptr) << "the camera went during the render";
    EXPECT_EQ(GetIntermediateRendererManager().ListForCamera(kept->GetInstanceID())->GetCount(), 0u);
}

TEST_F(ScriptableRenderContextTest, WithoutScriptingNothingIsInvoked)
{
    // The asset is installed, so the empty manager slot is the one reason left for nothing to be
    // invoked.
    InstallPipelineAsset();
    Object* scripting = GetManagerPtrFromIndex(kManagerKavexManager);
    SetManagerAtIndex(kManagerKavexManager, nullptr);
    ScriptableRenderContext context;
    InvokeRenderPipeline(context, nullptr, 0, nullptr, nullptr);
    SetManagerAtIndex(kManagerKavexManager, scripting);
    EXPECT_TRUE(m_Invoker.renders.empty());
}

// Three levels, each render starting the next from inside the pipeline:
// every level renders, the message comes once, and each return leaves the
// level above it still marked as rendering.
TEST_F(ScriptableRenderContextTest, NestedRendersLogOnceStillRenderAndRestoreTheOuterLevel)
{
    InstallPipelineAsset();
    // Filled as nested renders return, so the innermost comes first: render 1 gets control back at
    // depth 2, then render 0 at depth 1, which gives {2, 1}.
    std::vector<int32_t> depthsAfterNested;
    size_t recursionMessagesBeforeSecondNested = 0;
    ScopedLogCapture capture;
    m_Invoker.onRender = [&](size_t index) {
        // The index counts invocations, not depth. Render 0 starts 1, render 1 starts 2, and
        // render 2 stops here; the second nested render is number 3 and stops here too. Without
        // this limit the recursion would not end.
        if (index >= 2)
            return;
        ScriptableRenderContext nested;
        InvokeRenderPipeline(nested, nullptr, 0, nullptr, nullptr);
        depthsAfterNested.push_back(GetScriptableRenderPipelineDepth());
        if (index == 0)
        {
            // The outer render is still guarded after its first nested render returned.
            recursionMessagesBeforeSecondNested = capture.CountContaining(kRecursionMessage);
            // The message is logged once until this record is cleared. Clearing it lets the second
            // nested render log again, so a count going from 1 to 2 shows that the return of the
            // first nested render did not lift the guard.
            ClearLoggedOnceMessages();
            ScriptableRenderContext again;
            InvokeRenderPipeline(again, nullptr, 0, nullptr, nullptr);
        }
    };
    ScriptableRenderContext outer;
    InvokeRenderPipeline(outer, nullptr, 0, nullptr, nullptr);

    ASSERT_EQ(m_Invoker.renders.size(), 4u) << "outer, nested, nested in nested, second nested";
    EXPECT_EQ(m_Invoker.renders[0].depth, 1);
    EXPECT_EQ(m_Invoker.renders[1].depth, 2);
    EXPECT_EQ(m_Invoker.renders[2].depth, 3);
    EXPECT_EQ(m_Invoker.renders[3].depth, 2);
    EXPECT_EQ(depthsAfterNested, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(recursionMessagesBeforeSecondNested, 1u) << "once for both nested levels";
    EXPECT_EQ(capture.CountContaining(kRecursionMessage), 2u) << "the second nested render is seen as nested too";
    EXPECT_EQ(GetScriptableRenderPipelineDepth(), 0);

    // Cleared again so that a later render wrongly taken for nested would log and raise the count
    // to 3. This render has index 4, so the hook starts nothing from it.
    ClearLoggedOnceMessages();
    ScriptableRenderContext later;
    InvokeRenderPipeline(later, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(capture.CountContaining(kRecursionMessage), 2u) << "a later render is not nested";
}

TEST_F(ScriptableRenderContextTest, DefaultMaterialsComeFromTheAssetsGetters)
{
    // One material serves as the expected result. The line material getter is given the wrapper of
    // its shader instead, an existing object of the wrong type, which must come back as null.
    Material* material = Material::CreateMaterial(CreateRuntimeShader("PipelineDefaults", 1), 0);
    m_Invoker.defaults["get_defaultMaterial"] = Scripting::ScriptingWrapperFor(material);
    m_Invoker.defaults["get_defaultLineMaterial"] = Scripting::ScriptingWrapperFor(material->GetShader());
    EXPECT_EQ(GetRenderPipelineDefaultMaterial(0), nullptr) << "no asset";
    EXPECT_TRUE(m_Invoker.getterCalls.empty());

    InstallPipelineAsset();
    // A case with a getter name but no material still has to ask the asset; a null getter means
    // the asset must not be asked. Kind 7 has a getter while 8 and -1 have none, which marks both
    // ends of the range.
    struct Case
    {
        int32_t kind;
        bool found;
        const char* getter;
    } cases[] = {
        {0, true, "get_defaultMaterial"},
        {1, false, "get_defaultParticleMaterial"}, // the getter returns null
        {2, false, "get_defaultLineMaterial"},     // a shader is no material
        {7, false, "get_default2DMaterial"},
        {8, false, nullptr},
        {-1, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Emptied for each case, so the comparison sees only the getter that this kind called.
        m_Invoker.getterCalls.clear();
        EXPECT_EQ(GetRenderPipelineDefaultMaterial(c.kind), c.found ? material : nullptr);
        if (c.getter)
            EXPECT_EQ(m_Invoker.getterCalls, std::vector<std::string>{c.getter});
        else
            EXPECT_TRUE(m_Invoker.getterCalls.empty()) << "the asset is not asked";
    }
}

TEST_F(ScriptableRenderContextTest, CamerasRenderThroughThePipelineWhenOneIsActive)
{
    Camera* a = MakeCamera(0.0f, true, "A");
    Camera* b = MakeCamera(1.0f, true, "B");
    Camera* disabled = MakeCamera(2.0f, true, "Disabled");
    // Kept disabled so that the list handed to the pipeline can show that RenderCameras leaves
    // such a camera out.
    disabled->SetEnabled(false);
    // Both ways of rendering run before an asset is installed, and neither may reach the invoker.
    a->StandaloneRender(0, nullptr, "");
    GetRenderManager().RenderCameras(0);
    EXPECT_TRUE(m_Invoker.renders.empty()) << "the built-in loops without a pipeline";

    InstallPipelineAsset();
    // The built-in renders above may have left events. Dropping them makes an empty list mean that
    // the pipeline's render raised none.
    Events().clear();
    GetRenderManager().RenderCameras(0);
    ASSERT_EQ(m_Invoker.renders.size(), 1u);
    // The two enabled cameras arrive in one call, a before b, and not in a call for each camera.
    EXPECT_EQ(m_Invoker.renders[0].cameras,
              (std::vector<ScriptingObjectPtr>{Scripting::ScriptingWrapperFor(a), Scripting::ScriptingWrapperFor(b)}));
    EXPECT_TRUE(Events().empty()) << "no built-in camera events";

    // A standalone render makes a call of its own that carries just this camera.
    a->StandaloneRender(0, nullptr, "");
    ASSERT_EQ(m_Invoker.renders.size(), 2u);
    EXPECT_EQ(m_Invoker.renders[1].cameras, std::vector<ScriptingObjectPtr>{Scripting::ScriptingWrapperFor(a)});
    EXPECT_TRUE(Events().empty());
}

TEST_F(ScriptableRenderContextTest, ACameraRenderedFromInsideThePipelineIsANestedRender)
{
    InstallPipelineAsset();
    Camera* outer = MakeCamera(0.0f, true, "Outer");
    Camera* inner = MakeCamera(1.0f, true, "Inner");
    // Disabled so that RenderCameras does not pick it up. StandaloneRender still draws it, so its
    // only way into the recorded calls is the nested render.
    inner->SetEnabled(false);
    m_Invoker.onRender = [&](size_t index) {
        // Limited to the first render, because the inner camera's own render calls the hook again
        // and would otherwise start itself without end.
        if (index == 0)
            inner->StandaloneRender(0, nullptr, "");
    };
    ScopedLogCapture capture;
    GetRenderManager().RenderCameras(0);
    ASSERT_EQ(m_Invoker.renders.size(), 2u);
    EXPECT_EQ(m_Invoker.renders[0].cameras, std::vector<ScriptingObjectPtr>{Scripting::ScriptingWrapperFor(outer)});
    EXPECT_EQ(m_Invoker.renders[1].cameras, std::vector<ScriptingObjectPtr>{Scripting::ScriptingWrapperFor(inner)});
    EXPECT_EQ(m_Invoker.renders[1].depth, 2);
    EXPECT_EQ(capture.CountContaining(kRecursionMessage), 1u);
}

TEST_F(ScriptableRenderContextTest, TheFramesCleanUpEmptiesEveryCamerasRequests)
{
    IntermediateRendererManager& manager = GetIntermediateRendererManager();
    // 101 and 102 serve as plain list keys, with no camera made for them. Two lists are used so
    // that clearing a single one would not pass.
    manager.ListForCamera(101)->AddRenderer(ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1));
    manager.ListForCamera(102)->AddRenderer(ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1));
    ClearAllIntermediateRenderers();
    EXPECT_EQ(manager.ListForCamera(101)->GetCount(), 0u);
    EXPECT_EQ(manager.ListForCamera(102)->GetCount(), 0u);
    // Clearing empties the lists, and dropping them by key keeps the made-up entries from staying
    // in the global manager for later tests.
    manager.DropCameraList(101);
    manager.DropCameraList(102);
}
} // namespace ScriptableRenderContextTests
