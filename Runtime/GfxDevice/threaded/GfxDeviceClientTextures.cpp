// The client's texture uploads, copies and native textures. Pixels travel in
// the stream, or by address when the caller keeps them alive (bit 0 of the
// upload flags) until its DropPixelDataReference, which is queued after them.
#include <cstring>
#include "Runtime/GfxDevice/threaded/GfxClientCommandHelpers.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxTextureCommandBlocks.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

namespace
{
// A block of 32-bit words, 4-aligned.
template <size_t N>
void WriteWords(GfxCommandWriter& writer, const int32_t (&words)[N])
{
    // The compiler takes N from the braced list at the call, so the block is exactly as long as
    // that list: nine words make 36 bytes. The reader of a command must expect the same count and
    // order, because one word more or less moves everything written after the block.
    std::memcpy(writer.WriteBlock(sizeof(words), 4), words, sizeof(words));
}

// Keeps the low 32 bits and views them as signed: 0x100000005 becomes 5, and 0xFFFFFFFF becomes
// -1. Casting the word back to uint32_t restores any value below 2^32; higher bits are lost.
int32_t Word(uint64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}
} // namespace

// Queues a command id, a block of words and then the pixels, in that order, or hands the call
// straight to m_Real when Writes returns false. The other pixel uploads follow the same steps and
// differ mainly in their header.
void GfxDeviceClient::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                                      GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    // Called ahead of the Writes test, so it takes effect on the direct path as well as the queued
    // one.
    NoteUnrecordable();
    if (!Writes(kGfxCmd_UploadTexture2D))
        return m_Real->UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount, flags);
    // Tested before the writer exists, so a rejected size leaves no half-written command in the
    // stream. The caller gets no sign that the upload was skipped. The direct path above does not
    // make this test.
    if (!FitsGfxDataBlock(size))
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UploadTexture2D);
    WriteWords(writer, {Word(texture), dimension, Word(size), width, height, format, mipCount, Word(flags), 0});
    // The flags also went into the header, so the reader can test the same bit to learn which form
    // of data follows. With flags 1 the pixels go by address and must stay alive and unchanged
    // until the command has run; with flags 0 they travel in the stream.
    writer.WriteData(data, size, (flags & kGfxTextureUploadByReference) != 0);
    writer.Submit();
}

// Takes no upload flags, so the pixels always travel in the stream and no DropPixelDataReference
// is needed for them.
void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t x, int32_t y,
                                             int32_t width, int32_t height, GraphicsFormat format, int32_t mip)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_UploadTextureSubData2D))
        return m_Real->UploadTextureSubData2D(texture, dimension, data, size, x, y, width, height, format, mip);
    if (!FitsGfxDataBlock(size))
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UploadTextureSubData2D);
    // The size comes before the dimension here, while UploadTexture2D writes the dimension first.
    // Both headers are nine words long, so mixing up the two layouts would not show as a
    // difference in length.
    WriteWords(writer, {Word(texture), Word(size), dimension, x, y, width, height, format, mip});
    writer.WriteData(data, size, false);
    writer.Submit();
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format,
                                        int32_t mipCount, uint32_t flags)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_UploadTextureCube))
        return m_Real->UploadTextureCube(texture, data, size, faceSize, format, mipCount, flags);
    if (!FitsGfxDataBlock(size))
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UploadTextureCube);
    WriteWords(writer, {Word(texture), Word(size), faceSize, format, mipCount, Word(flags), 0});
    writer.WriteData(data, size, (flags & kGfxTextureUploadByReference) != 0);
    writer.Submit();
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                                      GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_UploadTexture3D))
        return m_Real->UploadTexture3D(texture, data, size, width, height, depth, format, mipCount, flags);
    if (!FitsGfxDataBlock(size))
        return;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UploadTexture3D);
    WriteWords(writer, {Word(texture), Word(size), width, height, depth, format, mipCount, Word(flags)});
    writer.WriteData(data, size, (flags & kGfxTextureUploadByReference) != 0);
    writer.Submit();
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t slices,
                                           GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_UploadTexture2DArray))
        return m_Real->UploadTexture2DArray(texture, data, size, width, height, slices, format, mipCount, flags);
    if (!FitsGfxDataBlock(size))
        return;
    // Unlike the plain 2D upload, the size goes in whole instead of through Word. The zero fills
    // the field between the 32-bit id and the size; without it every later initializer would land
    // one field too early.
    const GfxTextureArrayBlock block{Word(texture), 0, size, width, height, slices, format, mipCount, Word(flags)};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UploadTexture2DArray);
    writer.WriteBlockOf(block, 8);
    writer.WriteData(data, size, (flags & kGfxTextureUploadByReference) != 0);
    writer.Submit();
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, int32_t cubes,
                                             GraphicsFormat format, int32_t mipCount, uint32_t flags)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_UploadTextureCubeArray))
        return m_Real->UploadTextureCubeArray(texture, data, size, faceSize, cubes, format, mipCount, flags);
    if (!FitsGfxDataBlock(size))
        return;
    // Shares the block type of the 2D array upload but fills it differently: faceSize takes the
    // width's place, cubes the height's, and the slices' place is zero. For faceSize 256 and 4
    // cubes the three fields hold 256, 4, 0, so the reader must interpret them by command id.
    const GfxTextureArrayBlock block{Word(texture), 0, size, faceSize, cubes, 0, format, mipCount, Word(flags)};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UploadTextureCubeArray);
    writer.WriteBlockOf(block, 8);
    writer.WriteData(data, size, (flags & kGfxTextureUploadByReference) != 0);
    writer.Submit();
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!Writes(kGfxCmd_DeleteTexture))
        return m_Real->DeleteTexture(texture);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DeleteTexture);
    writer.WriteValue(Word(texture));
    writer.Submit();
}

// Needs an answer, since the tile size is only known once the texture has been created. The call
// is queued only if both tests pass; SendsAnsweredCommand is not asked when Writes has already
// returned false.
void GfxDeviceClient::CreateSparseTexture(TextureID texture, int32_t width, int32_t height, GraphicsFormat format, int32_t mipCount,
                                          int32_t& tileWidth, int32_t& tileHeight)
{
    if (!Writes(kGfxCmd_CreateSparseTexture) || !SendsAnsweredCommand())
        return m_Real->CreateSparseTexture(texture, width, height, format, mipCount, tileWidth, tileHeight);
    // The command carries the address of this local array, so SubmitAnsweredCommand must not
    // return before the answer has been written, or the write would hit a dead stack frame. The
    // zeros are what the caller receives if nothing is written.
    int32_t tile[2] = {0, 0};
    const GfxSparseTextureBlock block{Word(texture), width, height, format, mipCount, 0, reinterpret_cast<uint64_t>(tile)};
    GfxCommandWriter writer = AnsweredCommandWriter();
    writer.WriteCommand(kGfxCmd_CreateSparseTexture);
    writer.WriteBlockOf(block, 8);
    SubmitAnsweredCommand(writer);
    tileWidth = tile[0];
    tileHeight = tile[1];
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const void* data,
                                              size_t dataSize)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_UploadSparseTextureTile))
        return m_Real->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize);
    if (!FitsGfxDataBlock(dataSize))
        return;
    // Null data counts as zero bytes whatever dataSize says: null with 65536 writes a 0 in the
    // header and no pixel data behind it. The reader has to look at that word before it expects
    // any data. The size test above still uses the original dataSize.
    const size_t bytes = data ? dataSize : 0;
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UploadSparseTextureTile);
    WriteWords(writer, {Word(texture), tileX, tileY, mip, Word(bytes), 0});
    if (bytes)
        writer.WriteData(data, bytes, false);
    writer.Submit();
}

void GfxDeviceClient::CopyTexture(TextureID src, TextureID dst)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_CopyTexture))
        return m_Real->CopyTexture(src, dst);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_CopyTexture);
    WriteWords(writer, {Word(src), Word(dst)});
    writer.Submit();
}

void GfxDeviceClient::CopyTextureElement(TextureID src, int32_t srcElement, int32_t srcMip, TextureID dst, int32_t dstElement, int32_t dstMip)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_CopyTextureElement))
        return m_Real->CopyTextureElement(src, srcElement, srcMip, dst, dstElement, dstMip);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_CopyTextureElement);
    // Six words carry arguments and two are zero, 32 bytes in all. The zeros are part of the
    // command's length, so they can't be dropped on this side alone.
    WriteWords(writer, {Word(src), srcElement, srcMip, Word(dst), dstElement, dstMip, 0, 0});
    writer.Submit();
}

void GfxDeviceClient::CopyTextureRegion(TextureID src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t width,
                                        int32_t height, TextureID dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_CopyTextureRegion))
        return m_Real->CopyTextureRegion(src, srcElement, srcMip, srcX, srcY, width, height, dst, dstElement, dstMip, dstX, dstY);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_CopyTextureRegion);
    // Twelve arguments, then five zero words, make 17 words or 68 bytes. The one width and height
    // pair sits with the source values and serves both sides, so the copy has no separate
    // destination size.
    WriteWords(writer, {Word(src), srcElement, srcMip, srcX, srcY, width, height, Word(dst), dstElement, dstMip, dstX, dstY, 0, 0, 0, 0, 0});
    writer.Submit();
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    if (!Writes(kGfxCmd_RegisterNativeTexture))
        return m_Real->RegisterNativeTexture(texture, nativeTexture, dimension);
    // The handle is widened to 64 bits so it is never cut down to a word as the texture id is. The
    // zeros fill the fields after the id and after the dimension.
    const GfxNativeTextureBlock block{Word(texture), 0, static_cast<uint64_t>(nativeTexture), dimension, 0};
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_RegisterNativeTexture);
    writer.WriteBlockOf(block, 8);
    writer.Submit();
}

void GfxDeviceClient::UpdateNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (!Writes(kGfxCmd_UpdateNativeTexture))
        return m_Real->UpdateNativeTexture(texture, nativeTexture);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_UpdateNativeTexture);
    // The id and the handle are written as two separate values instead of a block, so the reader
    // must take a 32-bit value and then a 64-bit one, in this order.
    writer.WriteValue(Word(texture));
    writer.WriteValue(static_cast<uint64_t>(nativeTexture));
    writer.Submit();
}

// Call this after the uploads that use the pixels, since its place in the stream is what keeps
// them alive long enough. A null pointer queues nothing, though the direct path passes it on as it
// is.
void GfxDeviceClient::DropPixelDataReference(ThreadSharedObject* pixelData)
{
    if (!Writes(kGfxCmd_ReleaseSharedData))
        return m_Real->DropPixelDataReference(pixelData);
    // Behind the uploads that may still read the pixels by address.
    if (pixelData)
        WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_ReleaseSharedData, pixelData, false);
}

bool GfxDeviceClient::CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (!Writes(kGfxCmd_CaptureScreenshot) || !SendsAnsweredCommand())
        return m_Real->CaptureScreenshot(left, bottom, width, height, rgba32);
    // Starts at 0, so the method returns false unless the answer sets it. Both this local and the
    // caller's rgba32 buffer go by address and are filled in place, which is why the submit has to
    // wait for the answer.
    uint8_t result = 0;
    const GfxScreenshotBlock block{left, bottom, width, height, reinterpret_cast<uint64_t>(rgba32), reinterpret_cast<uint64_t>(&result)};
    GfxCommandWriter writer = AnsweredCommandWriter();
    writer.WriteCommand(kGfxCmd_CaptureScreenshot);
    writer.WriteBlockOf(block, 8);
    SubmitAnsweredCommand(writer);
    return result != 0;
}

bool GfxDeviceClient::ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX,
                                 int32_t destY)
{
    if (!Writes(kGfxCmd_ReadPixels) || !SendsAnsweredCommand())
        return m_Real->ReadPixels(dst, left, bottom, width, height, destX, destY);
    uint8_t result = 0;
    // The image is passed as the address of the caller's own object, not as a copy, so dst must
    // stay valid and untouched by other threads until SubmitAnsweredCommand returns.
    const GfxReadPixelsBlock block{reinterpret_cast<uint64_t>(&dst), left, bottom, width, height, destX, destY,
                                   reinterpret_cast<uint64_t>(&result)};
    GfxCommandWriter writer = AnsweredCommandWriter();
    writer.WriteCommand(kGfxCmd_ReadPixels);
    writer.WriteBlockOf(block, 8);
    SubmitAnsweredCommand(writer);
    return result != 0;
}
