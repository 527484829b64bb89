// Draws on the OpenGL ES device: what every draw prepares (target, the
// program's changed uniforms and built-in matrices, constant buffers,
// random-write targets, memory barriers), the range loop with its
// statistics, indirect and procedural draws, batches whose per-draw and
// per-instance data go into one mapped uniform buffer each, and the
// single-pass stereo interface the stereo support draws through.
#include <GLES3/gl32.h>
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxInstancedDrawData.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kDrawFile = "Runtime/GfxDevice/opengles/GfxDeviceGLESDraw";
// Temporary uniform buffers of a batch.
constexpr int32_t kBatchBufferUsage = 10;
// GL neither waits for earlier use of the buffer nor keeps its old contents. The writer must fill
// every byte that a draw will read, and the buffer must not be one the GPU is still reading.
constexpr uint32_t kMapWholeForWrite = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// Write 0x02, invalidate buffer 0x08 and unsynchronized 0x20 add up to 0x2A.
static_assert(kMapWholeForWrite == 0x2A);
// Number of bytes StereoSetConstantBufferBlock reads from its source, so the caller's data must be
// at least this long.
constexpr int32_t kStereoBlockSize = 1088;

// GL name of a buffer, or 0 for a null buffer or one without storage. A buffer that was never
// filled gets its storage here, so asking for the name can allocate.
uint32_t NameOf(GfxBuffer* buffer)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    if (!gles)
        return 0;
    if (!gles->storage)
        gles->SetData(nullptr);
    return gles->storage ? gles->storage->GetName() : 0;
}

// Called after the draw has been issued, so the recorded use covers that draw. Unlike NameOf it
// never creates storage, and null is accepted, which lets callers pass an absent index buffer or
// stream.
void MarkUsed(GfxBuffer* buffer)
{
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    if (gles && gles->storage)
        gles->storage->RecordUse();
}

// A size of 2 or 4 is taken as given; anything else, such as the 0 passed by the null geometry
// draws, is settled by the buffer's stride. A stride of 4 gives 32-bit indices, any other stride
// or a null buffer gives 16-bit ones.
uint32_t IndexSizeOf(GfxBuffer* indices, uint32_t indexSize)
{
    if (indexSize == 2 || indexSize == 4)
        return indexSize;
    return indices && indices->desc.stride == 4 ? 4 : 2;
}

// GL ES has no quads: quad lists arrive as triangle indices.
GLESTopology TopologyOf(uint32_t topology)
{
    // Values past the last known topology also become triangles, so the cast below only sees
    // values that both enumerations share.
    if (topology == kPrimitiveQuads || topology > kPrimitivePoints)
        return kGLESTopologyTriangles;
    return static_cast<GLESTopology>(topology);
}

// Used for statistics only. Incomplete primitives are dropped: 10 indices of a triangle list count
// as 3. The strip cases test the count first because it is unsigned, and 1 - 2 would wrap to a
// huge number.
uint64_t CountPrimitives(uint32_t topology, uint32_t count)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return count / 3;
        case kPrimitiveTriangleStrip: return count > 2 ? count - 2 : 0;
        case kPrimitiveQuads: return (count / 2) & ~1u;
        case kPrimitiveLines: return count / 2;
        case kPrimitiveLineStrip: return count > 1 ? count - 1 : 0;
        case kPrimitivePoints: return count;
        default: return 0;
    }
}

// Rounds up to a multiple of the alignment, which need not be a power of two: 300 at 256 gives
// (300 + 255) / 256 = 2, so 512. An alignment of 0 or 1 leaves the value as it is, which also
// avoids dividing by zero.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

// A temporary uniform buffer of a batch, mapped whole for writing.
struct BatchBuffer
{
    // Borrowed from the shared pool between Map and Release. It can be set while mapped is null,
    // either after Unmap or when mapping did not succeed.
    DataBufferGLES* buffer = nullptr;
    uint8_t* mapped = nullptr;

    // False means there is nothing to write to, either because the pool gave no buffer or because
    // GL did not map it. Release is still right to call then, as it hands back whatever was
    // acquired.
    bool Map(uint32_t size)
    {
        buffer = DataBuffersGLES::Get().Acquire(size, kBatchBufferUsage, false);
        if (!buffer)
            return false;
        buffer->Allocate(size, nullptr);
        mapped = static_cast<uint8_t*>(buffer->Map(0, size, kMapWholeForWrite));
        return mapped != nullptr;
    }
    // Clears the pointer, so a second call, such as the one from Release, does nothing.
    void Unmap()
    {
        if (mapped)
            buffer->Unmap();
        mapped = nullptr;
    }
    // To be called once the batch's draws are issued: the use is recorded first, so the pool gets
    // the buffer back with its latest use known.
    void Release()
    {
        Unmap();
        if (!buffer)
            return;
        buffer->RecordUse();
        DataBuffersGLES::Get().Release(buffer);
        buffer = nullptr;
    }
};
} // namespace

// The cache is created on the first request, in memory aligned for its type, and kept for later
// ones.
VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    if (!m_VertexDeclarations)
    {
        void* memory = AllocateMemory(sizeof(VertexDeclarationCacheGLES), alignof(VertexDeclarationCacheGLES), kMemGfxDevice, 0, kDrawFile,
                                      __LINE__);
        m_VertexDeclarations = new (memory) VertexDeclarationCacheGLES();
    }
    return m_VertexDeclarations->GetVertexDecl(channels);
}

// For draws whose counts come from the CPU. Indirect draws call PrepareDraw themselves, with a
// mask that suits arguments read from a buffer.
void GfxDeviceGLES::BeforeDrawCall()
{
    PrepareDraw(kGLESBarriersBeforeDraw);
}

// Shared preparation of the draws in this file. The target comes first, then the program and its
// uniforms, then the eye, the random-write targets and finally the barriers. Without a program the
// uniform steps are skipped and the rest still runs.
void GfxDeviceGLES::PrepareDraw(uint32_t barrierMask)
{
    if (!m_Initialized)
        return;
    PrepareRenderTargetForDraw();
    if (GlslGpuProgramGLES* program = m_DrawProgram)
    {
        // The instancing array size selects among compiled variants of the same program, so the GL
        // program can change even though m_DrawProgram has not.
        const bool changed = program->SelectVariant(*this, m_InstancingArraySize);
        // Dispatches, blits and new programs make other programs current meanwhile.
        if (changed || program->IsBindPending() || m_Api.GetCurrentProgram() != program->GetCurrentVariant().program)
        {
            GlslProgramVariant& variant = program->GetCurrentVariant();
            m_State.SetProgram(variant.program, program->HasTessellation(), program->GetPatchVertexCount(), program->GetClipDistanceMask());
            program->ClearBindPending();
        }
        // Uniform values belong to the GL program object, and a newly selected variant may hold
        // old matrices or none, so both groups are sent again.
        if (changed)
            m_ChangedMatrices = kChangedWorld | kChangedCamera;
        GlslProgramVariant& variant = program->GetCurrentVariant();
        // Only parameters changed since this variant's own stamp need sending. The stamp is kept
        // per variant for the same reason: a value uploaded to one program is unknown to another.
        program->GetUniformCache().Upload(m_Api, program->GetParameters().GetValueParams(), variant.uniformLocations, variant.lastUploadStamp);
        variant.lastUploadStamp = m_ParameterStamp;
        UploadBuiltinMatrices(*program);
    }
    // The stereo support readies the eye drawn next (the centre outside
    // stereo) and, with one eye targeted, keeps the other from drawing.
    m_StereoSupport.PrepareDraw();
    if (GetGraphicsCaps().shaderCaps & kShaderCapsRandomWriteTargets)
        BindRandomWriteTargets();
    // Comes last, so the barriers also cover needs that callers registered beforehand, such as the
    // command barrier of an indirect draw.
    ApplyMemoryBarriers(barrierMask);
}

// Sends the world and camera matrices that changed since the last draw to wherever the current
// variant keeps them: a constant buffer, an array of vectors or a plain matrix uniform.
void GfxDeviceGLES::UploadBuiltinMatrices(GlslGpuProgramGLES& program)
{
    const uint32_t changed = m_ChangedMatrices;
    // Cleared before the upload. PrepareDraw sets both bits again when it switches variants, so
    // the new variant does not depend on what was sent to the old one.
    m_ChangedMatrices = 0;
    if (!changed)
        return;
    const GlslProgramVariant& variant = program.GetCurrentVariant();
    Matrix4x4f inverseWorld;
    // The inverse is computed only if the world matrix changed. A matrix that cannot be inverted,
    // such as one with zero scale, yields identity. When only the camera changed, the identity is
    // a mere placeholder, because slot 1 is skipped below.
    if (!(changed & kChangedWorld) || !InvertAffineMatrix(m_WorldMatrix, inverseWorld))
        inverseWorld.SetIdentity();
    // The order is fixed by the slot numbers. The loop relies on slots 0 and 1 being the world
    // group and the rest the camera group.
    const Matrix4x4f* matrices[GpuProgramParameters::kBuiltinMatrixSlotCount] = {
        &m_WorldMatrix,
        &inverseWorld,
        &m_BuiltinParams.matrices[kBuiltinMatrixView],
        &m_BuiltinParams.matrices[kBuiltinMatrixInvView],
        &m_BuiltinParams.matrices[kBuiltinMatrixProjection],
        &m_BuiltinParams.matrices[kBuiltinMatrixViewProjection],
    };
    for (int32_t slot = 0; slot < GpuProgramParameters::kBuiltinMatrixSlotCount; ++slot)
    {
        // A negative location means that the variant does not use this matrix.
        if (!(changed & (slot < 2 ? kChangedWorld : kChangedCamera)) || variant.builtinLocations[slot] < 0)
            continue;
        const float* values = matrices[slot]->GetPtr();
        // With a constant buffer the location is a byte offset inside it and 64 is the size of
        // sixteen floats. Otherwise it is a uniform location, and the parameter's flag tells
        // whether the shader takes the matrix as four vec4 values or as a mat4, which need
        // different GL calls.
        if (variant.builtinBuffers[slot] >= 0)
            GetConstantBuffers().SetData(variant.builtinBuffers[slot], static_cast<uint32_t>(variant.builtinLocations[slot]), values, 64);
        else if (program.GetParameters().GetBuiltinMatrixParam(slot).flag)
            m_Api.gl.glUniform4fv(variant.builtinLocations[slot], 4, values);
        else
            m_Api.gl.glUniformMatrix4fv(variant.builtinLocations[slot], 1, GL_FALSE, values);
    }
}

// The highest index is inclusive, so -1 would bind nothing. A slot with a texture uses the texture
// and ignores a buffer in the same slot.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int32_t index = 0; index <= m_RandomWriteHighest; ++index)
    {
        if (m_RandomWriteTextures[index] != 0)
            BindImageTexture(m_RandomWriteTextures[index], index, 0);
        else if (m_RandomWriteBuffers[index] != 0)
        {
            // Buffers go to the binding the program assigned, not to the slot number. If the
            // program lists a parameter with originalIndex 1 and index 3, the buffer in slot 1 is
            // bound at 3. Without a program or a match the slot number itself is used.
            int32_t binding = index;
            if (m_DrawProgram)
                for (const GpuProgramParameters::UAVParameter& uav : m_DrawProgram->GetParameters().GetUAVParams())
                    if (uav.originalIndex == index)
                        binding = uav.index;
            BindComputeBuffer(static_cast<uint32_t>(m_RandomWriteBuffers[index]), binding, ComputeCounterPair(), true);
        }
    }
}

void GfxDeviceGLES::FinishStereoDrawCall()
{
    // The stereo support restores nothing after a draw of one eye.
}

// Points the vertex attributes at the streams. The base vertex is folded into the byte offsets,
// which lets contexts without base-vertex draws start further into the buffers: base vertex 100
// with a stride of 32 gives an offset of 3200. Callers that pass the base vertex to the draw
// itself must give 0 here, or it would count twice.
void GfxDeviceGLES::BindVertexInput(VertexDeclaration* declaration, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                    int32_t streamCount, int32_t baseVertex)
{
    if (!declaration)
        return;
    VertexStreamGLES streams[kGLESVertexStreams];
    // Extra streams are ignored and a negative count means none; entries that are not filled keep
    // their defaults.
    const int32_t count = std::clamp(streamCount, 0, kGLESVertexStreams);
    for (int32_t i = 0; i < count; ++i)
    {
        // The caller's strides win over the one stored in the buffer; a missing stream without a
        // given stride gets 0.
        const int32_t stride = strides ? strides[i] : (vertexStreams && vertexStreams[i] ? static_cast<int32_t>(vertexStreams[i]->desc.stride) : 0);
        streams[i].buffer = vertexStreams ? NameOf(vertexStreams[i]) : 0;
        streams[i].stride = stride;
        streams[i].offset = static_cast<intptr_t>(baseVertex) * stride;
    }
    // The program's channel mapping decides which attribute gets which channel, so the binding is
    // tied to the current m_DrawProgram.
    m_State.BindVertexAttributes(*static_cast<VertexDeclarationGLES*>(declaration), streams,
                                 m_DrawProgram ? m_DrawProgram->GetChannelAttributes() : nullptr);
}

// Issues one GL draw per range and keeps the statistics. It expects PrepareDraw to have run, and
// is reached through the stereo support, which calls back into StereoDrawSetup.
void GfxDeviceGLES::DrawPrimitives(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                   int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                   bool doubleInstances)
{
    const bool baseVertexDraws = m_Api.capsGLES->hasDrawBaseVertex;
    const uint32_t size = IndexSizeOf(indices, indexSize);
    const uint32_t indexBuffer = indices ? NameOf(indices) : 0;
    // The -1 stands for nothing bound yet. Where GL takes a base vertex per draw, the input is
    // bound once at 0. Elsewhere it is bound again when the base vertex changes: ranges with bases
    // 0, 0 and 500 cause two bindings.
    int64_t boundBaseVertex = -1;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        const int32_t baseVertex = static_cast<int32_t>(range.baseVertex);
        if (!baseVertexDraws && baseVertex != boundBaseVertex)
        {
            BindVertexInput(declaration, vertexStreams, strides, streamCount, baseVertex);
            boundBaseVertex = baseVertex;
        }
        else if (boundBaseVertex < 0)
        {
            BindVertexInput(declaration, vertexStreams, strides, streamCount, 0);
            boundBaseVertex = 0;
        }
        // Reported once per device, since the flag is never reset here and the message would
        // otherwise repeat with each draw. The draw is still issued.
        if (m_DrawProgram && m_DrawProgram->HasStage(kGlslStageGeometry) &&
            static_cast<int32_t>(range.topology) != m_DrawProgram->GetGeometryInputTopology() && !m_WarnedGeometryTopology)
        {
            SubmitLogEntry(MakeLogEntry("The given primitive topology does not match with the topology expected by the geometry shader",
                                        kLogModeError, kDrawFile, __LINE__));
            m_WarnedGeometryTopology = true;
        }
        // An instance count of 0 marks a draw without instancing. When both eyes are drawn in one
        // pass it must become 2, as doubling 0 would lose the second eye; 3 instances become 6.
        uint32_t instances = range.instanceCount;
        if (doubleInstances)
            instances = instances == 0 ? 2 : instances * 2;
        const GLESTopology topology = TopologyOf(range.topology);
        uint32_t count = range.vertexCount;
        if (indices)
        {
            // With indices the count is in indices and the start is already a byte offset; the
            // base vertex goes to GL only if it was not folded into the attribute offsets above.
            count = range.indexCount;
            m_Api.BindElementArrayBuffer(indexBuffer);
            m_Api.DrawElements(topology, range.firstIndexByte, static_cast<int32_t>(count), baseVertexDraws ? baseVertex : 0,
                               static_cast<int32_t>(instances), static_cast<int32_t>(size));
        }
        else
            m_Api.DrawArrays(topology, static_cast<int32_t>(range.firstVertex), static_cast<int32_t>(count), static_cast<int32_t>(instances));
        // A draw without instancing counts once. A triangle list of 36 indices with 2 instances
        // adds 12 * 2 = 24 primitives and 36 * 2 = 72 vertices, so vertices are counted per index
        // and not per distinct vertex.
        const uint64_t times = instances > 0 ? instances : 1;
        ++m_FrameStats.drawCalls;
        m_FrameStats.primitives += CountPrimitives(range.topology, count) * times;
        m_FrameStats.vertices += static_cast<uint64_t>(count) * times;
    }
}

// Prepares once for all ranges and leaves the drawing to the stereo support, which calls
// StereoDrawSetup for what it wants drawn. The vertex input is bound there, in DrawPrimitives,
// because it can depend on each range's base vertex.
void GfxDeviceGLES::DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration)
{
    if (!m_Initialized)
        return;
    if (!declaration || !ranges || rangeCount <= 0)
        return;
    BeforeDrawCall();
    m_StereoSupport.Draw(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
    // Use is recorded after the draw is issued, for the index buffer, the constant buffers and the
    // streams alike. A buffer added to this path needs the same, or its storage could be taken as
    // idle while the GPU still reads it.
    MarkUsed(indices);
    GetConstantBuffers().MarkUsed();
    for (int32_t i = 0; vertexStreams && i < streamCount; ++i)
        MarkUsed(vertexStreams[i]);
    FinishStereoDrawCall();
}

// The counts lie in a GPU buffer and are not known here, so only the draw call is counted, not
// primitives or vertices. An unknown argument buffer or a missing declaration makes the call do
// nothing.
void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, int32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                        int32_t streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology, uint32_t argsBufferId,
                                        uint32_t argsOffset)
{
    if (!m_Initialized)
        return;
    BufferGLES* arguments = FindComputeBuffer(argsBufferId);
    if (!arguments || !declaration)
        return;
    // Arguments a shader wrote are commands to read: the draw waits for them.
    m_Barriers.Use(arguments->writeEpoch, kGLESBarrierCommand);
    // Bound with base vertex 0, since GL's indexed indirect command carries its own base vertex.
    BindVertexInput(declaration, vertexStreams, strides, streamCount, 0);
    // Must follow the Use call above, because the barriers are applied in here and the argument
    // buffer has to be among them.
    PrepareDraw(kGLESBarriersBeforeIndirectDraw);
    const uint32_t argumentsName = NameOf(arguments);
    if (indexBuffer)
    {
        m_Api.BindElementArrayBuffer(NameOf(indexBuffer));
        m_Api.DrawElementsIndirect(argumentsName, TopologyOf(topology), argsOffset,
                                   static_cast<int32_t>(IndexSizeOf(indexBuffer, static_cast<uint32_t>(indexSize))));
    }
    else
        m_Api.DrawArraysIndirect(argumentsName, TopologyOf(topology), argsOffset);
    ++m_FrameStats.drawCalls;
    MarkUsed(arguments);
    MarkUsed(indexBuffer);
    GetConstantBuffers().MarkUsed();
    for (int32_t i = 0; vertexStreams && i < streamCount; ++i)
        MarkUsed(vertexStreams[i]);
    FinishStereoDrawCall();
}

// Draws without vertex buffers: an empty channel set yields a declaration that reads no streams,
// and the vertex shader makes its positions from the vertex number. The draw goes straight to GL
// and not through the stereo support's Draw.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!m_Initialized)
        return;
    BindVertexInput(GetVertexDeclaration(VertexChannelsInfo()), nullptr, nullptr, 0, 0);
    BeforeDrawCall();
    m_Api.DrawArrays(TopologyOf(topology), 0, vertexCount, instanceCount);
    ++m_FrameStats.drawCalls;
    GetConstantBuffers().MarkUsed();
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* args, uint32_t argsOffset)
{
    if (!m_Initialized)
        return;
    BufferGLES* arguments = static_cast<BufferGLES*>(args);
    if (!arguments)
        return;
    // Registered before PrepareDraw, as in DrawBuffersIndirect, so that arguments written by a
    // shader are visible when GL reads them as a command.
    m_Barriers.Use(arguments->writeEpoch, kGLESBarrierCommand);
    BindVertexInput(GetVertexDeclaration(VertexChannelsInfo()), nullptr, nullptr, 0, 0);
    PrepareDraw(kGLESBarriersBeforeIndirectDraw);
    m_Api.DrawArraysIndirect(NameOf(arguments), TopologyOf(topology), argsOffset);
    ++m_FrameStats.drawCalls;
    MarkUsed(arguments);
    GetConstantBuffers().MarkUsed();
}

// Only indices are read from a buffer here; it has no size argument, so the index size comes from
// the buffer's stride.
void GfxDeviceGLES::DrawNullGeometryIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                            int32_t firstIndex)
{
    if (!m_Initialized)
        return;
    if (!indexBuffer)
        return;
    BindVertexInput(GetVertexDeclaration(VertexChannelsInfo()), nullptr, nullptr, 0, 0);
    BeforeDrawCall();
    const uint32_t size = IndexSizeOf(indexBuffer, 0);
    m_Api.BindElementArrayBuffer(NameOf(indexBuffer));
    // GL wants the start as a byte offset: index 6 with 16-bit indices becomes 12. A negative
    // first index is treated as 0, since it would turn into a huge offset once unsigned.
    m_Api.DrawElements(TopologyOf(topology), static_cast<uintptr_t>(size) * static_cast<uint32_t>(std::max(firstIndex, 0)), indexCount, 0,
                       instanceCount, static_cast<int32_t>(size));
    ++m_FrameStats.drawCalls;
    MarkUsed(indexBuffer);
    GetConstantBuffers().MarkUsed();
}

// The arguments are found by compute buffer id, whereas DrawNullGeometryIndirect gets the buffer
// itself. Both the arguments and the index buffer must exist, otherwise nothing is drawn.
void GfxDeviceGLES::DrawNullGeometryIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argsBufferId,
                                                    uint32_t argsOffset)
{
    if (!m_Initialized)
        return;
    BufferGLES* arguments = FindComputeBuffer(argsBufferId);
    if (!arguments || !indexBuffer)
        return;
    m_Barriers.Use(arguments->writeEpoch, kGLESBarrierCommand);
    BindVertexInput(GetVertexDeclaration(VertexChannelsInfo()), nullptr, nullptr, 0, 0);
    PrepareDraw(kGLESBarriersBeforeIndirectDraw);
    m_Api.BindElementArrayBuffer(NameOf(indexBuffer));
    m_Api.DrawElementsIndirect(NameOf(arguments), TopologyOf(topology), argsOffset, static_cast<int32_t>(IndexSizeOf(indexBuffer, 0)));
    ++m_FrameStats.drawCalls;
    MarkUsed(arguments);
    MarkUsed(indexBuffer);
    GetConstantBuffers().MarkUsed();
}

// Works in two stages. First the per-draw and per-instance data of all items are copied into two
// mapped buffers, then the items are drawn, with matching ranges of those buffers bound. The draw
// loop walks items and chunks in the order used for filling, and the running positions match only
// as long as both walks stay the same.
void GfxDeviceGLES::DrawInstancedData(const GfxInstancedDrawData& data)
{
    if (!m_Initialized)
        return;
    if (data.itemCount <= 0 || !data.items || !data.ranges || !data.geometries)
        return;
    const GraphicsCapsGLES& caps = *m_Api.capsGLES;
    // Kept at 1 or more, so that a capability that was never filled in does not give an alignment
    // of zero.
    const uint32_t alignment = static_cast<uint32_t>(std::max(caps.uniformBufferOffsetAlignment, 1));
    const bool mapping = caps.hasUniformBuffer && caps.hasMapBufferRange;

    // Every item's per-draw block in one buffer, at aligned offsets.
    BatchBuffer perDraw;
    // GL accepts a uniform range only at a multiple of the context's offset alignment. With 80
    // bytes per draw and an alignment of 256, item 2 starts at 512 and its last 176 bytes are
    // padding.
    const uint32_t perDrawStride = AlignUp(data.perDrawSize, alignment);
    if (mapping && data.perDrawData && data.perDrawSize > 0 && data.perDrawBinding >= 0 &&
        perDraw.Map(perDrawStride * static_cast<uint32_t>(data.itemCount)))
    {
        // A source stride of 0 means that the blocks lie back to back in the caller's memory.
        const uint32_t sourceStride = data.perDrawStride ? data.perDrawStride : data.perDrawSize;
        for (int32_t item = 0; item < data.itemCount; ++item)
            std::memcpy(perDraw.mapped + static_cast<size_t>(item) * perDrawStride, data.perDrawData + static_cast<size_t>(item) * sourceStride,
                        data.perDrawSize);
        // GL does not allow a draw to read a buffer that is mapped in this way, so it is unmapped
        // before the draw stage.
        perDraw.Unmap();
    }

    // Every item's instances in chunks that fit one uniform block, at aligned offsets.
    BatchBuffer perInstance;
    // Start of each chunk in the instance buffer, one entry per chunk over all items. The copy and
    // draw stages both index it with a counter that runs on across items.
    dynamic_array<uint32_t> chunkOffsets(kMemTempAlloc);
    auto chunkSize = [&](const GfxSharedInstanceData& block) {
        // Instances per chunk: what fits one uniform block, capped by the shader's instance limit.
        // A block of 16384 bytes with 64-byte elements holds 256; a limit of 100 would make it
        // 100. The result is at least 1, because the loops step by it and would never end at 0.
        const uint32_t fit = block.elementSize ? static_cast<uint32_t>(caps.maxUniformBlockSize) / block.elementSize : 0;
        return std::max<uint32_t>(std::min(fit, data.instanceLimit), 1);
    };
    if (mapping && data.instanceBinding >= 0)
    {
        // The first walk only measures and records offsets, since the buffer has to be mapped at
        // its full size.
        uint32_t total = 0;
        for (int32_t item = 0; item < data.itemCount; ++item)
            if (const GfxSharedInstanceData* block = data.items[item].instances)
                for (uint32_t first = 0; first < block->instanceCount; first += chunkSize(*block))
                {
                    chunkOffsets.push_back(total);
                    // With 64-byte elements, chunks of 256 and an alignment of 256, an item of 300
                    // instances gets chunks at 0 and 16384. The second holds 44 instances, or 2816
                    // bytes, and brings the total to 19200.
                    total = AlignUp(total + std::min(chunkSize(*block), block->instanceCount - first) * block->elementSize, alignment);
                }
        if (total > 0 && perInstance.Map(total))
        {
            // Goes over the chunks again in the same order, so the n-th copy lands at the n-th
            // recorded offset.
            size_t chunk = 0;
            for (int32_t item = 0; item < data.itemCount; ++item)
                if (const GfxSharedInstanceData* block = data.items[item].instances)
                    for (uint32_t first = 0; first < block->instanceCount; first += chunkSize(*block), ++chunk)
                        std::memcpy(perInstance.mapped + chunkOffsets[chunk], block->GetData() + static_cast<size_t>(first) * block->elementSize,
                                    std::min(chunkSize(*block), block->instanceCount - first) * block->elementSize);
            perInstance.Unmap();
        }
    }

    // Runs once for the whole batch, so all items share the program and its uniforms; between
    // items only the winding, textures, uniform ranges and geometry change.
    BeforeDrawCall();
    // Tracks the current winding, so that the state is touched only when an item differs from the
    // one before. The last item's setting remains after the batch.
    bool odd = m_OddNegativeScale;
    int32_t geometry = -1;
    size_t rangeAt = 0;
    size_t textureAt = 0;
    size_t chunk = 0;
    dynamic_array<DrawBuffersRange> chunkRanges(kMemTempAlloc);
    for (int32_t index = 0; index < data.itemCount; ++index)
    {
        const GfxInstancedDrawItem& item = data.items[index];
        const bool itemOdd = (item.flags & kGfxDrawItemOddNegativeScale) != 0;
        if (itemOdd != odd)
        {
            SetOddNegativeScale(itemOdd);
            odd = itemOdd;
        }
        // The texture list is one packed array: an item's fragment textures, then its vertex
        // textures, then the next item's. The position therefore moves on by both counts whatever
        // was set.
        if (data.textures && item.fragmentTextureCount)
            SetTextures(kShaderFragment, item.fragmentTextureCount, data.textures + textureAt);
        textureAt += item.fragmentTextureCount;
        if (data.textures && item.vertexTextureCount)
            SetTextures(kShaderVertex, item.vertexTextureCount, data.textures + textureAt);
        textureAt += item.vertexTextureCount;
        // Items share geometry until one carries the flag. Starting at -1 makes the first item
        // select entry 0 even without it. With flags on items 0 and 3, items 0 to 2 use entry 0
        // and item 3 uses entry 1.
        if (geometry < 0 || (item.flags & kGfxDrawItemNewGeometry))
            ++geometry;
        const GfxDrawGeometry& drawn = data.geometries[geometry];
        // The offset uses the padded stride, the size the unpadded block.
        if (perDraw.buffer)
            m_Api.BindUniformBufferRange(data.perDrawBinding, perDraw.buffer->GetName(), static_cast<ptrdiff_t>(index) * perDrawStride,
                                         data.perDrawSize);
        // Ranges are packed like the textures, rangeCount entries per item, so each item has to
        // move the position on by its own count.
        const DrawBuffersRange* ranges = data.ranges + rangeAt;
        rangeAt += item.rangeCount;
        if (GfxSharedInstanceData* block = item.instances)
        {
            for (uint32_t first = 0; first < block->instanceCount; first += chunkSize(*block), ++chunk)
            {
                // The last chunk may be smaller: 300 instances in chunks of 256 leave 44.
                const uint32_t count = std::min(chunkSize(*block), block->instanceCount - first);
                if (perInstance.buffer)
                    m_Api.BindUniformBufferRange(data.instanceBinding, perInstance.buffer->GetName(), chunkOffsets[chunk],
                                                 static_cast<ptrdiff_t>(count) * block->elementSize);
                // The item's ranges are read-only and are drawn once per chunk, so they are copied
                // and each copy gets this chunk's instance count in place of its own.
                chunkRanges.resize_uninitialized(item.rangeCount);
                std::copy(ranges, ranges + item.rangeCount, chunkRanges.begin());
                for (DrawBuffersRange& range : chunkRanges)
                    range.instanceCount = count;
                m_StereoSupport.Draw(drawn.indexBuffer, drawn.indexSize, drawn.streams, drawn.strides, drawn.streamCount, chunkRanges.data(),
                                     item.rangeCount, drawn.declaration);
            }
            // Comes after the last chunk, because the loop still reads the block's count and
            // element size. The block must not be touched after this.
            ReleaseGfxSharedInstanceData(block);
        }
        else
            m_StereoSupport.Draw(drawn.indexBuffer, drawn.indexSize, drawn.streams, drawn.strides, drawn.streamCount, ranges, item.rangeCount,
                                 drawn.declaration);
        MarkUsed(drawn.indexBuffer);
        for (int32_t stream = 0; stream < drawn.streamCount && stream < kGfxDrawGeometryMaxStreams; ++stream)
            MarkUsed(drawn.streams[stream]);
        GetConstantBuffers().MarkUsed();
    }
    FinishStereoDrawCall();
    // Both buffers stay borrowed until the last item is drawn, as the pool could otherwise hand
    // them out again in the middle of the batch.
    perDraw.Release();
    perInstance.Release();
}

// Single-pass stereo.

// Through the frame buffer manager, without changing what GetViewport answers.
void GfxDeviceGLES::StereoSetViewport(const RectInt& rect)
{
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->SetViewport(rect);
}

void GfxDeviceGLES::StereoSetScissorEnabled()
{
    // Enables the GL capability only if the device's record says it is off, and updates the
    // record, so later scissor changes by the device start from the true state.
    if (!m_ScissorEnabled)
        m_Api.Enable(kGLESCapScissorTest);
    m_ScissorEnabled = true;
}

void GfxDeviceGLES::StereoSetScissorRect(const RectInt& rect)
{
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->SetScissor(rect);
}

// Uploads the constant buffer changes for the given eye; only the lowest bit of the flags is
// looked at.
void GfxDeviceGLES::StereoSetEyeConstants(int32_t eye, uint32_t flags)
{
    GetConstantBuffers().UploadDirty(m_Api, eye, (flags & 1u) != 0);
}

// There are two stereo constant buffers, and other slots are ignored here and in the setters
// below. Name and size together form the key, and the resulting handle is what the setters write
// through, so this has to come before them.
void GfxDeviceGLES::StereoCreateConstantBuffer(int32_t slot, uint32_t name, uint32_t size, const void* data)
{
    if (slot == 0 || slot == 1)
        m_StereoConstantBuffers[slot] = CreateConstantBuffer(MakeConstantBufferKey(static_cast<int32_t>(name), size), data, size);
}

// Replaces the block from offset 0 with a fixed number of bytes; a shorter source would be read
// past its end.
void GfxDeviceGLES::StereoSetConstantBufferBlock(int32_t slot, const void* data)
{
    if (slot == 0 || slot == 1)
        GetConstantBuffers().SetData(m_StereoConstantBuffers[slot], 0, data, kStereoBlockSize);
}

// Writes one matrix, sixteen floats or 64 bytes, at a byte offset and leaves the rest of the block
// unchanged.
void GfxDeviceGLES::StereoSetConstantBufferMatrix(int32_t slot, uint32_t offset, const void* matrix)
{
    if (slot == 0 || slot == 1)
        GetConstantBuffers().SetData(m_StereoConstantBuffers[slot], offset, matrix, 64);
}

// Writes one four-component vector, 16 bytes, at a byte offset.
void GfxDeviceGLES::StereoSetConstantBufferVector(int32_t slot, uint32_t offset, const void* vector)
{
    if (slot == 0 || slot == 1)
        GetConstantBuffers().SetData(m_StereoConstantBuffers[slot], offset, vector, 16);
}

// The way back from the stereo support's Draw into the device. With doubleInstances a single pass
// covers both eyes by drawing twice the instances. Without a declaration nothing is drawn, since
// no vertex input could be bound.
void GfxDeviceGLES::StereoDrawSetup(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides,
                                    int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                    bool doubleInstances)
{
    if (declaration)
        DrawPrimitives(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration, doubleInstances);
}
