// The client's compute buffers and programs, asynchronous read-back,
// random-write targets and draws without geometry. Programs, constant
// buffers and read-backs are client records that the worker fills in.
#include <algorithm>
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxClientCommandHelpers.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxComputeCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// At most this many constant buffers per call.
constexpr int32_t kMaxComputeConstantBuffers = 16;

// Unwraps a client handle: its object points to the client's holder, and the holder's real is the
// device's own program. With a render thread the worker fills real only when it reaches the create
// command, so call this where the caller has the device and earlier commands have run. An empty
// handle gives an empty handle.
ComputeProgramHandle RealProgram(ComputeProgramHandle program)
{
    const auto* holder = static_cast<const ClientComputeProgram*>(program.object);
    return {holder ? holder->real : nullptr};
}
} // namespace

// Uploads bytes by value: the stream takes a copy of the data, so the caller may reuse its memory
// after the call. The direct path hands the caller's pointer to the real device.
void GfxDeviceClient::SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    // Called before the path is chosen, so the call is noted whether it is written or made
    // directly.
    NoteUnrecordable();
    if (!Writes(kGfxCmd_SetComputeBufferData))
        return m_Real->SetComputeBufferData(buffer, data, size, offset);
    // On the stream path a null source, or a size that FitsGfxDataBlock refuses, writes nothing at
    // all. The test must come before WriteCommand, because a command without its arguments would
    // put the reader of the stream out of step.
    if (!data || !FitsGfxDataBlock(size))
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetComputeBufferData);
    writer.WritePointer(buffer);
    // Size and offset are widened to 64 bits, so the command has the same layout whatever the
    // width of size_t. The reader takes the values in the order they are written here.
    writer.WriteValue<uint64_t>(size);
    writer.WriteValue<int64_t>(static_cast<int64_t>(offset));
    writer.WriteData(data, size, false);
    writer.Submit();
}

// Reads a buffer back through a command that is answered. The direct path is also taken when the
// command could be written but SendsAnsweredCommand declines; that test runs only if Writes has
// agreed.
void GfxDeviceClient::GetComputeBufferData(GfxBuffer* buffer, void* dest, size_t size, size_t offset)
{
    if (!Writes(kGfxCmd_GetComputeBufferData) || !SendsAnsweredCommand())
        return m_Real->GetComputeBufferData(buffer, dest, size, offset);
    GfxCommandWriter writer = AnsweredCommandWriter();
    writer.WriteCommand(kGfxCmd_GetComputeBufferData);
    writer.WritePointer(buffer);
    writer.WriteValue<int64_t>(static_cast<int64_t>(size));
    writer.WriteValue<int64_t>(static_cast<int64_t>(offset));
    // The address of dest travels, not a copy, so dest must stay valid, with room for size bytes,
    // until the command has been answered.
    writer.WritePointer(dest);
    SubmitAnsweredCommand(writer);
}

// Writes the command without submitting it: it stays in the stream, in order, and goes out with a
// later submit. The two copy operations below do the same.
void GfxDeviceClient::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (!Writes(kGfxCmd_SetComputeBufferCounterValue))
        return m_Real->SetComputeBufferCounterValue(buffer, value);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetComputeBufferCounterValue);
    writer.WritePointer(buffer);
    writer.WriteValue(value);
}

// The destination offset is written after both buffer pointers; the source must come first, since
// the two pointers look alike to the reader.
void GfxDeviceClient::CopyComputeBufferCount(GfxBuffer* src, GfxBuffer* dst, uint32_t dstOffset)
{
    if (!Writes(kGfxCmd_CopyComputeBufferCount))
        return m_Real->CopyComputeBufferCount(src, dst, dstOffset);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_CopyComputeBufferCount);
    writer.WritePointer(src);
    writer.WritePointer(dst);
    writer.WriteValue(dstOffset);
}

void GfxDeviceClient::CopyBuffer(GfxBuffer* src, GfxBuffer* dst)
{
    if (!Writes(kGfxCmd_CopyBuffer))
        return m_Real->CopyBuffer(src, dst);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_CopyBuffer);
    writer.WritePointer(src);
    writer.WritePointer(dst);
}

// Returns the client's record at once, even though the real read-back object behind it may not
// exist yet. Null comes back only when the record cannot be allocated, and then no command is
// written.
GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    ThreadedAsyncReadbackData* data = AllocThreadedAsyncReadbackData();
    if (!data)
        return nullptr;
    if (!Writes(kGfxCmd_CreateAsyncReadbackData))
    {
        // Without a command there is no worker to fill the record in, so the real object is stored
        // here. It can be null, which the request and update paths below report as a failed
        // read-back.
        data->real = m_Real->CreateAsyncReadbackData();
        return data;
    }
    WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_CreateAsyncReadbackData, data, true);
    return data;
}

// Gives up the record and the real object behind it. Null is ignored.
void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    auto* record = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!record)
        return;
    // The record is not freed here: this command and earlier ones still name it by address, and
    // the worker reaches them later. The caller must not use the record after this call.
    if (Writes(kGfxCmd_DeleteAsyncReadbackData))
        return WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_DeleteAsyncReadbackData, record, true);
    // The real object goes first, because its pointer is read from the record that the next line
    // frees.
    m_Real->DeleteAsyncReadbackData(record->real);
    FreeThreadedAsyncReadbackData(record);
}

// Starts a read-back into the record. On the direct path the status is copied from the real object
// straight after the request; on the stream path the client sets it to in flight itself and learns
// the outcome through UpdateAsyncReadbackData.
void GfxDeviceClient::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequest& request)
{
    auto* record = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!record)
        return;
    if (!Writes(kGfxCmd_RequestAsyncReadback))
    {
        m_Real->RequestAsyncReadback(record->real, request);
        record->SetStatus(record->real ? record->real->GetStatus() : kAsyncReadbackFailed);
        return;
    }
    // Each written request gets a new number, which travels with it and with later updates, so an
    // outcome can be matched to the latest request. If a record at 4 is requested again, the
    // command carries 5, and an outcome for 4 is out of date.
    ++record->requestIndex;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_RequestAsyncReadback);
    writer.WritePointer(record);
    // The request is copied into the stream as one block, so the caller's structure need not
    // outlive the call.
    writer.WriteBlockOf(request, 8);
    writer.WriteValue(record->requestIndex);
    writer.Submit();
    record->SetStatus(kAsyncReadbackInFlight);
}

// Refreshes the status the client sees. With a worker it first takes an outcome that is already
// there, and writes a command only while the request is still in flight, so polling a finished
// read-back costs nothing in the stream.
void GfxDeviceClient::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    auto* record = static_cast<ThreadedAsyncReadbackData*>(data);
    if (!record)
        return;
    if (!Writes(kGfxCmd_UpdateAsyncReadbackData))
    {
        m_Real->UpdateAsyncReadbackData(record->real, wait);
        record->SetStatus(record->real ? record->real->GetStatus() : kAsyncReadbackFailed);
        return;
    }
    // The worker's outcome of the latest request needs no command.
    record->TakeCompletedStatus();
    if (record->GetStatus() != kAsyncReadbackInFlight)
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UpdateAsyncReadbackData);
    writer.WritePointer(record);
    writer.WriteFlag(wait);
    writer.WriteValue(record->requestIndex);
    // Without wait the command is only submitted, and its outcome is picked up by a later call.
    // With wait the client blocks until the worker has caught up and then takes the outcome again,
    // since the one taken above was too early.
    if (!wait)
        return writer.Submit();
    SubmitAndWait();
    record->TakeCompletedStatus();
}

// Binds a texture as a random-write target. The flag is raised before the path is chosen, whatever
// the index or id, so HasActiveRandomWriteTarget can answer without asking the device or waiting
// for the worker.
void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    m_RandomWriteTargetSet = true;
    if (!Writes(kGfxCmd_SetRandomWriteTargetTexture))
        return m_Real->SetRandomWriteTargetTexture(index, texture);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetRandomWriteTargetTexture);
    writer.WriteValue(index);
    writer.WriteValue(texture);
}

// Shares the flag with the texture variant but has a command of its own, as a buffer is named by a
// 32-bit id and not by a TextureID.
void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, int32_t bufferId)
{
    m_RandomWriteTargetSet = true;
    if (!Writes(kGfxCmd_SetRandomWriteTargetBuffer))
        return m_Real->SetRandomWriteTargetBuffer(index, bufferId);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetRandomWriteTargetBuffer);
    writer.WriteValue(index);
    writer.WriteValue(bufferId);
}

// Drops the flag for all indices together; no count of bound targets is kept, so after two sets
// one clear is enough to make the query answer false.
void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargetSet = false;
    if (!Writes(kGfxCmd_ClearRandomWriteTargets))
        return m_Real->ClearRandomWriteTargets();
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ClearRandomWriteTargets);
}

bool GfxDeviceClient::HasActiveRandomWriteTarget()
{
    return m_RandomWriteTargetSet;
}

// Returns a handle to a client holder straight away; callers pass it to the other compute calls
// before the real program exists, and stream order makes the worker fill it in first. An empty
// handle means that the holder could not be allocated.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    NoteUnrecordable();
    ClientComputeProgram* holder = AllocClientComputeProgram();
    if (!holder)
        return {};
    if (!Writes(kGfxCmd_CreateComputeProgram))
    {
        holder->real = m_Real->CreateComputeProgram(code, size).object;
        return {holder};
    }
    // Null code, or a size too large for a data block, is sent as zero bytes and the command is
    // still written. For example, null code with size 512 gives the block {holder, 0, 0}, and the
    // caller still gets a handle it has to destroy.
    const size_t bytes = code && FitsGfxDataBlock(size) ? size : 0;
    struct
    {
        uint64_t holder;
        int64_t nameBytes;
        int64_t byteCount;
    } block{reinterpret_cast<uint64_t>(holder), 0, static_cast<int64_t>(bytes)};
    // Three 8-byte fields leave no padding: 8 + 8 + 8 = 24. The block is copied into the stream as
    // raw bytes, so a changed field must be changed for its reader too.
    static_assert(sizeof(block) == 24);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_CreateComputeProgram);
    writer.WriteBlockOf(block, 8);
    writer.WriteData(code, bytes, false);
    writer.Submit();
    return {holder};
}

// Takes the handle by reference and empties it, so a second destroy through the same variable does
// nothing. Other copies of the handle are not cleared.
void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    auto* holder = static_cast<ClientComputeProgram*>(program.object);
    if (!holder)
        return;
    program.object = nullptr;
    // As with read-backs, the holder outlives this call on the stream path, because commands
    // written earlier still point to it. Freeing it here would pull it away from the worker.
    if (Writes(kGfxCmd_DestroyComputeProgram))
        return WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_DestroyComputeProgram, holder, true);
    ComputeProgramHandle real{holder->real};
    m_Real->DestroyComputeProgram(real);
    FreeClientComputeProgram(holder);
}

// Blocks until the worker has handled the command, so whatever it resolves is in place on return.
// The direct path needs no wait.
void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program)
{
    if (!Writes(kGfxCmd_ResolveComputeProgramResources))
        return m_Real->ResolveComputeProgramResources(RealProgram(program));
    // The command's block is five 64-bit words, 40 bytes, of which only the first, the holder's
    // address, is set.
    const uint64_t block[5] = {reinterpret_cast<uint64_t>(program.object), 0, 0, 0, 0};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_ResolveComputeProgramResources);
    writer.WriteBlockOf(block, 8);
    SubmitAndWait();
}

// Creates one client record per buffer and writes the records to handles, on both paths. The count
// is clamped to 0..16: with 20 requested, handles[0] to handles[15] are written and the rest are
// left as they were.
void GfxDeviceClient::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** handles)
{
    const int32_t n = std::clamp(count, 0, kMaxComputeConstantBuffers);
    if (!handles || !sizes)
        return;
    ClientComputeConstantBuffer* records[kMaxComputeConstantBuffers] = {};
    // The records are allocated before the path is chosen, so the caller has its handles at once.
    // Each record is given its size here, which is why the command below carries no sizes.
    for (int32_t i = 0; i < n; ++i)
        handles[i] = records[i] = AllocClientComputeConstantBuffer(static_cast<int32_t>(sizes[i]));
    if (!Writes(kGfxCmd_CreateComputeConstantBuffers))
    {
        void* real[kMaxComputeConstantBuffers] = {};
        m_Real->CreateComputeConstantBuffers(n, sizes, real);
        // A record that could not be allocated is null and is skipped, so one failure does not
        // disturb the pairing of records and real buffers by index.
        for (int32_t i = 0; i < n; ++i)
            if (records[i])
                records[i]->real = real[i];
        return;
    }
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_CreateComputeConstantBuffers);
    writer.WriteValue(n);
    // The local array is copied into the stream, but the records it points to are not: the worker
    // writes the real buffers into those very records.
    writer.WriteArray(records, static_cast<uint32_t>(n), sizeof(void*), 8);
    writer.Submit();
}

// Destroys up to 16 buffers and clears the caller's entries. The stream path sends the records'
// addresses and leaves the records alive for commands still ahead of this one.
void GfxDeviceClient::DestroyComputeConstantBuffers(int32_t count, void** handles)
{
    const int32_t n = std::clamp(count, 0, kMaxComputeConstantBuffers);
    if (!handles)
        return;
    if (Writes(kGfxCmd_DestroyComputeConstantBuffers))
    {
        GfxCommandWriter writer(*m_CurrentStream);
        writer.WriteCommand(kGfxCmd_DestroyComputeConstantBuffers);
        writer.WriteValue(n);
        writer.WriteArray(handles, static_cast<uint32_t>(n), sizeof(void*), 8);
        writer.Submit();
    }
    else
    {
        void* real[kMaxComputeConstantBuffers] = {};
        for (int32_t i = 0; i < n; ++i)
        {
            auto* record = static_cast<ClientComputeConstantBuffer*>(handles[i]);
            // The real pointer has to be collected before the record is freed on the next line. A
            // null entry passes on as null, so the positions still match.
            real[i] = record ? record->real : nullptr;
            FreeClientComputeConstantBuffer(record);
        }
        m_Real->DestroyComputeConstantBuffers(n, real);
    }
    // Cleared last, because both branches above read the records from handles. Only the n clamped
    // entries are cleared.
    std::fill(handles, handles + n, nullptr);
}

// No command carries a uniform: the real device takes it inside a bracket,
// after everything recorded before.
void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, uint32_t offset, size_t size, const void* data)
{
    AcquireContext();
    // The program is unwrapped inside the bracket. Before AcquireContext returns, the worker may
    // not have run the create command, and the holder's real could still be null.
    m_Real->SetComputeUniform(RealProgram(program), offset, size, data);
    ReleaseContext();
}

// Passes new constant-buffer contents on. The stream path writes the client's handles as they are;
// the direct path has to translate them to the device's own first.
void GfxDeviceClient::UpdateComputeConstantBuffers(int32_t count, void** handles, const void* data)
{
    const auto* update = static_cast<const ComputeConstantBufferUpdate*>(data);
    if (Writes(kGfxCmd_UpdateComputeConstantBuffers))
    {
        GfxCommandWriter writer(*m_CurrentStream);
        return WriteComputeConstantBuffersCommand(writer, count, handles, update);
    }
    // Constant buffers are client records; a buffer bound by id passes as it is.
    void* real[kMaxComputeConstantBuffers] = {};
    // Null handles or null data make the count 0, so the loop cannot read through them, and the
    // real device is still called with zero buffers.
    const int32_t n = handles && update ? std::clamp(count, 0, kMaxComputeConstantBuffers) : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const bool byId = update->bindPoints && IsComputeBufferBinding(update->bindPoints[i]);
        const auto* record = static_cast<const ClientComputeConstantBuffer*>(handles[i]);
        // With two entries, the first bound by id and the second a record, real[0] is handles[0]
        // unchanged and real[1] is the record's real pointer. A null entry stays null.
        real[i] = byId || !record ? handles[i] : record->real;
    }
    m_Real->UpdateComputeConstantBuffers(n, real, data);
}

// Hands over a kernel's state. Null state writes no command, while the direct path passes the null
// on. The command is built from the state alone, including the program that the state names.
void GfxDeviceClient::UpdateComputeResources(ComputeProgramHandle program, const void* resources)
{
    const auto* state = static_cast<const ComputeShaderKernelState*>(resources);
    if (Writes(kGfxCmd_UpdateComputeResources))
    {
        if (!state)
            return;
        GfxCommandWriter writer(*m_CurrentStream);
        return WriteComputeResourcesCommand(writer, *state);
    }
    if (!state)
        return m_Real->UpdateComputeResources(RealProgram(program), nullptr);
    // The state names the client's program handle; the real device gets its own.
    ComputeShaderKernelState real = *state;
    real.program = RealProgram(state->program);
    m_Real->UpdateComputeResources(RealProgram(program), &real);
}

// The command carries the holder's address and not the real program, which the client may not know
// yet; the worker unwraps it when the create command has already run. The dispatches below do the
// same.
void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (!Writes(kGfxCmd_SetComputeProgram))
        return m_Real->SetComputeProgram(RealProgram(program));
    WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_SetComputeProgram, program.object, false);
}

// Runs a program over x, y and z groups. The counts are passed on unchecked in both paths.
void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, int32_t x, int32_t y, int32_t z)
{
    if (!Writes(kGfxCmd_DispatchComputeProgram))
        return m_Real->DispatchComputeProgram(RealProgram(program), x, y, z);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DispatchComputeProgram);
    writer.WritePointer(program.object);
    writer.WriteValue(x);
    writer.WriteValue(y);
    writer.WriteValue(z);
    writer.Submit();
}

// The group counts come from a buffer, named by id, so the client never sees them; only the id and
// the offset into that buffer travel.
void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, uint32_t argsBufferId, uint32_t argsOffset)
{
    if (!Writes(kGfxCmd_DispatchComputeProgramIndirect))
        return m_Real->DispatchComputeProgramIndirect(RealProgram(program), argsBufferId, argsOffset);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
    writer.WritePointer(program.object);
    writer.WriteValue(argsBufferId);
    writer.WriteValue(argsOffset);
    writer.Submit();
}

// Draws without vertex buffers. In the four draws of this kind the topology is written as a 32-bit
// integer, which fixes its width in the stream whatever type the enumeration uses.
void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    if (!Writes(kGfxCmd_DrawNullGeometry))
        return m_Real->DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawNullGeometry);
    writer.WriteValue(static_cast<int32_t>(topology));
    writer.WriteValue(vertexCount);
    writer.WriteValue(instanceCount);
    writer.Submit();
}

// The argument buffer is passed by pointer here, so it must outlive the command; the indexed
// indirect draw below names its argument buffer by id instead.
void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* args, uint32_t argsOffset)
{
    if (!Writes(kGfxCmd_DrawNullGeometryIndirect))
        return m_Real->DrawNullGeometryIndirect(topology, args, argsOffset);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawNullGeometryIndirect);
    writer.WriteValue(static_cast<int32_t>(topology));
    writer.WritePointer(args);
    writer.WriteValue(argsOffset);
    writer.Submit();
}

// The two counts and the first index follow the index-buffer pointer in parameter order. All three
// are 32-bit integers, so a swap would go unnoticed by the compiler.
void GfxDeviceClient::DrawNullGeometryIndexed(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                                              int32_t firstIndex)
{
    if (!Writes(kGfxCmd_DrawNullGeometryIndexed))
        return m_Real->DrawNullGeometryIndexed(topology, indexBuffer, indexCount, instanceCount, firstIndex);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawNullGeometryIndexed);
    writer.WriteValue(static_cast<int32_t>(topology));
    writer.WritePointer(indexBuffer);
    writer.WriteValue(indexCount);
    writer.WriteValue(instanceCount);
    writer.WriteValue(firstIndex);
    writer.Submit();
}

// Mixes both ways of naming a buffer: the index buffer goes as a pointer, the argument buffer as
// an id.
void GfxDeviceClient::DrawNullGeometryIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, uint32_t argsBufferId,
                                                      uint32_t argsOffset)
{
    if (!Writes(kGfxCmd_DrawNullGeometryIndexedIndirect))
        return m_Real->DrawNullGeometryIndexedIndirect(topology, indexBuffer, argsBufferId, argsOffset);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DrawNullGeometryIndexedIndirect);
    writer.WriteValue(static_cast<int32_t>(topology));
    writer.WritePointer(indexBuffer);
    writer.WriteValue(argsBufferId);
    writer.WriteValue(argsOffset);
    writer.Submit();
}
