#pragma once
// Writes commands into a command buffer for tests, exactly in the stream
// format the executor reads: the code at the stream end rounded up to 4,
// the record at its kind's alignment, zero bytes in the gaps. Every record
// type is checked against its kind's size before it is written.
//
//     CommandBufferRecorder record(*buffer);
//     record.SetGlobalFloat(PropertyIDFromName("_Value").index, 2.0f);
//     record.DisableScissor();
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"

struct GPUFence;

class CommandBufferRecorder
{
public:
    explicit CommandBufferRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // A command of a fixed-size kind with its record.
    template <class Record>
    void Write(int32_t kind, const Record& record)
    {
        ASSERT_EQ(sizeof(Record), GetRenderingCommandRecordSize(kind)) << GetRenderingCommandName(kind);
        ASSERT_EQ(alignof(Record), GetRenderingCommandAlignment(kind)) << GetRenderingCommandName(kind);
        if (uint8_t* bytes = m_Buffer.AppendCommand(kind, sizeof(Record)))
            std::memcpy(bytes, &record, sizeof(Record));
    }
    // A kind without a record (18, 21).
    void Write(int32_t kind);
    // A record head followed by tail bytes (kinds 9 and 34-36).
    template <class Head>
    void WriteWithTail(int32_t kind, const Head& head, const void* tail, size_t tailBytes)
    {
        ASSERT_EQ(sizeof(Head), GetRenderingCommandRecordSize(kind)) << GetRenderingCommandName(kind);
        if (uint8_t* bytes = m_Buffer.AppendCommand(kind, sizeof(Head) + tailBytes))
        {
            std::memcpy(bytes, &head, sizeof(Head));
            if (tailBytes)
                std::memcpy(bytes + sizeof(Head), tail, tailBytes);
        }
    }

    // The kinds tests write most.
    void SetGlobalFloat(int32_t nameID, float value) { Write(kRenderingCommandSetGlobalFloat, SetGlobalFloatRecord{nameID, value}); }
    void SetGlobalVector(int32_t nameID, float x, float y, float z, float w)
    {
        Write(kRenderingCommandSetGlobalVector, SetGlobalVectorRecord{nameID, {x, y, z, w}});
    }
    void SetGlobalArray(int32_t kind, int32_t nameID, const float* values, int32_t count);
    void SetComputeParam(int32_t shader, int32_t nameID, const void* bytes, int32_t byteCount);
    void SetShaderKeyword(int32_t keyword, bool enable) { Write(kRenderingCommandSetShaderKeyword, SetShaderKeywordRecord{keyword, enable}); }
    void SetViewport(const Rectf& rect) { Write(kRenderingCommandSetViewport, RectRecord{rect}); }
    void EnableScissor(const Rectf& rect) { Write(kRenderingCommandEnableScissor, RectRecord{rect}); }
    void DisableScissor() { Write(kRenderingCommandDisableScissor); }
    void SetGlobalDepthBias(float bias, float slope) { Write(kRenderingCommandSetGlobalDepthBias, SetGlobalDepthBiasRecord{bias, slope}); }
    void SetViewProjectionMatrices(const Matrix4x4f* projection, const Matrix4x4f* view);
    // Render-texture list index (or -1) with a target type and name.
    void SetRenderTarget(int32_t listIndex, int32_t targetType = 0, int32_t nameID = -1);
    void DrawRenderer(int32_t material, int16_t subMesh, int16_t pass, int32_t entry)
    {
        Write(kRenderingCommandDrawRenderer, DrawRendererRecord{material, subMesh, pass, entry});
    }
    void DrawProcedural(int32_t material, int32_t pass, int32_t topology, int32_t vertexCount, int32_t instanceCount = 1);
    void GetTemporaryRT(int32_t nameID, int32_t width, int32_t height);
    void ReleaseTemporaryRT(int32_t nameID) { Write(kRenderingCommandReleaseTemporaryRT, NameRecord{nameID}); }
    void Blit(const RenderTargetListedRef& source, const RenderTargetListedRef& destination, int32_t material = -1, int32_t pass = -1);
    void IssuePluginEvent(uint64_t callback, int32_t eventID) { Write(kRenderingCommandIssuePluginEvent, IssuePluginEventRecord{callback, eventID}); }

    // One command of every kind 0-55 in code order, naming no object (or
    // objects that are gone), so that executing it reaches every kind and
    // draws nothing. The fence, when given, is added for the fence commands;
    // without one they are left out. The read-backs get a callback handle
    // without an object.
    void WriteOneOfEveryKind(GPUFence* fence);

    RenderingCommandBuffer& Buffer() { return m_Buffer; }

private:
    RenderingCommandBuffer& m_Buffer;
};
