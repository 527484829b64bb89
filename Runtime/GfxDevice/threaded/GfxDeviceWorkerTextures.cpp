// The worker's texture uploads, copies and native textures.
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxTextureCommandBlocks.h"

namespace
{
template <size_t N>
void ReadWords(GfxCommandReader& reader, int32_t (&words)[N])
{
    std::memcpy(words, reader.ReadBlock(sizeof(words), 4), sizeof(words));
}

uint32_t Unsigned(int32_t word)
{
    return static_cast<uint32_t>(word);
}
} // namespace

const uint8_t* GfxDeviceWorker::ReadPixels(GfxCommandReader& reader, uint64_t size, bool byReference)
{
    m_ScratchData.resize(byReference || size > 0xFFFFFFFFull ? 0 : static_cast<size_t>(size));
    return static_cast<const uint8_t*>(reader.ReadDataPointer(size, byReference, m_ScratchData.data()));
}

bool GfxDeviceWorker::RunTextureCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_UploadTexture2D:
        {
            int32_t w[9];
            ReadWords(reader, w);
            const uint32_t flags = Unsigned(w[7]);
            const uint8_t* data = ReadPixels(reader, Unsigned(w[2]), (flags & kGfxTextureUploadByReference) != 0);
            m_Device.UploadTexture2D(Unsigned(w[0]), w[1], data, Unsigned(w[2]), w[3], w[4], w[5], w[6], flags);
            return true;
        }
        case kGfxCmd_UploadTextureSubData2D:
        {
            int32_t w[9];
            ReadWords(reader, w);
            const uint8_t* data = ReadPixels(reader, Unsigned(w[1]), false);
            m_Device.UploadTextureSubData2D(Unsigned(w[0]), w[2], data, Unsigned(w[1]), w[3], w[4], w[5], w[6], w[7], w[8]);
            return true;
        }
        case kGfxCmd_UploadTextureCube:
        {
            int32_t w[7];
            ReadWords(reader, w);
            const uint32_t flags = Unsigned(w[5]);
            const uint8_t* data = ReadPixels(reader, Unsigned(w[1]), (flags & kGfxTextureUploadByReference) != 0);
            m_Device.UploadTextureCube(Unsigned(w[0]), data, Unsigned(w[1]), w[2], w[3], w[4], flags);
            return true;
        }
        case kGfxCmd_UploadTexture3D:
        {
            int32_t w[8];
            ReadWords(reader, w);
            const uint32_t flags = Unsigned(w[7]);
            const uint8_t* data = ReadPixels(reader, Unsigned(w[1]), (flags & kGfxTextureUploadByReference) != 0);
            m_Device.UploadTexture3D(Unsigned(w[0]), data, Unsigned(w[1]), w[2], w[3], w[4], w[5], w[6], flags);
            return true;
        }
        case kGfxCmd_UploadTexture2DArray:
        case kGfxCmd_UploadTextureCubeArray:
        {
            const auto block = reader.ReadBlockOf<GfxTextureArrayBlock>(8);
            const uint32_t flags = Unsigned(block.flags);
            const uint8_t* data = ReadPixels(reader, block.byteCount, (flags & kGfxTextureUploadByReference) != 0);
            const auto size = static_cast<size_t>(block.byteCount);
            if (id == kGfxCmd_UploadTexture2DArray)
                m_Device.UploadTexture2DArray(Unsigned(block.texture), data, size, block.a, block.b, block.c, block.format, block.mipCount, flags);
            else
                m_Device.UploadTextureCubeArray(Unsigned(block.texture), data, size, block.a, block.b, block.format, block.mipCount, flags);
            return true;
        }
        case kGfxCmd_DeleteTexture:
            m_Device.DeleteTexture(Unsigned(reader.ReadValue<int32_t>()));
            return true;
        case kGfxCmd_CreateSparseTexture:
        {
            const auto block = reader.ReadBlockOf<GfxSparseTextureBlock>(8);
            auto* tile = reinterpret_cast<int32_t*>(block.result);
            int32_t tileWidth = 0;
            int32_t tileHeight = 0;
            m_Device.CreateSparseTexture(Unsigned(block.texture), block.width, block.height, block.format, block.mipCount, tileWidth,
                                         tileHeight);
            if (tile)
            {
                tile[0] = tileWidth;
                tile[1] = tileHeight;
            }
            Reply();
            return true;
        }
        case kGfxCmd_CaptureScreenshot:
        {
            const auto block = reader.ReadBlockOf<GfxScreenshotBlock>(8);
            const bool captured = m_Device.CaptureScreenshot(block.left, block.bottom, block.width, block.height,
                                                             reinterpret_cast<uint8_t*>(block.destination));
            if (auto* result = reinterpret_cast<uint8_t*>(block.result))
                *result = captured ? 1 : 0;
            Reply();
            return true;
        }
        case kGfxCmd_ReadPixels:
        {
            const auto block = reader.ReadBlockOf<GfxReadPixelsBlock>(8);
            auto* image = reinterpret_cast<ImageReference*>(block.image);
            const bool read = image && m_Device.ReadPixels(*image, block.left, block.bottom, block.width, block.height, block.destX, block.destY);
            if (auto* result = reinterpret_cast<uint8_t*>(block.result))
                *result = read ? 1 : 0;
            Reply();
            return true;
        }
        case kGfxCmd_UploadSparseTextureTile:
        {
            int32_t w[6];
            ReadWords(reader, w);
            const uint32_t bytes = Unsigned(w[4]);
            const uint8_t* data = bytes ? ReadPixels(reader, bytes, false) : nullptr;
            m_Device.UploadSparseTextureTile(Unsigned(w[0]), w[1], w[2], w[3], data, bytes);
            return true;
        }
        case kGfxCmd_CopyTexture:
        {
            int32_t w[2];
            ReadWords(reader, w);
            m_Device.CopyTexture(Unsigned(w[0]), Unsigned(w[1]));
            return true;
        }
        case kGfxCmd_CopyTextureElement:
        {
            int32_t w[8];
            ReadWords(reader, w);
            m_Device.CopyTextureElement(Unsigned(w[0]), w[1], w[2], Unsigned(w[3]), w[4], w[5]);
            return true;
        }
        case kGfxCmd_CopyTextureRegion:
        {
            int32_t w[17];
            ReadWords(reader, w);
            m_Device.CopyTextureRegion(Unsigned(w[0]), w[1], w[2], w[3], w[4], w[5], w[6], Unsigned(w[7]), w[8], w[9], w[10], w[11]);
            return true;
        }
        case kGfxCmd_RegisterNativeTexture:
        {
            const auto block = reader.ReadBlockOf<GfxNativeTextureBlock>(8);
            m_Device.RegisterNativeTexture(Unsigned(block.texture), static_cast<intptr_t>(block.nativeTexture), block.dimension);
            return true;
        }
        case kGfxCmd_UpdateNativeTexture:
        {
            const uint32_t texture = Unsigned(reader.ReadValue<int32_t>());
            const auto native = static_cast<intptr_t>(reader.ReadValue<uint64_t>());
            m_Device.UpdateNativeTexture(texture, native);
            return true;
        }
        default:
            return false;
    }
}
