#pragma once
// The last stage between a render loop and the device: a loop applies a
// shader pass here, then adds draws (node, sub-mesh); consecutive compatible
// draws are handed to the node's own callbacks as one batch, a single draw
// or one instanced draw. Setters of per-draw built-in values flush what is
// pending before they change a value the pending draws would read.
#include <cstdint>
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderNodeBatch.h"
#include "Runtime/Utilities/dynamic_array.h"

class CameraGrabState;
class GfxDevice;
class Pass;
class RenderNodeQueue;
class Shader;
class SubProgram;
struct GfxBuiltinParams;
struct RenderNode;
struct RenderStateOverride;
struct ShaderPassContext;
struct SharedMaterialData;

// Built-in groups an instanced layout may collect per instance (bits of
// InstancingBatcher::GetBuiltinMask).
constexpr uint32_t kBatchPerInstanceLODFade = 1u << 1;
constexpr uint32_t kBatchPerInstanceSH = 0x7Fu << 4;
constexpr uint32_t kBatchPerInstanceOcclusion = 1u << 11;
constexpr uint32_t kBatchPerInstanceLightmapST = 3u << 12;

// Why pending draws were flushed early (statistics).
enum BatchFlushReason : uint32_t
{
    kBatchFlushNone = 0,
    kBatchFlushBuiltinChanged = 1,
    kBatchFlushNodeKey = 2,
    kBatchFlushSingleDraw = 3,
    kBatchFlushEnd = 4,
    kBatchFlushPassChange = 5,
    kBatchFlushReflectionProbes = 17,
};

// The caller-owned counters a batch renderer adds to.
struct BatchRendererStats
{
    uint32_t flushes = 0;
    uint32_t lastFlushReason = kBatchFlushNone;
    uint32_t singleDraws = 0;
    uint32_t batchDraws = 0;
};

class BatchRenderer
{
public:
    // Pass flags.
    static constexpr uint8_t kPassAllowsDynamicBatching = 1u << 0;
    static constexpr uint8_t kPassMultiPass = 1u << 1;
    static constexpr int kPassDisableBatchingShift = 2;
    // Instancing flags.
    static constexpr uint8_t kInstancingChosen = 1u << 0;
    static constexpr uint8_t kInstancingProceduralAvailable = 1u << 1;
    static constexpr uint8_t kInstancingMainLightOcclusion = 1u << 3;
    static constexpr int kInstancingNodeCapsShift = 4;
    static constexpr uint8_t kInstancingLayoutMatches = 1u << 6;

    // device: where the draws go (null: the current device).
    BatchRenderer(BatchRendererStats* stats, RenderNodeQueue& queue, bool dynamicBatching, bool instancingAllowed, bool singleDraws,
                  GfxDevice* device = nullptr);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Applies a pass through the material for the draws added next.
    void ApplyShaderPass(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, Pass& pass, int32_t passIndex,
                         uint32_t nodeCallbackFlags, bool multiPass, bool mainLightOcclusion, CameraGrabState* grab,
                         const RenderStateOverride* stateOverride = nullptr);
    // The state after a pass application whose result (0xFFFFFFFF failed) and
    // programs the caller has: what ApplyShaderPass does once the material
    // has applied the pass. Loops that apply passes themselves call it, after
    // FlushPending: the pending draws need the pass they were added under.
    // Whether the material and pass instance (or instance procedurally) for
    // nodes with these callback flags; ApplyShaderPass decides it itself.
    void SetInstancingChoice(bool chosen, bool proceduralAvailable, uint32_t nodeCallbackFlags);
    void SetAppliedPass(uint32_t result, SubProgram* const programs[kInstancingStageCount], int32_t disableBatching, bool multiPass,
                        bool instancingLayout, bool mainLightOcclusion);

    void Add(uint32_t nodeIndex, int32_t subMesh);
    // Applies a pass and draws one node at once (additional lights, single draws).
    void ApplyShaderPassAndDraw(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, Pass& pass,
                                int32_t passIndex, uint32_t nodeIndex, int32_t subMesh, CameraGrabState* grab, bool mainLightOcclusion);
    // Draws the records through the node callbacks.
    void Flush(const InstanceRecord* records, uint32_t count, uint32_t passResult);
    // Draws what is pending.
    void End();

    // 0 when a draw of this geometry, per-instance sheet (may be null),
    // callback flags and custom value can join the pending batch without
    // re-applying the pass, else the reason it cannot.
    int32_t CanJoinBatch(const void* geometry, const ShaderPropertySheet* instanceSheet, uint32_t callbackFlags, uint32_t customValue);

    // For the per-draw setters.
    bool HasPending() const { return !m_Pending.empty(); }
    // Draws what is pending for a value about to change.
    void FlushPending(uint32_t reason);
    GfxBuiltinParams& GetBuiltins() { return *m_Builtins; }
    GfxDevice& GetDevice() { return *m_Device; }
    DynamicPropertySheet& GetInstanceProperties() { return m_InstanceProperties; }
    // The built-in groups the current instanced layout collects per instance (0 when not instancing).
    uint32_t GetPerInstanceBuiltins() const;
    bool IsInstancing() const { return m_InstancingActive; }
    bool IsInstancingAllowed() const { return m_Instancing != 0; }

    int32_t GetAppliedPass() const { return m_AppliedPass; }
    uint8_t GetPassFlags() const { return m_PassFlags; }
    uint8_t GetInstancingFlags() const { return m_InstancingFlags; }
    uint32_t GetPendingRecordCount() const { return uint32_t(m_Pending.size()); }
    const InstanceRecord* GetPendingRecords() const { return m_Pending.data(); }
    const InstancingBatcher& GetInstancer() const { return m_Instancer; }

private:
    struct BatchKey
    {
        const void* drawCallback = nullptr;
        const void* batchDrawCallback = nullptr;
        uint32_t callbackFlags = 0;
        uint32_t customValue = 0;
        bool operator==(const BatchKey&) const = default;
    };

    void ChooseInstancingKeyword(ShaderPassContext& context, const SharedMaterialData& material, const Pass& pass, uint32_t callbackFlags,
                                 bool chooseFromAloneFlag);
    void SendInstanceProperties();
    void ResetInstancer();
    void AppendPerInstanceValues();
    bool NodeLayoutMatches(const RenderNode& node, int32_t subMesh);
    uint32_t RecordsPerDraw() const;
    void DrawSingle(const RenderNode& node, uint32_t nodeIndex, int32_t subMesh, uint32_t passResult);

    GfxBuiltinParams* m_Builtins;
    GfxDevice* m_Device;
    DynamicPropertySheet m_InstanceProperties;
    bool m_SendInstanceProperties = false;
    dynamic_array<InstanceRecord> m_Pending;
    uint8_t m_DynamicBatching;
    uint8_t m_Instancing;
    uint8_t m_SingleDraws;
    void* m_UserData = nullptr;
    BatchRendererStats* m_Stats;
    RenderNodeQueue* m_Queue;
    BatchKey m_Key;
    int32_t m_AppliedPass = -1;
    uint8_t m_PassFlags = 0;
    const void* m_BatchGeometry = nullptr;
    SubProgram* m_Programs[kInstancingStageCount] = {};
    InstancingBatcher m_Instancer;
    bool m_InstancingActive = false;
    int32_t m_InstancePropertyCount = 0;
    uint8_t m_InstancingFlags = 0;
};

// The geometry a node draws a sub-mesh from (what batches compare).
const void* GetBatchGeometry(const RenderNode& node, int32_t subMesh);

// The node's callback flags as far as it can honour them: instanced data
// reaches the shader only through a batch-draw callback, so a node without
// one never asks for the instanced variant (it would draw alone with no
// instance data). What callers pass to ApplyShaderPass and CanJoinBatch.
uint32_t GetBatchCallbackFlags(const RenderNode& node);
