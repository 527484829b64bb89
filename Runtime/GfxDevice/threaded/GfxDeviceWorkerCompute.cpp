// The worker's compute, read-back, random-write and null-geometry commands:
// client holders and records become the real objects they hold.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxComputeCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
// Sizes the local arrays of the create and destroy commands, and ReadRecordList limits its count
// to it.
constexpr uint32_t kWorkerMaxConstantBuffers = 16;

// Looks the program up when the command runs, not when it was sent. The client can thus name a
// holder whose program is created earlier in the same stream. A missing holder and one without a
// program both give a null handle.
ComputeProgramHandle RealProgramOf(ClientComputeProgram* holder)
{
    return {holder ? holder->real : nullptr};
}

uint32_t ReadRecordList(GfxCommandReader& reader, ClientComputeConstantBuffer* (&records)[kWorkerMaxConstantBuffers])
{
    const int32_t count = reader.ReadValue<int32_t>();
    // Keeps the count within the callers' arrays: -3 becomes 0 and 20 becomes 16.
    const uint32_t n = static_cast<uint32_t>(std::clamp<int32_t>(count, 0, kWorkerMaxConstantBuffers));
    reader.ReadArray(records, n, sizeof(void*), 8);
    return n;
}
} // namespace

// Payload values are read in the order they were written. C++ leaves the evaluation order of call
// arguments open, so no call here contains more than one read; the others go into locals first.
// Keep to this when adding a command.
bool GfxDeviceWorker::RunComputeCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_SetComputeBufferData:
        {
            auto* buffer = reader.ReadPointer<GfxBuffer>();
            const uint64_t size = reader.ReadValue<uint64_t>();
            const auto offset = static_cast<size_t>(reader.ReadValue<int64_t>());
            // The bytes come through the stream and not by address, so the client need not keep
            // its own copy until this runs.
            const uint8_t* data = ReadPixels(reader, size, false);
            m_Device.SetComputeBufferData(buffer, data, static_cast<size_t>(size), offset);
            return true;
        }
        case kGfxCmd_GetComputeBufferData:
        {
            auto* buffer = reader.ReadPointer<GfxBuffer>();
            const auto size = static_cast<size_t>(reader.ReadValue<int64_t>());
            const auto offset = static_cast<size_t>(reader.ReadValue<int64_t>());
            void* destination = reader.ReadPointer<void>();
            // Writes directly into memory the client named. The reply follows the call, so a
            // client waiting for it does not look at the destination too soon.
            m_Device.GetComputeBufferData(buffer, destination, size, offset);
            Reply();
            return true;
        }
        case kGfxCmd_SetComputeBufferCounterValue:
        {
            auto* buffer = reader.ReadPointer<GfxBuffer>();
            m_Device.SetComputeBufferCounterValue(buffer, reader.ReadValue<uint32_t>());
            return true;
        }
        case kGfxCmd_CopyComputeBufferCount:
        {
            // Source first, then destination, as in CopyBuffer below; swapping the two reads would
            // reverse the copy.
            auto* source = reader.ReadPointer<GfxBuffer>();
            auto* destination = reader.ReadPointer<GfxBuffer>();
            m_Device.CopyComputeBufferCount(source, destination, reader.ReadValue<uint32_t>());
            return true;
        }
        case kGfxCmd_CopyBuffer:
        {
            auto* source = reader.ReadPointer<GfxBuffer>();
            auto* destination = reader.ReadPointer<GfxBuffer>();
            m_Device.CopyBuffer(source, destination);
            return true;
        }
        case kGfxCmd_CreateAsyncReadbackData:
            // The record comes from the client and is filled in here; later commands reach the
            // device's object through its real field.
            if (auto* record = reader.ReadPointer<ThreadedAsyncReadbackData>())
                record->real = m_Device.CreateAsyncReadbackData();
            return true;
        case kGfxCmd_DeleteAsyncReadbackData:
            if (auto* record = reader.ReadPointer<ThreadedAsyncReadbackData>())
            {
                // The device's object goes first, because its pointer is stored in the record that
                // is freed next. No later command may name this record.
                m_Device.DeleteAsyncReadbackData(record->real);
                FreeThreadedAsyncReadbackData(record);
            }
            return true;
        case kGfxCmd_RequestAsyncReadback:
        {
            auto* record = reader.ReadPointer<ThreadedAsyncReadbackData>();
            const auto request = reader.ReadBlockOf<AsyncReadbackRequest>(8);
            const int32_t index = reader.ReadValue<int32_t>();
            // Tested after the whole payload has been read, so that a null record leaves the
            // stream at the next command.
            if (!record)
                return true;
            m_Device.RequestAsyncReadback(record->real, request);
            // A request that ends at once is published at once.
            const uint32_t status = record->real ? record->real->GetStatus() : kAsyncReadbackFailed;
            // A request still in flight is left to UpdateAsyncReadbackData. A record without a
            // real object is published as failed at once, so its request does not stay open for
            // ever.
            if (status != kAsyncReadbackInFlight)
                record->PublishCompletion(index, status);
            return true;
        }
        case kGfxCmd_UpdateAsyncReadbackData:
        {
            auto* record = reader.ReadPointer<ThreadedAsyncReadbackData>();
            const bool wait = reader.ReadFlag();
            const int32_t index = reader.ReadValue<int32_t>();
            if (record)
            {
                m_Device.UpdateAsyncReadbackData(record->real, wait);
                // Published whatever the status, after the device has updated it. A missing real
                // object reports failure here too.
                record->PublishCompletion(index, record->real ? record->real->GetStatus() : kAsyncReadbackFailed);
            }
            // Outside the record test on purpose: a client that asked to wait needs its reply even
            // when the record is null. It comes after publishing, so the client wakes to the new
            // status.
            if (wait)
                Reply();
            return true;
        }
        case kGfxCmd_SetRandomWriteTargetTexture:
        {
            const int32_t index = reader.ReadValue<int32_t>();
            m_Device.SetRandomWriteTargetTexture(index, reader.ReadValue<uint32_t>());
            return true;
        }
        case kGfxCmd_SetRandomWriteTargetBuffer:
        {
            const int32_t index = reader.ReadValue<int32_t>();
            m_Device.SetRandomWriteTargetBuffer(index, reader.ReadValue<int32_t>());
            return true;
        }
        case kGfxCmd_ClearRandomWriteTargets:
            m_Device.ClearRandomWriteTargets();
            return true;
        case kGfxCmd_CreateComputeProgram:
        {
            // Mirrors the layout of the block in the stream, which is copied over it whole.
            // Changing a field's order or size here means changing the writer as well.
            struct
            {
                ClientComputeProgram* holder;
                int64_t nameBytes;
                int64_t byteCount;
            } block;
            std::memcpy(&block, reader.ReadBlock(sizeof(block), 8), sizeof(block));
            // The name is read merely to step over it; the device is not given it. Without this
            // the code bytes would be taken from the wrong place.
            if (block.nameBytes > 0)
                reader.ReadBytesInPlace(static_cast<uint32_t>(block.nameBytes));
            const uint64_t size = block.byteCount > 0 ? static_cast<uint64_t>(block.byteCount) : 0;
            const uint8_t* code = ReadPixels(reader, size, false);
            const ComputeProgramHandle program = m_Device.CreateComputeProgram(code, static_cast<size_t>(size));
            // From here on RealProgramOf finds the program for the commands that follow. If
            // creation gave a null object, they pass a null handle.
            if (block.holder)
                block.holder->real = program.object;
            return true;
        }
        case kGfxCmd_DestroyComputeProgram:
            if (auto* holder = reader.ReadPointer<ClientComputeProgram>())
            {
                ComputeProgramHandle program = RealProgramOf(holder);
                // A holder whose program was never made skips the device call but is still freed
                // below.
                if (program.object)
                    m_Device.DestroyComputeProgram(program);
                FreeClientComputeProgram(holder);
            }
            return true;
        case kGfxCmd_ResolveComputeProgramResources:
        {
            // Five 64-bit words are taken from the stream although just the first, the holder's
            // address, is used; reading fewer would leave the rest to be mistaken for the next
            // command.
            uint64_t block[5];
            std::memcpy(block, reader.ReadBlock(sizeof(block), 8), sizeof(block));
            m_Device.ResolveComputeProgramResources(RealProgramOf(reinterpret_cast<ClientComputeProgram*>(block[0])));
            Reply();
            return true;
        }
        case kGfxCmd_CreateComputeConstantBuffers:
        {
            ClientComputeConstantBuffer* records[kWorkerMaxConstantBuffers] = {};
            const uint32_t n = ReadRecordList(reader, records);
            uint32_t sizes[kWorkerMaxConstantBuffers] = {};
            void* real[kWorkerMaxConstantBuffers] = {};
            // A null record keeps its place with size 0, so that sizes, real and records continue
            // to match by index.
            for (uint32_t i = 0; i < n; ++i)
                sizes[i] = records[i] ? static_cast<uint32_t>(records[i]->size) : 0;
            m_Device.CreateComputeConstantBuffers(static_cast<int32_t>(n), sizes, real);
            // The device's results are copied back into the client's records, where the update and
            // destroy commands look for them.
            for (uint32_t i = 0; i < n; ++i)
                if (records[i])
                    records[i]->real = real[i];
            return true;
        }
        case kGfxCmd_DestroyComputeConstantBuffers:
        {
            ClientComputeConstantBuffer* records[kWorkerMaxConstantBuffers] = {};
            const uint32_t n = ReadRecordList(reader, records);
            void* real[kWorkerMaxConstantBuffers] = {};
            for (uint32_t i = 0; i < n; ++i)
            {
                // The real pointer is saved before the record is freed. The device then destroys
                // the whole set in one call, working from the local array.
                real[i] = records[i] ? records[i]->real : nullptr;
                FreeClientComputeConstantBuffer(records[i]);
            }
            m_Device.DestroyComputeConstantBuffers(static_cast<int32_t>(n), real);
            return true;
        }
        case kGfxCmd_SetComputeProgram:
            // Remembered for UpdateComputeResources. A null holder sets it to null, and the device
            // is told the same.
            m_ComputeProgram = RealProgramOf(reader.ReadPointer<ClientComputeProgram>()).object;
            m_Device.SetComputeProgram({m_ComputeProgram});
            return true;
        case kGfxCmd_UpdateComputeConstantBuffers:
        {
            GfxComputeConstantBufferCommand command;
            // The scratch array is lent to the reader for this command, so it must not be resized
            // before the device call below.
            ReadComputeConstantBuffersCommand(reader, m_ScratchData, command);
            for (int32_t i = 0; i < command.count; ++i)
            {
                // Constant buffers are client records; a buffer bound by id passes as it is.
                auto* record = static_cast<ClientComputeConstantBuffer*>(command.handles[i]);
                // The cast alone reads nothing. The record is dereferenced only after the bind
                // point shows that the handle is not a buffer id, since following an id as a
                // pointer would read arbitrary memory.
                if (record && !IsComputeBufferBinding(command.bindPoints[i]))
                    command.handles[i] = record->real;
            }
            m_Device.UpdateComputeConstantBuffers(command.count, command.handles, &command.update);
            // Released after the device call, so the writer cannot reuse the command's stream
            // space while the device may still be reading from it.
            reader.Release();
            m_ScratchData.clear();
            return true;
        }
        case kGfxCmd_UpdateComputeResources:
        {
            // The command carries no program: the resources are those of the
            // program set last, as a dispatch sets them.
            ComputeShaderKernelState state{};
            ReadComputeResourcesCommand(reader, state);
            state.program = {m_ComputeProgram};
            m_Device.UpdateComputeResources(state.program, &state);
            return true;
        }
        case kGfxCmd_DispatchComputeProgram:
        {
            // Takes its program from the command itself and neither uses nor changes the one
            // remembered by SetComputeProgram.
            const ComputeProgramHandle program = RealProgramOf(reader.ReadPointer<ClientComputeProgram>());
            const int32_t x = reader.ReadValue<int32_t>();
            const int32_t y = reader.ReadValue<int32_t>();
            const int32_t z = reader.ReadValue<int32_t>();
            m_Device.DispatchComputeProgram(program, x, y, z);
            return true;
        }
        case kGfxCmd_DispatchComputeProgramIndirect:
        {
            const ComputeProgramHandle program = RealProgramOf(reader.ReadPointer<ClientComputeProgram>());
            // The buffer with the group counts is named by id, not by pointer, and the value read
            // next is passed along with it. No counts travel in the stream.
            const uint32_t buffer = reader.ReadValue<uint32_t>();
            m_Device.DispatchComputeProgramIndirect(program, buffer, reader.ReadValue<uint32_t>());
            return true;
        }
        case kGfxCmd_DrawNullGeometry:
        {
            // The null-geometry draws carry a topology and counts but no vertex streams or
            // declaration.
            const auto topology = static_cast<GfxPrimitiveType>(reader.ReadValue<int32_t>());
            const int32_t vertexCount = reader.ReadValue<int32_t>();
            m_Device.DrawNullGeometry(topology, vertexCount, reader.ReadValue<int32_t>());
            return true;
        }
        case kGfxCmd_DrawNullGeometryIndirect:
        {
            const auto topology = static_cast<GfxPrimitiveType>(reader.ReadValue<int32_t>());
            // The argument buffer arrives as a pointer here, whereas
            // DrawNullGeometryIndexedIndirect names its own by a 32-bit id.
            auto* args = reader.ReadPointer<GfxBuffer>();
            m_Device.DrawNullGeometryIndirect(topology, args, reader.ReadValue<uint32_t>());
            return true;
        }
        case kGfxCmd_DrawNullGeometryIndexed:
        {
            const auto topology = static_cast<GfxPrimitiveType>(reader.ReadValue<int32_t>());
            auto* indices = reader.ReadPointer<GfxBuffer>();
            // Index count, instance count and one last integer follow the index buffer in this
            // order. All are 32 bits wide, so a mix-up would go unnoticed by the reader and just
            // draw wrongly.
            const int32_t indexCount = reader.ReadValue<int32_t>();
            const int32_t instanceCount = reader.ReadValue<int32_t>();
            m_Device.DrawNullGeometryIndexed(topology, indices, indexCount, instanceCount, reader.ReadValue<int32_t>());
            return true;
        }
        case kGfxCmd_DrawNullGeometryIndexedIndirect:
        {
            const auto topology = static_cast<GfxPrimitiveType>(reader.ReadValue<int32_t>());
            // Two different forms in one command: the index buffer is a pointer, the argument
            // buffer a 32-bit id. Their widths differ, so the reads cannot be exchanged.
            auto* indices = reader.ReadPointer<GfxBuffer>();
            const uint32_t buffer = reader.ReadValue<uint32_t>();
            m_Device.DrawNullGeometryIndexedIndirect(topology, indices, buffer, reader.ReadValue<uint32_t>());
            return true;
        }
        default:
            return false;
    }
}
