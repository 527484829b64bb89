#pragma once
// A recorded list of rendering commands, run at a camera's or a light's
// event points (RenderingEvents.h). The commands are one compact byte
// stream (RenderingCommandKinds.h, RenderingCommandRecords.h); the objects
// they name sit in side lists, engine objects by instance id and device
// buffers by id, so a buffer never keeps an object alive and a destroyed or
// released object makes its commands do nothing. Execution reads the stream
// against the device and the pass context of the rendering in progress and
// puts back the device state the commands changed. Reference counted: every
// holder (an event list, a copy) adds one; the last release destroys the
// buffer. Recording and executing happen on the main thread; references may
// be dropped on any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandKinds.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
class RenderTexture;
class ShaderPropertySheet;
class RenderingCommandBufferState;
struct GPUFence;
struct ShaderPassContext;

// A temporary render texture an execution asked for, by shader property name.
struct TempRTPair
{
    int32_t nameID;
    RenderTexture* texture;
};

// Bit 0 of a renderer entry's flags: the mesh is drawn instanced.
constexpr uint8_t kRendererEntryInstanced = 0x1;

// A renderer or a mesh that draw commands name by index: at each execution
// it becomes a render node of the camera's queue.
struct RenderingRendererEntry
{
    int32_t rendererID = 0;
    int32_t meshID = 0;
    int32_t materialIndex = -1;
    uint8_t flags = 0;
};

class RenderingCommandBuffer
{
public:
    // A new buffer under the label, holding one reference.
    static RenderingCommandBuffer* Create(MemLabelId label, const char* name = "");
    // A deep copy: the commands, entries, references, name and execution
    // flags; property blocks and fences are shared (one more reference each),
    // managed handles are not copied; queue 3, no stereo restriction.
    static RenderingCommandBuffer* CreateCopy(MemLabelId label, const RenderingCommandBuffer& source);

    RenderingCommandBuffer(MemLabelId label, const char* name);
    RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference destroys the buffer and frees it under its label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetLabel() const { return m_Label; }

    // Empties the stream and every list, dropping the blocks', fences' and
    // managed handles' references, and clears the execution flags.
    void Clear();
    void ReleaseFences();
    void ReleaseHandles();

    // Recording (RenderingCommandBufferRecording.cpp): the code at the stream
    // end rounded up to 4, then the record at the kind's alignment; the
    // record's bytes for the caller to fill, null when nothing could be
    // allocated. Variable records pass their whole size.
    uint8_t* AppendCommand(int32_t kind, size_t recordSize);
    // The raw code alone (tests write unknown codes with it).
    void AppendCode(int32_t code);
    // Bytes as given at the stream end (fuzzing writes arbitrary streams with it).
    void AppendRaw(const void* bytes, size_t size);
    // The index each object gets in its list.
    int32_t AddTexture(int32_t textureInstanceID);
    int32_t AddMaterial(int32_t materialInstanceID);
    int32_t AddRenderTexture(int32_t renderTextureInstanceID);
    // One reference taken on the block.
    int32_t AddPropertyBlock(ShaderPropertySheet& block);
    int32_t AddRendererEntry(const RenderingRendererEntry& entry);
    // One reference taken on the fence.
    int32_t AddFence(GPUFence& fence);
    // A strong handle on the object for as long as the buffer keeps it.
    int32_t AddManagedObject(ScriptingObjectPtr object);

    // Execution (RenderingCommandBufferExecute.cpp). Runs every command with
    // the state, whose renderer entries are nodes of the queue (null only
    // for a buffer without entries); unless keepState, the device state the
    // commands changed is put back.
    void Execute(ShaderPassContext& context, RenderNodeQueue* queue, RenderingCommandBufferState& state, bool keepState,
                 uint32_t queueType) const;

    const uint8_t* GetStreamData() const { return m_Stream.data(); }
    size_t GetStreamSize() const { return m_Stream.size(); }
    const dynamic_array<ShaderPropertySheet*>& GetPropertyBlocks() const { return m_PropertyBlocks; }
    const dynamic_array<RenderingRendererEntry>& GetRendererEntries() const { return m_RendererEntries; }
    const dynamic_array<int32_t>& GetTextures() const { return m_Textures; }
    const dynamic_array<int32_t>& GetMaterials() const { return m_Materials; }
    const dynamic_array<int32_t>& GetRenderTextures() const { return m_RenderTextures; }
    const dynamic_array<GPUFence*>& GetFences() const { return m_Fences; }
    const dynamic_array<ScriptingGCHandle>& GetManagedObjects() const { return m_ManagedObjects; }

    const char* GetName() const { return m_Name.c_str(); }
    void SetName(const char* name) { m_Name = name ? name : ""; }
    uint32_t GetQueueType() const { return m_QueueType; }
    void SetQueueType(uint32_t queueType) { m_QueueType = queueType; }
    uint32_t GetExecutionFlags() const { return m_ExecutionFlags; }
    void SetExecutionFlags(uint32_t flags) { m_ExecutionFlags = flags; }
    bool GetStereoRestriction() const { return m_StereoRestriction; }
    void SetStereoRestriction(bool restricted) { m_StereoRestriction = restricted; }

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    // Aligned as the widest record, so records sit at aligned addresses.
    dynamic_array<uint8_t, 16> m_Stream;
    dynamic_array<ShaderPropertySheet*> m_PropertyBlocks;
    dynamic_array<RenderingRendererEntry> m_RendererEntries;
    dynamic_array<int32_t> m_Textures;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_RenderTextures;
    core::string m_Name;
    dynamic_array<GPUFence*> m_Fences;
    dynamic_array<ScriptingGCHandle> m_ManagedObjects;
    uint32_t m_QueueType = kRenderingCommandGraphicsQueue;
    uint32_t m_ExecutionFlags = 0;
    bool m_StereoRestriction = false;
};

// Runs the buffer once: an execution state for it (RenderingCommandBufferState.h),
// the commands, then the state's end, which gives back every temporary
// render texture still held. Without a queue, renderer entries become nodes
// of a queue of the execution's own. The temporaries list, when given,
// holds the temporaries instead of the state; targetOverride, when given,
// stands for the camera's target.
void ExecuteCommandBufferWithState(const RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue* queue, bool keepState,
                                   dynamic_array<TempRTPair>* temporaries, uint32_t queueType, RenderTexture* const* targetOverride);
