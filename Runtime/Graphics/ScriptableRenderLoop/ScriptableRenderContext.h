#pragma once
// What a scripted render pipeline renders into: one context per render call
// of the camera code, handed with the cameras to the pipeline's managed
// render entry and destroyed afterwards. It owns what the call leaves behind
// (queued command buffers, temporary render textures of executed buffers,
// culling outputs) and gives all of it back when destroyed. Main thread only.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"

class Camera;
class Material;
struct CullingOutput;

// One step a pipeline queues on the context (16 bytes): its kind, an index
// into the context's lists and the step's own data.
struct ScriptableRenderCommand
{
    uint32_t kind = 0;
    uint32_t index = 0;
    const void* data = nullptr;
};
static_assert(sizeof(ScriptableRenderCommand) == 16, "sixteen-byte command entries");

class ScriptableRenderContext
{
public:
    // Called back by the pipeline's rendering with the caller's data.
    using RenderCallback = void (*)(ScriptableRenderContext& context, void* userData);
    static constexpr uint32_t kInitialCommandCapacity = 128;

    // Makes the blit material shared by every context on first use; while
    // "Hidden/BlitCopyWithDepth" cannot be found every construction logs
    // "Unable to use Blit. Shader is not yet initialized!".
    ScriptableRenderContext();
    // Frees the culling outputs, releases the queued buffers and returns the
    // temporaries to the render-buffer manager.
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    // The shared material, null while its shader is missing.
    static Material* GetBlitMaterial();

    dynamic_array<ScriptableRenderCommand>& GetCommands() { return m_Commands; }
    // The temporaries buffers executed through the context ask for.
    dynamic_array<TempRTPair>& GetTemporaries() { return m_Temporaries; }
    // One reference taken, dropped by the destructor.
    void QueueCommandBuffer(RenderingCommandBuffer& buffer);
    const dynamic_array<RenderingCommandBuffer*>& GetQueuedCommandBuffers() const { return m_QueuedBuffers; }
    // A new empty output owned by the context; null when memory ran out.
    CullingOutput* CreateCullingOutput();
    uint32_t GetCullingOutputCount() const { return static_cast<uint32_t>(m_CullingOutputs.size()); }

    void SetRenderCallback(RenderCallback callback, void* userData)
    {
        m_RenderCallback = callback;
        m_RenderCallbackData = userData;
    }
    RenderCallback GetRenderCallback() const { return m_RenderCallback; }
    void* GetRenderCallbackData() const { return m_RenderCallbackData; }
    uint32_t GetQueueType() const { return m_QueueType; }

private:
    dynamic_array<ScriptableRenderCommand> m_Commands;
    dynamic_array<TempRTPair> m_Temporaries;
    RenderCallback m_RenderCallback = nullptr;
    void* m_RenderCallbackData = nullptr;
    dynamic_array<RenderingCommandBuffer*> m_QueuedBuffers;
    dynamic_array<CullingOutput*> m_CullingOutputs;
    uint32_t m_QueueType;
};

// Runs the pipeline's managed render entry with the context and the cameras
// (null entries stay null elements). A call while another is running logs
// once "Recursive rendering is not supported in SRP (are you calling
// Camera.Render from within a render pipeline?)." and still renders. Nothing
// without scripting.
void InvokeRenderPipeline(ScriptableRenderContext& context, Camera* const* cameras, uint32_t cameraCount,
                          ScriptableRenderContext::RenderCallback callback, void* userData);
// InvokeRenderPipeline, then each camera's intermediate renderers are cleared.
void RenderWithScriptablePipeline(ScriptableRenderContext& context, Camera* const* cameras, uint32_t cameraCount,
                                  ScriptableRenderContext::RenderCallback callback, void* userData);
// How many pipeline render calls are running (nested ones included).
int32_t GetScriptableRenderPipelineDepth();
