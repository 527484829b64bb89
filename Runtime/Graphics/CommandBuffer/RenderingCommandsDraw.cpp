// The material draws (codes 0-7) and the occlusion mesh (8). Each draws with
// the material's shader, every pass of its active sub-shader or the one the
// record names, with the material's keywords added to the pass context for
// the command only.
#include <climits>
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDrawArgs.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Returned by ApplyPass in place of a channel mask when the pass could not be applied. It must be
// tested before the value is used as channels.
constexpr uint32_t kPassNotApplied = 0xFFFFFFFFu;
// Built-in keywords of instanced drawing, by registration order.
constexpr int32_t kKeywordInstancing = 25;
constexpr int32_t kKeywordProceduralInstancing = 26;
constexpr float kTransformTypeTolerance = 1e-5f;
// Makes kPrimitivePoints the highest topology that CheckTopology accepts.
constexpr int32_t kTopologyCount = kPrimitivePoints + 1;
// A draw whose record names no renderer entry.
constexpr int32_t kNoEntryToCheck = INT32_MIN;

// The draw's material and the range of passes it applies.
struct MaterialPasses
{
    // The pointers are borrowed for the length of one command. ChoosePasses fills them in, and may
    // leave some set even when it returns false, so its result decides whether they can be used.
    Shader* shader = nullptr;
    const SharedMaterialData* data = nullptr;
    const SubShader* subShader = nullptr;
    // A half-open range: pass 2 alone is first 2 and end 3. The defaults describe an empty range.
    int32_t first = 0;
    int32_t end = 0;
};

// Gives null for a shader without a parsed form, for one without sub-shaders, and for an active
// index outside the list, so that ChoosePasses has a single case to test.
const SubShader* ActiveSubShader(const Shader& shader)
{
    const RuntimeShader* form = shader.GetParsedForm();
    if (!form || form->GetSubShaderCount() == 0)
        return nullptr;
    const int32_t index = shader.GetActiveSubShaderIndex();
    return index >= 0 && index < form->GetSubShaderCount() ? &form->GetSubShader(index) : nullptr;
}

// The indices of the record checked (false, and the record invalid, for one
// outside its list).
bool CheckDrawIndices(RenderingCommandExecution& e, int32_t material, int32_t propertyBlock, int32_t entry)
{
    // This has to run before PropertyBlock and MeshEntryNode, which index the same lists without a
    // bounds test of their own. The checks stop at the first failure, so one bad index is reported
    // per record.
    const RenderingCommandBuffer& buffer = e.buffer;
    return e.CheckOptionalIndex(material, buffer.GetMaterials().size(), "material index") &&
           e.CheckOptionalIndex(propertyBlock, buffer.GetPropertyBlocks().size(), "property block index") &&
           (entry == kNoEntryToCheck || e.CheckIndex(entry, buffer.GetRendererEntries().size(), "renderer entry index"));
}

// False when nothing is drawn: no material, or a pass outside the
// sub-shader (logged once per text).
bool ChoosePasses(const RenderingCommandExecution& e, int32_t material, int32_t pass, MaterialPasses& out)
{
    out.data = e.state.GetMaterialData(material);
    out.shader = e.state.GetShader(material);
    // The shader is dereferenced only once both look-ups have succeeded. A missing material or
    // shader ends in a silent false, with no log entry.
    out.subShader = out.data && out.shader ? ActiveSubShader(*out.shader) : nullptr;
    if (!out.subShader)
        return false;
    const int32_t count = out.subShader->GetPassCount();
    // In a sub-shader of 3 passes, -1 gives the range 0 to 3, pass 2 gives 2 to 3, and 3 or -2 is
    // logged and draws nothing. A bad pass does not mark the record invalid, in contrast to a bad
    // list index.
    if (pass == -1)
    {
        out.first = 0;
        out.end = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        const core::string message = Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, GetRenderingCommandName(e.kind));
        LogStringOnce(message.c_str(), kLogModeError, 0);
        return false;
    }
    out.first = pass;
    out.end = pass + 1;
    return true;
}

// Null stands for "no block" (-1). Any other index must already have passed CheckDrawIndices.
const ShaderPropertySheet* PropertyBlock(const RenderingCommandExecution& e, int32_t index)
{
    return index == -1 ? nullptr : e.buffer.GetPropertyBlocks()[uint64_t(index)];
}

// Applies each pass with the material's keywords (and the extra keyword,
// when not -1) and calls draw(channels, programs) for each pass that
// applied; the pass context's keywords are as before afterwards.
template <class Draw>
void ForEachAppliedPass(RenderingCommandExecution& e, const MaterialPasses& passes, const ShaderPropertySheet* block, int32_t keyword, Draw draw)
{
    ShaderPassContext& context = e.context;
    // A full copy is needed because the material may enable keywords that were already on;
    // switching its keywords off afterwards would lose those. An early return inside a draw
    // callback leaves just that callback, so the restore at the end is still reached.
    const ShaderKeywordSet saved = context.keywords;
    context.keywords.Or(passes.data->keywords);
    context.keywords.Enable(keyword);
    for (int32_t index = passes.first; index < passes.end; ++index)
    {
        Pass* pass = passes.subShader->GetPass(index);
        if (!pass)
            continue;
        // Cleared for each pass, so a stage for which ApplyPass stores no program reads as null
        // and not as the program of the pass before.
        SubProgram* programs[kInstancingStageCount] = {};
        const uint32_t channels = SharedMaterialData::ApplyPass(*passes.data, context, passes.shader, *pass, index, nullptr, programs, nullptr);
        // Drawing after a failed apply would use whatever state the previous pass left on the
        // device, so the pass is skipped and the loop goes on.
        if (channels == kPassNotApplied)
            continue;
        // The block is set again for each applied pass, between applying it and drawing.
        // DrawMeshInstanced passes null here because its block goes to the batcher instead.
        if (block)
            e.device.SetInstanceProperties(*block);
        draw(channels, programs);
    }
    context.keywords = saved;
}

// Transform-type flags of a matrix: uniform 1, non-uniform 2, mirrored 4.
uint32_t MatrixTransformType(const Matrix4x4f& m)
{
    uint32_t type = uint32_t(ClassifyMatrixScale(m, kTransformTypeTolerance));
    // Determinant of the upper 3x3 part, so translation plays no role. A scale of (-1, 1, 1) gives
    // -1 and sets the mirrored flag; (-1, -1, 1) gives 1 and does not, since two flips amount to a
    // rotation.
    const float determinant = m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
                              m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
                              m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
    if (determinant < 0.0f)
        type |= kTransformOddNegativeScale;
    return type;
}

// The node of a mesh entry (its draw record), or null.
const RenderNode* MeshEntryNode(const RenderingCommandExecution& e, int32_t entry, const MeshRenderNodeData*& data)
{
    // Cleared first so that the early return below never leaves an old pointer with the caller.
    data = nullptr;
    const int32_t nodeIndex = e.state.GetNodeIndex(entry);
    // An entry with a nonzero rendererID belongs to a renderer, not to a recorded mesh. It is
    // turned away because the cast of customData below holds for mesh entries alone.
    if (nodeIndex == -1 || !e.queue || e.buffer.GetRendererEntries()[uint64_t(entry)].rendererID != 0)
        return nullptr;
    const RenderNode& node = e.queue->GetNodes()[uint64_t(nodeIndex)];
    data = static_cast<const MeshRenderNodeData*>(node.customData);
    // data may be set although null is returned, namely when it has no mesh. Callers must
    // therefore go by the returned node.
    return data && data->mesh ? &node : nullptr;
}

// The checks and look-ups of the mesh-entry draws; false when nothing is drawn.
bool PrepareMeshEntryDraw(RenderingCommandExecution& e, int32_t material, int32_t pass, int32_t propertyBlock, int32_t entry,
                          const MeshRenderNodeData*& data, MaterialPasses& passes)
{
    // The order matters: the indices are checked before the entry is looked up, and the passes
    // come last, so a bad pass is logged only for an entry that could be drawn.
    return CheckDrawIndices(e, material, propertyBlock, entry) && MeshEntryNode(e, entry, data) && ChoosePasses(e, material, pass, passes);
}

// Draws a queued renderer with the record's material through the node's own draw callback. The
// node supplies the matrix and geometry, the record supplies material, pass and sub-mesh.
void DrawRenderer(RenderingCommandExecution& e)
{
    const DrawRendererRecord r = e.Read<DrawRendererRecord>();
    // This record has no property block, so -1 is passed for it.
    if (!CheckDrawIndices(e, r.material, -1, r.entry))
        return;
    const int32_t nodeIndex = e.state.GetNodeIndex(r.entry);
    MaterialPasses passes;
    if (nodeIndex == -1 || !e.queue || !ChoosePasses(e, r.material, r.pass, passes))
        return;
    const RenderNode* nodes = e.queue->GetNodeData();
    const RenderNode& node = nodes[nodeIndex];
    // Set once ahead of the loop, as the matrix is the same for all the passes.
    SetDeviceWorldMatrixAndType(e.device, node.worldMatrix, node.transformType);
    const int32_t subMeshCount = node.rendererData.staticBatchSubMeshCount;
    int32_t subMesh = r.subMesh;
    // For a static batch the sub-mesh is clamped to the renderer's own range before it is made
    // relative to the batch. With 3 sub-meshes starting at 10, request 1 draws 11 and request 5 is
    // clamped to 2 and draws 12. A count of 0 means no clamping.
    if (subMeshCount != 0 && subMesh >= subMeshCount)
        subMesh = subMeshCount - 1;
    subMesh += node.rendererData.staticBatchFirstSubMesh;
    // The callback receives the whole node array and an index, not a single node. A node without a
    // callback still has its passes applied but draws nothing.
    ForEachAppliedPass(e, passes, nullptr, -1, [&](uint32_t channels, SubProgram* const*) {
        if (node.drawCallback)
            node.drawCallback(nodes, uint32_t(nodeIndex), channels, subMesh);
    });
}

void DrawMesh(RenderingCommandExecution& e)
{
    const DrawMeshRecord r = e.Read<DrawMeshRecord>();
    const MeshRenderNodeData* data = nullptr;
    MaterialPasses passes;
    if (!PrepareMeshEntryDraw(e, r.material, r.pass, r.propertyBlock, r.entry, data, passes))
        return;
    // The matrix comes from the record and not from the node, so its transform type has to be
    // worked out here. The node serves only to reach the mesh data.
    SetDeviceWorldMatrixAndType(e.device, r.matrix, MatrixTransformType(r.matrix));
    ForEachAppliedPass(e, passes, PropertyBlock(e, r.propertyBlock), -1, [&](uint32_t channels, SubProgram* const*) {
        MeshDrawInfo info;
        // Prepared inside the loop because the channels differ from pass to pass. A failure skips
        // the draw for that pass alone.
        if (Mesh::PrepareSubMeshDraw(*data, e.device, channels, r.subMesh, info))
            DrawPreparedSubMesh(e.device, info);
    });
}

// The device buffer of a compute buffer id; null for 0 and for a buffer
// released since recording (released is true then).
GfxBuffer* ResolveBuffer(uint64_t id, bool& released)
{
    released = false;
    if (id == 0)
        return nullptr;
    const ComputeBuffer* buffer = id <= UINT32_MAX ? ComputeBuffer::FindByID(ComputeBufferID(id)) : nullptr;
    GfxBuffer* gpu = buffer ? buffer->GetBuffer() : nullptr;
    // A compute buffer that still exists but has no device buffer counts as released too. The flag
    // lets the caller tell this null from the null of id 0, which simply means that no buffer was
    // recorded.
    released = gpu == nullptr;
    return gpu;
}

// Must succeed before the value is cast to GfxPrimitiveType. Unlike a bad pass, a bad topology
// makes the record invalid.
bool CheckTopology(RenderingCommandExecution& e, int32_t topology)
{
    if (topology >= 0 && topology < kTopologyCount)
        return true;
    e.Invalid("topology out of range");
    return false;
}

// The four procedural kinds read into one shape.
struct ProceduralDraw
{
    // Has no default here; ReadProcedural sets it for each kind.
    Matrix4x4f matrix;
    int32_t material = -1;
    int32_t pass = -1;
    int32_t topology = 0;
    int32_t propertyBlock = -1;
    uint64_t indexBuffer = 0;
    // Vertices for the plain kind and indices for the indexed kind. It stays 0 for a record that
    // has neither field.
    int32_t count = 0;
    int32_t instanceCount = 0;
    int32_t argsBuffer = 0;
    int32_t argsOffset = 0;
};

// Copies the shared fields, then those that the record type has, tested at compile time. A field
// that is missing keeps its default, so renaming one in a record would still compile and silently
// leave the default in place.
template <class Record>
ProceduralDraw ReadProcedural(const RenderingCommandExecution& e)
{
    const Record r = e.Read<Record>();
    ProceduralDraw draw;
    draw.matrix = r.matrix;
    draw.material = r.material;
    draw.pass = r.pass;
    draw.topology = r.topology;
    draw.propertyBlock = r.propertyBlock;
    if constexpr (requires { r.indexBuffer; })
        draw.indexBuffer = r.indexBuffer;
    if constexpr (requires { r.vertexCount; })
        draw.count = r.vertexCount;
    if constexpr (requires { r.indexCount; })
        draw.count = r.indexCount;
    if constexpr (requires { r.instanceCount; })
        draw.instanceCount = r.instanceCount;
    // Only argsBuffer is tested, so a record that has it must have argsOffset as well.
    if constexpr (requires { r.argsBuffer; })
    {
        draw.argsBuffer = r.argsBuffer;
        draw.argsOffset = r.argsOffset;
    }
    return draw;
}

ProceduralDraw ReadProceduralKind(const RenderingCommandExecution& e)
{
    switch (e.kind)
    {
    case kRenderingCommandDrawProcedural:
        return ReadProcedural<DrawProceduralRecord>(e);
    case kRenderingCommandDrawProceduralIndexed:
        return ReadProcedural<DrawProceduralIndexedRecord>(e);
    case kRenderingCommandDrawProceduralIndirect:
        return ReadProcedural<DrawProceduralIndirectRecord>(e);
    // The indexed indirect kind, together with any kind not listed above, so ExecuteDrawCommand
    // must send nothing but procedural kinds here.
    default:
        return ReadProcedural<DrawProceduralIndexedIndirectRecord>(e);
    }
}

void DrawProceduralKind(RenderingCommandExecution& e)
{
    const ProceduralDraw draw = ReadProceduralKind(e);
    if (!CheckDrawIndices(e, draw.material, draw.propertyBlock, kNoEntryToCheck) || !CheckTopology(e, draw.topology))
        return;
    bool indexReleased = false;
    GfxBuffer* indexBuffer = ResolveBuffer(draw.indexBuffer, indexReleased);
    bool argsReleased = false;
    // The id is a signed int. Going through uint32_t keeps a set top bit from being extended to 64
    // bits, which ResolveBuffer would reject as out of range.
    GfxBuffer* args = ResolveBuffer(uint32_t(draw.argsBuffer), argsReleased);
    MaterialPasses passes;
    // An id of 0 does not stop the draw, but a nonzero id whose buffer is gone does. Going on
    // without a released index buffer would turn an indexed draw into a plain one.
    if (indexReleased || argsReleased || !ChoosePasses(e, draw.material, draw.pass, passes))
        return;
    GfxDevice& device = e.device;
    const GfxPrimitiveType topology = GfxPrimitiveType(draw.topology);
    SetDeviceWorldMatrixAndType(device, draw.matrix, 1);
    ForEachAppliedPass(e, passes, PropertyBlock(e, draw.propertyBlock), -1, [&](uint32_t, SubProgram* const*) {
        switch (e.kind)
        {
        case kRenderingCommandDrawProcedural:
        case kRenderingCommandDrawProceduralIndexed:
            // An empty or negative count leaves the switch without a draw call, though the pass
            // has already been applied.
            if (draw.count <= 0 || draw.instanceCount <= 0)
                break;
            // Without an index buffer the index count is the vertex count.
            if (indexBuffer)
                DrawProceduralIndexed(topology, indexBuffer, draw.count, draw.instanceCount, 0);
            else
                DrawProcedural(topology, draw.count, draw.instanceCount);
            break;
        // Indirect draws take their counts from the argument buffer, so the record has none to
        // test here.
        default:
            // Without an index buffer the indexed kind draws as the plain one.
            if (indexBuffer)
                DrawProceduralIndexedIndirect(topology, indexBuffer, args ? uint32_t(draw.argsBuffer) : 0u, uint32_t(draw.argsOffset));
            else
                DrawProceduralIndirect(topology, args, uint32_t(draw.argsOffset));
            break;
        }
    });
}

// Does the steps of PrepareMeshEntryDraw itself because it also needs the node, for the mirrored
// flag. A property block is required here, while the other mesh draws accept -1.
void DrawMeshInstanced(RenderingCommandExecution& e)
{
    const DrawMeshInstancedRecord r = e.Read<DrawMeshInstancedRecord>();
    if (!CheckDrawIndices(e, r.material, r.propertyBlock, r.entry))
        return;
    const MeshRenderNodeData* data = nullptr;
    const RenderNode* node = MeshEntryNode(e, r.entry, data);
    MaterialPasses passes;
    if (!node || r.propertyBlock == -1 || !ChoosePasses(e, r.material, r.pass, passes))
        return;
    ShaderPropertySheet* block = e.buffer.GetPropertyBlocks()[uint64_t(r.propertyBlock)];
    const bool mirrored = (node->transformType & kTransformOddNegativeScale) != 0;
    ForEachAppliedPass(e, passes, nullptr, kKeywordInstancing, [&](uint32_t channels, SubProgram* const* programs) {
        // One entry per stage, null where the pass has no program, in the same order as the
        // programs from ApplyPass.
        const GpuProgramParameters* parameters[kInstancingStageCount] = {};
        for (int32_t stage = 0; stage < kInstancingStageCount; ++stage)
            parameters[stage] = programs[stage] ? programs[stage]->GetParameters() : nullptr;
        // Built anew for each pass, since the layout depends on the programs of that pass. If they
        // give no instancing layout, the return skips this pass and the loop continues with the
        // next.
        InstancingBatcher batcher;
        batcher.Initialize(parameters);
        if (!batcher.HasLayout())
            return;
        const InstancedDrawArgs args(block, nullptr, nullptr, nullptr, 0, -1, nullptr);
        batcher.DrawMeshInstanced(e.device, args, *data->mesh, r.subMesh, channels, mirrored, &passes.data->properties);
    });
}

// The instanced draw whose arguments come from a buffer. The batcher is not involved, so the
// property block goes through ForEachAppliedPass like that of DrawMesh.
void DrawMeshInstancedIndirect(RenderingCommandExecution& e)
{
    const DrawMeshInstancedIndirectRecord r = e.Read<DrawMeshInstancedIndirectRecord>();
    const MeshRenderNodeData* data = nullptr;
    MaterialPasses passes;
    if (!PrepareMeshEntryDraw(e, r.material, r.pass, r.propertyBlock, r.entry, data, passes))
        return;
    ForEachAppliedPass(e, passes, PropertyBlock(e, r.propertyBlock), kKeywordProceduralInstancing, [&](uint32_t channels, SubProgram* const*) {
        MeshDrawInfo info;
        if (!Mesh::PrepareSubMeshDraw(*data, e.device, channels, r.subMesh, info))
            return;
        // The argument buffer goes to the device by id, without the released check that the
        // procedural draws make through ResolveBuffer.
        e.device.DrawBuffersIndirect(info.indexBuffer, int32_t(info.indexSize), info.streams, info.strides, info.streamCount, info.declaration,
                                     GfxPrimitiveType(info.topology), uint32_t(r.argsBuffer), uint32_t(r.argsOffset));
    });
}
} // namespace

void ExecuteDrawCommand(RenderingCommandExecution& e)
{
    switch (e.kind)
    {
    case kRenderingCommandDrawRenderer:
        return DrawRenderer(e);
    case kRenderingCommandDrawMesh:
        return DrawMesh(e);
    case kRenderingCommandDrawMeshInstanced:
        return DrawMeshInstanced(e);
    case kRenderingCommandDrawMeshInstancedIndirect:
        return DrawMeshInstancedIndirect(e);
    case kRenderingCommandDrawOcclusionMesh:
    {
        const DrawOcclusionMeshRecord r = e.Read<DrawOcclusionMeshRecord>();
        // Without a VR device, or with an inactive one, the command does nothing.
        if (IVRDevice* vr = GetIVRDevice(); vr && vr->GetActive())
        {
            // Lives on the stack, so the pointer given to the device is good for the length of the
            // call only.
            const Rectf viewport(float(r.x), float(r.y), float(r.width), float(r.height));
            vr->DrawOcclusionMesh(&viewport);
        }
        return;
    }
    // The four procedural kinds, which ReadProceduralKind tells apart by the same e.kind.
    default:
        return DrawProceduralKind(e);
    }
}
