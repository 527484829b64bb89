// The worker's side of the client's dynamic geometry: a released chunk is copied
// piece by piece into a chunk of the real device's DynamicVBO and released there.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

bool GfxDeviceWorker::RunDynamicVBOCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_DynamicVBOReleaseChunk:
        {
            const GfxDynamicVBOChunkBlock block = reader.ReadBlockOf<GfxDynamicVBOChunkBlock>(8);
            DynamicVBO& vbo = m_Device.GetDynamicVBO();
            void* vertices = nullptr;
            void* indices = nullptr;
            const bool chunk = m_Device.IsValidState() &&
                               vbo.GetChunk(block.vertexStride, block.actualVertices, block.indexStride, block.actualIndices,
                                            static_cast<GfxPrimitiveType>(block.renderMode), &vertices, &indices);
            // Without a chunk the bytes are read and dropped.
            reader.ReadStreamed(chunk ? vertices : nullptr, static_cast<uint64_t>(block.actualVertices) * block.vertexStride);
            if (block.actualIndices > 0)
                reader.ReadStreamed(chunk ? indices : nullptr, static_cast<uint64_t>(block.actualIndices) * block.indexStride);
            if (chunk)
                vbo.ReleaseChunk(block.actualVertices, block.actualIndices);
            return true;
        }
        case kGfxCmd_DynamicVBODrawChunk:
        {
            VertexDeclaration* declaration = reader.ReadPointer<VertexDeclaration>();
            if (m_Device.IsValidState())
                m_Device.GetDynamicVBO().DrawChunk(declaration);
            return true;
        }
        case kGfxCmd_DynamicVBOReleaseDeviceBuffers:
            m_Device.GetDynamicVBO().ReleaseDeviceBuffers();
            return true;
        default:
            return false;
    }
}
