/*
 * Turns typed arguments into command records and appends them to the referenced buffer, which the
 * recorder does not own. The helpers go through Write or WriteWithTail, where a record's size is
 * checked against its kind. Those checks are gtest ASSERTs, which return only from the function
 * they stand in: a mismatched command is left out and reported, while the caller carries on with
 * the next one.
 */
#include "tests/Support/CommandBufferRecorder.h"
#include "Runtime/GfxDevice/GPUFence.h"

void CommandBufferRecorder::Write(int32_t kind)
{
    // Keeps a kind that has a record from being written without one.
    ASSERT_EQ(GetRenderingCommandRecordSize(kind), 0u) << GetRenderingCommandName(kind);
    m_Buffer.AppendCommand(kind, 0);
}

void CommandBufferRecorder::SetGlobalArray(int32_t kind, int32_t nameID, const float* values, int32_t count)
{
    // Floats per element, indexed by the kind's distance from the float array kind, so kind must
    // be the float, vector or matrix array. A vector array of 2 takes 4 * 2 = 8 floats, a 32-byte
    // tail. A zero or negative count writes no tail, yet the record keeps the count as passed, and
    // values must hold at least that many floats.
    static constexpr size_t kFloats[] = {1, 4, 16};
    const size_t floats = kFloats[kind - kRenderingCommandSetGlobalFloatArray] * size_t(count > 0 ? count : 0);
    WriteWithTail(kind, SetGlobalArrayRecord{nameID, count}, values, floats * sizeof(float));
}

void CommandBufferRecorder::SetComputeParam(int32_t shader, int32_t nameID, const void* bytes, int32_t byteCount)
{
    // A negative byteCount is stored as given but copies no tail, because converting it to size_t
    // would ask for a huge copy.
    WriteWithTail(kRenderingCommandSetComputeParam, SetComputeParamRecord{shader, nameID, byteCount}, bytes,
                  size_t(byteCount > 0 ? byteCount : 0));
}

void CommandBufferRecorder::SetViewProjectionMatrices(const Matrix4x4f* projection, const Matrix4x4f* view)
{
    // A null matrix is stored as identity with its flag false, so a reader can tell "not given"
    // from an identity that was passed in.
    SetViewProjectionMatricesRecord record{};
    record.projection = projection ? *projection : Matrix4x4f::identity;
    record.view = view ? *view : Matrix4x4f::identity;
    record.hasProjection = projection != nullptr;
    record.hasView = view != nullptr;
    Write(kRenderingCommandSetViewProjectionMatrices, record);
}

void CommandBufferRecorder::SetRenderTarget(int32_t listIndex, int32_t targetType, int32_t nameID)
{
    // Fields not assigned below keep their value-initialised state, so no indeterminate bytes
    // reach the stream.
    SetRenderTargetRecord record{};
    record.target = {listIndex, targetType, nameID};
    record.cubeFace = -1;
    Write(kRenderingCommandSetRenderTarget, record);
}

void CommandBufferRecorder::DrawProcedural(int32_t material, int32_t pass, int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    // The matrix is fixed to identity; a test that needs another one writes the record itself.
    Write(kRenderingCommandDrawProcedural, DrawProceduralRecord{Matrix4x4f::identity, material, pass, topology, vertexCount, instanceCount, -1});
}

void CommandBufferRecorder::GetTemporaryRT(int32_t nameID, int32_t width, int32_t height)
{
    // Only name, size and filter mode are chosen here; the rest of the descriptor stays
    // value-initialised.
    GetTemporaryRTRecord record{};
    record.nameID = nameID;
    record.desc.width = width;
    record.desc.height = height;
    record.filterMode = 1;
    Write(kRenderingCommandGetTemporaryRT, record);
}

void CommandBufferRecorder::Blit(const RenderTargetListedRef& source, const RenderTargetListedRef& destination, int32_t material, int32_t pass)
{
    Write(kRenderingCommandBlit, BlitRecord{source, destination, material, pass, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0});
}

// The writes follow the numeric order of the kinds, so a new kind belongs at its code's place. The
// literal records rely on member order: a field added to or moved in a record shifts the values
// here.
void CommandBufferRecorder::WriteOneOfEveryKind(GPUFence* fence)
{
    const Matrix4x4f one = Matrix4x4f::identity;
    // Index and name are both -1, so this reference names no target; the blit, random-write,
    // shadow and update-count commands share it.
    const RenderTargetListedRef listed{-1, 0, -1};
    const RenderTargetObjectRef none{0, -1, 0};
    const float values[16] = {};
    // Renderer entries naming nothing never become nodes.
    const int32_t entry = m_Buffer.AddRendererEntry(RenderingRendererEntry{});
    Write(kRenderingCommandDrawRenderer, DrawRendererRecord{-1, 0, -1, entry});
    Write(kRenderingCommandDrawMesh, DrawMeshRecord{one, -1, 0, -1, -1, entry});
    Write(kRenderingCommandDrawProcedural, DrawProceduralRecord{one, -1, -1, 0, 3, 1, -1});
    Write(kRenderingCommandDrawProceduralIndexed, DrawProceduralIndexedRecord{0, one, -1, -1, 0, 3, 1, -1});
    Write(kRenderingCommandDrawProceduralIndirect, DrawProceduralIndirectRecord{one, -1, -1, 0, 0, 0, -1});
    Write(kRenderingCommandDrawProceduralIndexedIndirect, DrawProceduralIndexedIndirectRecord{0, one, -1, -1, 0, 0, 0, -1});
    Write(kRenderingCommandDrawMeshInstanced, DrawMeshInstancedRecord{-1, 0, -1, -1, entry});
    Write(kRenderingCommandDrawMeshInstancedIndirect, DrawMeshInstancedIndirectRecord{-1, 0, -1, 0, 0, -1, entry});
    Write(kRenderingCommandDrawOcclusionMesh, DrawOcclusionMeshRecord{0, 0, 4, 4});
    // Four bytes, the first float of values.
    SetComputeParam(0, 1, values, 4);
    Write(kRenderingCommandSetComputeTextureParam, SetComputeTextureParamRecord{0, 0, 1, 0, 0, -1, 0});
    Write(kRenderingCommandSetComputeBufferParam, SetComputeBufferParamRecord{0, 0, 1, 0});
    Write(kRenderingCommandDispatchCompute, DispatchComputeRecord{0, 0, 1, 1, 1, 0, 0});
    Write(kRenderingCommandCopyCounterValue, CopyCounterValueRecord{0, 0, 0});
    SetRenderTarget(-1);
    SetRTBuffersRecord buffers{};
    // One colour slot is counted, so only slot 0 needs its index and name set to -1.
    buffers.colorCount = 1;
    buffers.colorIndices[0] = -1;
    buffers.colorNameIDs[0] = -1;
    buffers.depthIndex = -1;
    buffers.depthNameID = -1;
    buffers.cubeFace = -1;
    Write(kRenderingCommandSetRTBuffers, buffers);
    Write(kRenderingCommandSetRandomWriteTexture, SetRandomWriteTextureRecord{1, listed});
    Write(kRenderingCommandSetRandomWriteBuffer, SetRandomWriteBufferRecord{1, 1, 0});
    Write(kRenderingCommandClearRandomWriteTargets);
    SetViewport(Rectf(0.0f, 0.0f, 4.0f, 4.0f));
    EnableScissor(Rectf(0.0f, 0.0f, 2.0f, 2.0f));
    DisableScissor();
    CopyTextureRecord copy{};
    copy.sourceIndex = -1;
    copy.sourceNameID = -1;
    copy.destinationIndex = -1;
    copy.destinationNameID = -1;
    copy.mode = 1;
    Write(kRenderingCommandCopyTexture, copy);
    Write(kRenderingCommandConvertTexture, ConvertTextureRecord{-1, 0, -1, 0});
    Blit(listed, listed);
    Write(kRenderingCommandClearRenderTarget, ClearRenderTargetRecord{ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0, 0});
    // The release below uses the same name, 7, so the pair leaves no temporary behind.
    GetTemporaryRT(7, 4, 4);
    ReleaseTemporaryRT(7);
    Write(kRenderingCommandSetSinglePassStereo, IntRecord{0});
    SetGlobalFloat(1, 1.0f);
    SetGlobalVector(1, 1.0f, 2.0f, 3.0f, 4.0f);
    Write(kRenderingCommandSetGlobalMatrix, SetGlobalMatrixRecord{1, one});
    Write(kRenderingCommandSetGlobalTexture, SetGlobalTextureRecord{1, -1, -1, -1});
    Write(kRenderingCommandSetGlobalBuffer, SetGlobalBufferRecord{1, 0});
    // The tails are 4, 8 and 16 floats, all within the 16 zeros of values; a larger matrix count
    // would read past the array.
    SetGlobalArray(kRenderingCommandSetGlobalFloatArray, 2, values, 4);
    SetGlobalArray(kRenderingCommandSetGlobalVectorArray, 3, values, 2);
    SetGlobalArray(kRenderingCommandSetGlobalMatrixArray, 4, values, 1);
    SetShaderKeyword(3, true);
    SetViewProjectionMatrices(&one, &one);
    SetGlobalDepthBias(0.0f, 0.0f);
    Write(kRenderingCommandSetShadowSamplingMode, SetShadowSamplingModeRecord{listed, 1});
    IssuePluginEvent(0, 1);
    Write(kRenderingCommandBeginSample, SampleRecord{0});
    Write(kRenderingCommandEndSample, SampleRecord{0});
    // Without a fence the stream holds 54 commands instead of 56.
    if (fence)
    {
        // The index AddFence returns ties both records to one fence, created before it is waited
        // on.
        const uint64_t index = uint64_t(m_Buffer.AddFence(*fence));
        Write(kRenderingCommandCreateGPUFence, CreateGPUFenceRecord{index, 0, 2});
        Write(kRenderingCommandWaitOnGPUFence, WaitOnGPUFenceRecord{index, 1});
    }
    Write(kRenderingCommandGenerateMips, IntRecord{0});
    Write(kRenderingCommandResolveAntiAliasedSurface, ResolveAntiAliasedSurfaceRecord{0, 0});
    Write(kRenderingCommandIssuePluginEventAndData, IssuePluginEventAndDataRecord{0, 1, 0});
    Write(kRenderingCommandIssuePluginCustomBlit, IssuePluginCustomBlitRecord{0, 0, none, none, 0, 0});
    Write(kRenderingCommandIssuePluginTextureUpdate, IssuePluginTextureUpdateRecord{0, 0, 0, 0});
    Write(kRenderingCommandSetInvertCulling, SetInvertCullingRecord{0});
    // Both read-backs share this one handle, added with a null object.
    const uint64_t callback = uint64_t(m_Buffer.AddManagedObject(nullptr));
    Write(kRenderingCommandRequestBufferAsyncReadback, RequestBufferReadbackRecord{0, 16, 0, callback});
    Write(kRenderingCommandRequestTextureAsyncReadback, RequestTextureReadbackRecord{0, 0, 0, 0, 0, 4, 4, 1, 4, callback});
    Write(kRenderingCommandSetGlobalConstantBuffer, SetGlobalConstantBufferRecord{0, 5, 0, 16});
    Write(kRenderingCommandIncrementUpdateCount, IncrementUpdateCountRecord{listed});
}
