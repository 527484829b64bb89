#pragma once
// The parts of the stored forms the layered textures share, for the units
// that instantiate their transfers.
#include <cstring>
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/LayeredTexture.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"

// Type-tree meta flag of the size, count and format fields.
constexpr uint32_t kLayeredTextureFieldMeta = 0x10;
inline constexpr const char* kLayeredTextureTransferFile = "Runtime/Graphics/LayeredTextureTransfer.h";

template <class TransferFunction>
void LayeredTexture::TransferColorSpaceAndFormat(TransferFunction& transfer, int32_t lastTextureFormatVersion)
{
    transfer.Transfer(m_ColorSpace, "m_ColorSpace", kLayeredTextureFieldMeta);
    int32_t stored = int32_t(m_Format);
    transfer.Transfer(stored, "m_Format", kLayeredTextureFieldMeta);
    if constexpr (TransferFunction::IsReading())
    {
        m_ColorSpace = m_ColorSpace > 0 ? 1 : 0;
        uint32_t format = uint32_t(stored);
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            // Older data names a TextureFormat: its sRGB row when the texture
            // is sRGB and there is one.
            if (transfer.IsVersionAtMost(lastTextureFormatVersion))
            {
                format = m_ColorSpace == 1 ? GetGraphicsFormatColumn(stored, true) : 0;
                if (format == 0)
                    format = GetGraphicsFormatColumn(stored, false);
            }
        }
        m_Format = GetActiveColorSpace() == 1 && m_ColorSpace == 1 ? GetSRGBFormat(format) : GetLinearFormat(format);
    }
}

template <class TransferFunction>
void LayeredTexture::TransferPixels(TransferFunction& transfer, uint32_t storedDataSize, uint64_t shapeBytes, bool shapeValid)
{
    if constexpr (!TransferFunction::IsReading())
    {
        uint32_t size = m_Data ? uint32_t(std::min<uint64_t>(m_DataSize, UINT32_MAX)) : 0;
        transfer.TransferTypelessDataSize(size, "image data");
        transfer.TransferTypelessDataBytes(size, m_Data);
        transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
    }
    else
    {
        uint32_t stored = 0;
        transfer.TransferTypelessDataSize(stored, "image data");
        ReplacePixels(nullptr, 0);
        // The stored size must hold the shape; only then is a block made.
        const bool sizeHoldsShape = shapeValid && uint64_t(storedDataSize) >= shapeBytes;
        uint8_t* block = nullptr;
        if (sizeHoldsShape && stored > 0 && stored >= storedDataSize)
            block = AllocatePixels(stored);
        // Without a block the reader skips the bytes.
        transfer.TransferTypelessDataBytes(stored, block);

        // A readable texture reads its streamed pixels now; others leave them to the upload.
        const bool readsStreamed = stored == 0 && sizeHoldsShape && storedDataSize > 0 && !CanSkipImageData(transfer);
        dynamic_array<uint8_t> streamed(kMemTempAlloc);
        transfer.TransferStreamingInfo(m_StreamData, "m_StreamData", readsStreamed ? &streamed : nullptr);
        const bool isStreamed = stored == 0 && !m_StreamData.path.empty();
        const bool needsBlock = stored > 0 || (readsStreamed && isStreamed);
        if (readsStreamed && isStreamed && streamed.size() >= storedDataSize)
        {
            block = AllocatePixels(storedDataSize);
            if (block)
                std::memcpy(block, streamed.data(), storedDataSize);
        }

        // Without pixels only a readable texture whose stored size names some misses them.
        if (stored == 0 && !isStreamed)
        {
            if (readsStreamed)
                LogError(Format("Texture '%s' needs %llu bytes of pixel data but holds 0; it has no pixels.", GetName(),
                                static_cast<unsigned long long>(shapeBytes))
                             .c_str(),
                         kLayeredTextureTransferFile, __LINE__);
            m_StreamData = StreamingInfo();
            return;
        }
        const uint64_t available = stored > 0 ? stored : m_StreamData.size;
        // A streamed read that failed has said why.
        const bool streamReadFailed = readsStreamed && isStreamed && streamed.size() != m_StreamData.size;
        const bool covered = sizeHoldsShape && available >= storedDataSize;
        if (!covered || streamReadFailed || (needsBlock && !block))
        {
            if (!covered)
                LogError(Format("Texture '%s' (%dx%dx%d, format %u, %d mips) needs %llu bytes of pixel data but stores %u and holds %llu; "
                                "its pixels are dropped.",
                                GetName(), m_Width, m_Height, m_Depth, m_Format, m_MipCount, static_cast<unsigned long long>(shapeBytes),
                                storedDataSize, static_cast<unsigned long long>(available))
                             .c_str(),
                         kLayeredTextureTransferFile, __LINE__);
            else if (!streamReadFailed)
                LogError(Format("Texture '%s' could not get %u bytes for its pixels; they are dropped.", GetName(), storedDataSize).c_str(),
                         kLayeredTextureTransferFile, __LINE__);
            FreePixels(block);
            m_StreamData = StreamingInfo();
            return;
        }
        // Without a block the stored size stays for the upload from the file.
        ReplacePixels(block, storedDataSize);
    }
}
