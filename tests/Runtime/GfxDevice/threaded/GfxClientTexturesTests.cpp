/*
 * Sends texture uploads, copies, a sparse texture and deletions through a device and compares the
 * real device's log with that of a direct run. Two pixel sources feed the uploads: one on the
 * stack, and one shared object whose upload passes only a reference.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/threaded/GfxTextureCommandBlocks.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace
{
// Pixels owned by a shared record, as texture data keeps them.
class TextureTestPixels final : public ThreadSharedObject
{
public:
    // Byte i is i * 13 + seed, cut to 8 bits. With seed 1, byte 0 is 1 and byte 20 is 261 - 256 =
    // 5.
    TextureTestPixels(MemLabelId label, size_t size, uint8_t seed) : ThreadSharedObject(label), bytes(size)
    {
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    }
    std::vector<uint8_t> bytes;
};

// Every upload form, copies, a sparse texture and deletion through any device.
void RunTextureTestFrame(GfxDevice& device)
{
    // Larger than half of a 64 KiB ring: streamed there.
    TextureTestPixels copied(kMemGfxDevice, 40000, 1);
    auto* referenced = NewThreadShared<TextureTestPixels>(kMemGfxDevice, __FILE__, __LINE__, 4096, 7);
    device.BeginFrame();
    // The 40000 bytes are exactly 100 x 100 pixels of 4 bytes.
    device.UploadTexture2D(5, 2, copied.bytes.data(), copied.bytes.size(), 100, 100, 4, 1, 0);
    device.UploadTexture2D(6, 2, referenced->bytes.data(), referenced->bytes.size(), 32, 32, 4, 1, kGfxTextureUploadByReference);
    // The drop goes through the device so that it stays behind the upload that reads these pixels.
    // Released directly, they could be gone before the worker gets to them.
    device.DropPixelDataReference(referenced);
    // The offset of 3 makes the source address unaligned; 64 bytes are 4 x 4 pixels of 4 bytes.
    device.UploadTextureSubData2D(5, 2, copied.bytes.data() + 3, 64, 1, 2, 4, 4, 4, 0);
    device.UploadTextureCube(7, copied.bytes.data(), 6 * 256, 8, 4, 1, 0);
    device.UploadTexture3D(8, copied.bytes.data(), 512, 8, 8, 2, 4, 1, 0);
    device.UploadTexture2DArray(9, copied.bytes.data(), 1024, 8, 8, 4, 4, 1, 0);
    // Two cubes of six faces, each face 4 x 4 pixels of 4 bytes, which is 64 bytes.
    device.UploadTextureCubeArray(10, copied.bytes.data(), 2 * 6 * 64, 4, 2, 4, 1, 0);
    device.CopyTexture(5, 9);
    device.CopyTextureElement(5, 0, 0, 9, 1, 0);
    device.CopyTextureRegion(5, 0, 0, 1, 2, 3, 4, 9, 1, 0, 5, 6);
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    device.CreateSparseTexture(11, 256, 256, 4, 1, tileWidth, tileHeight);
    // The tile size started at 0, so a client has to bring back the device's answer before the
    // call returns.
    EXPECT_GT(tileWidth, 0);
    EXPECT_GT(tileHeight, 0);
    device.UploadSparseTextureTile(11, 0, 1, 0, copied.bytes.data(), 128);
    for (const TextureID texture : {5u, 6u, 7u, 8u, 9u, 10u, 11u})
        device.DeleteTexture(texture);
    device.EndFrame();
    device.FinishRendering();
}

TEST(GfxClientTextures, EveryModeUploadsCopiesAndDeletesTheTexturesOfADirectRun)
{
    ExpectClientRunsMatchDirect(&RunTextureTestFrame, {{kGfxThreadingModeNonThreaded}, {kGfxThreadingModeThreaded}, {kGfxThreadingModeThreaded, 65536}});
}
} // namespace
