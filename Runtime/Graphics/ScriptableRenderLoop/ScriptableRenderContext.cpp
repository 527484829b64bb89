/*
 * Carries one scripted pipeline render from the camera code into managed code and cleans up after
 * it. RenderWithScriptablePipeline notes the camera ids, InvokeRenderPipeline calls the managed
 * entry with the asset, the context and the cameras, and the intermediate renderers of those ids
 * are cleared at the end. The context collects command buffers, temporaries and culling outputs
 * meanwhile, and its destructor gives them back. The blit material and the count of running
 * renders are shared by all contexts.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.cpp";
constexpr const char* kBlitShaderName = "Hidden/BlitCopyWithDepth";
constexpr uint32_t kRenderContextBlitHideFlags = 61;
constexpr const char* kRecursionMessage =
    "Recursive rendering is not supported in SRP (are you calling Camera.Render from within a render pipeline?).";

// Kept by instance id: a destroyed material is made again by the next context.
PPtr<Material> gBlitMaterial;

// Pipeline render calls running now. A count, not a flag: a nested call
// returning must leave the outer one still marked as running.
int32_t gPipelineRenderDepth = 0;

// Ties the depth count to a C++ scope, so that every way out of InvokeRenderPipeline after this
// point, early returns included, lowers it again.
class PipelineRenderScope
{
public:
    PipelineRenderScope() { ++gPipelineRenderDepth; }
    ~PipelineRenderScope() { --gPipelineRenderDepth; }
    PipelineRenderScope(const PipelineRenderScope&) = delete;
    PipelineRenderScope& operator=(const PipelineRenderScope&) = delete;
};

void EnsureBlitMaterial()
{
    // Resolving fails both before the first creation and after the material was destroyed, so one
    // test covers both.
    if (gBlitMaterial.Resolve())
        return;
    Shader* shader = FindBuiltinShaderByName(kBlitShaderName);
    if (!shader)
    {
        SubmitLogEntry(MakeLogEntry("Unable to use Blit. Shader is not yet initialized!", kLogModeError, kSourceFile, __LINE__));
        return;
    }
    // The material outlives the context that made it, and no context destructor destroys it.
    gBlitMaterial = PPtr<Material>(Material::CreateMaterial(shader, kRenderContextBlitHideFlags));
}

// The cameras' managed wrappers, made when needed; null cameras stay null.
ScriptingArrayPtr NewManagedCameraArray(ScriptingClassPtr cameraClass, Camera* const* cameras, uint32_t count)
{
    ScriptingArrayPtr array = Scripting::NewScriptingArray(cameraClass, sizeof(ScriptingObjectPtr), count);
    if (!array)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Skipping a null camera leaves its element null and keeps the other indices equal to
        // those of the native array.
        if (cameras[i])
            Scripting::SetScriptingArrayObjectElement(array, i, Scripting::ScriptingWrapperFor(cameras[i]));
    }
    return array;
}
} // namespace

ScriptableRenderContext::ScriptableRenderContext()
    : m_Commands(kMemDynamicArray), m_Temporaries(kMemTempAlloc), m_QueuedBuffers(kMemTempAlloc), m_CullingOutputs(kMemTempAlloc),
      m_QueueType(kRenderingCommandGraphicsQueue)
{
    // Room for the first 128 commands, so that ordinary queuing need not grow the list step by
    // step.
    m_Commands.reserve(kInitialCommandCapacity);
    EnsureBlitMaterial();
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    for (CullingOutput* output : m_CullingOutputs)
    {
        // The output lets go of its contents first; it was built by placement new, so the
        // destructor call and the free under the label used in CreateCullingOutput follow by hand.
        output->Release();
        output->~CullingOutput();
        FreeMemory(output, kMemTempJobAlloc);
    }
    // Pairs with the Retain in QueueCommandBuffer; a buffer queued twice is in the list twice and
    // is released twice.
    for (RenderingCommandBuffer* buffer : m_QueuedBuffers)
        buffer->Release();
    // The manager can be gone already, in which case there is nothing to return the textures to.
    if (RenderBufferManager* manager = GetRenderBufferManager())
    {
        for (const TempRTPair& pair : m_Temporaries)
            manager->ReleaseTempBuffer(pair.texture);
    }
}

Material* ScriptableRenderContext::GetBlitMaterial()
{
    return gBlitMaterial.Resolve();
}

void ScriptableRenderContext::QueueCommandBuffer(RenderingCommandBuffer& buffer)
{
    // The context's own reference keeps the buffer alive even if the caller releases it before the
    // context is destroyed.
    buffer.Retain();
    m_QueuedBuffers.push_back(&buffer);
}

CullingOutput* ScriptableRenderContext::CreateCullingOutput()
{
    void* memory = AllocateMemory(sizeof(CullingOutput), alignof(CullingOutput), kMemTempJobAlloc, 0, kSourceFile, __LINE__);
    if (!memory)
        return nullptr;
    CullingOutput* output = new (memory) CullingOutput();
    // Listing the output here is what makes the context its owner; callers must neither free it
    // nor use it after the context is gone.
    m_CullingOutputs.push_back(output);
    return output;
}

// The context must outlive the call, since managed code receives its bare address. Without a
// scripting manager or a managed entry nothing is rendered.
void InvokeRenderPipeline(ScriptableRenderContext& context, Camera* const* cameras, uint32_t cameraCount,
                          ScriptableRenderContext::RenderCallback callback, void* userData)
{
    // Tested before this call's own scope raises the count. The outer call sees 0 and raises it to
    // 1; a nested one sees 1, logs, and goes on at depth 2.
    if (gPipelineRenderDepth > 0)
        LogStringOnce(kRecursionMessage, kLogModeError, 0);
    if (!GetScriptingManager())
        return;
    PipelineRenderScope scope;
    const ScriptingObjectPtr pipeline = GetRenderPipelineInstance();
    // Set before managed code runs, so that the callback can already be found on the context
    // during the render; it stays set afterwards.
    context.SetRenderCallback(callback, userData);
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    const ScriptingMethodPtr entry = core ? core->RenderPipelineManager_DoRenderLoop_Internal : nullptr;
    if (!entry)
        return;
    // The entry's parameters: the asset, the native context, the cameras.
    ScriptingInvocation invocation(entry);
    // Arguments are passed by position, so their order and kinds must match the managed entry's
    // signature.
    invocation.Arguments().AddObject(pipeline);
    invocation.Arguments().AddPointer(&context);
    invocation.Arguments().AddArray(NewManagedCameraArray(core->Camera, cameras, cameraCount));
    invocation.InvokeChecked();
}

// The clean-up also runs when InvokeRenderPipeline returned early, so requests made for these
// cameras do not pile up.
void RenderWithScriptablePipeline(ScriptableRenderContext& context, Camera* const* cameras, uint32_t cameraCount,
                                  ScriptableRenderContext::RenderCallback callback, void* userData)
{
    // By id: the pipeline's scripts may destroy a camera while it renders.
    dynamic_array<int32_t> cameraIDs(kMemTempAlloc);
    cameraIDs.reserve(cameraCount);
    for (uint32_t i = 0; i < cameraCount; ++i)
    {
        // Ids are read while the cameras are known to be alive; after the render the array's
        // pointers may dangle and are not touched again.
        if (cameras[i])
            cameraIDs.push_back(cameras[i]->GetInstanceID());
    }
    InvokeRenderPipeline(context, cameras, cameraCount, callback, userData);
    IntermediateRendererManager& intermediates = GetIntermediateRendererManager();
    for (int32_t id : cameraIDs)
        intermediates.ClearRenderers(id, 0);
}

int32_t GetScriptableRenderPipelineDepth()
{
    return gPipelineRenderDepth;
}
