// Read-back requests of textures and compute buffers: the checks in order
// with their messages, the device-independent request check, the storage
// (inline up to 64 bytes, else under the background-job label), and a
// dispose that waits for the device.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/AsyncGPUReadbackBuffer.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "tests/Runtime/Graphics/AsyncReadbackTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace AsyncGPUReadbackBufferTests
{
// A 2D texture whose kind reads as any dimension.
class OddDimensionTexture : public Texture2D
{
public:
    using Texture2D::Texture2D;
    // Changes the field alone, after the storage was set up, so the texture stays valid in every
    // other respect and only its dimension can be refused.
    void SetDimension(int32_t dimension) { m_TextureDimension = dimension; }
};

class AsyncGPUReadbackBufferTest : public ReadbackDeviceTest
{
protected:
    // Failures are noted but do not stop the test, because the function has to return the texture.
    Texture2D* MakeTexture2D(int32_t width, int32_t height, int32_t format, bool mips = false)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        EXPECT_TRUE(texture->InitializeStorage(width, height, format, mips ? kTextureCreationMipChain : 0, 1, -1));
        return texture;
    }
    static uint32_t Rgba8() { return GetGraphicsFormat(kTexFormatRGBA32, false); }
};

TEST_F(AsyncGPUReadbackBufferTest, BufferChecksRunInOrderAndTheWholeRangeFits)
{
    // 16 elements of 4 bytes make the 64 bytes that the messages give as the source size.
    ComputeBuffer buffer(16, 4, kComputeBufferDefault, 0);
    ASSERT_NE(buffer.GetBuffer(), nullptr);
    // The result is the number of bytes to read, or 0 when refused, and a null message means that
    // nothing may be logged. Offset 4 with 60 bytes ends exactly at 64, and 61 is one too many. In
    // 32 bits 0xFFFFFFFC + 8 wraps round to 4, so a plain sum compared with 64 would let that case
    // through.
    const struct
    {
        const char* what;
        const ComputeBuffer* buffer;
        uint32_t size, offset;
        uint32_t result;
        const char* message;
    } cases[] = {
        {"no buffer", nullptr, 4, 0, 0, "AsyncGPUReadback - ComputeBuffer is NULL"},
        {"nothing to read", &buffer, 0, 0, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:0 dst size:0 src size:64"},
        {"up to the end", &buffer, 60, 4, 60, nullptr},
        {"one byte more", &buffer, 61, 4, 0, "AsyncGPUReadback - Out of bounds arguments - src offset:4 dst size:61 src size:64"},
        {"an offset that wraps", &buffer, 8, 0xFFFFFFFCu, 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:4294967292 dst size:8 src size:64"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case keeps the count at 0 or 1 and the first entry that of this
        // case.
        ScopedLogCapture log;
        EXPECT_EQ(ValidateBufferReadback(c.buffer, c.size, c.offset), c.result) << c.what;
        ASSERT_EQ(log.Count(), c.message ? 1u : 0u) << c.what;
        if (c.message)
        {
            EXPECT_EQ(log.Entry(0).message, c.message) << c.what;
        }
    }

    // Without the compute capability the next buffer is expected to get no device buffer, which
    // reaches the check behind the null test. The loop above needs the capability, so this comes
    // after it.
    GetGraphicsCaps().shaderCaps &= ~uint32_t(kShaderCapsCompute);
    ComputeBuffer withoutDevice(16, 4, kComputeBufferDefault, 0);
    ScopedLogCapture log;
    EXPECT_EQ(ValidateBufferReadback(&withoutDevice, 4, 0), 0u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "AsyncGPUReadback - ComputeBufferID is invalid");
}

TEST_F(AsyncGPUReadbackBufferTest, TextureChecksRunInOrder)
{
    // The chain of a 16 by 8 texture has the levels 16, 8, 4, 2 and 1 wide, numbered 0 to 4, which
    // makes 5 the first invalid mip.
    Texture2D* plain = MakeTexture2D(16, 8, kTexFormatRGBA32, true);
    Texture2D* compressed = MakeTexture2D(16, 16, kTexFormatDXT5);
    // Left without storage on purpose, so its format reads as None.
    Texture2D* unset = NewRegisteredObject<Texture2D>();
    Texture3D* volume = NewRegisteredObject<Texture3D>();
    ASSERT_TRUE(volume->InitializeStorage(8, 8, 8, Rgba8(), kTextureCreationMipChain, -1));
    // The same size as the volume, so the two differ only in how depth behaves on smaller levels.
    Texture2DArray* slices = NewRegisteredObject<Texture2DArray>();
    ASSERT_TRUE(slices->InitializeStorage(8, 8, 8, Rgba8(), kTextureCreationMipChain, -1));
    const uint32_t dxt1 = GetGraphicsFormat(kTexFormatDXT1, false);
    const uint32_t depth32 = 93;
    // Each case is refused by the first check it fails, and its message tells which one that was.
    // Level 1 of the plain texture is 8 by 4: x 2 with width 6 ends at the edge and gives 6 * 4 *
    // 4 = 96 bytes, while width 7 ends at 9. At level 2 the volume is 2 deep, so z 1 with depth 2
    // is too far, but the array still has its 8 slices and gives 128 bytes.
    const struct
    {
        const char* what;
        const Texture* texture;
        uint32_t mip, x, width, y, height, z, depth;
        uint32_t destination;
        uint64_t bytes;
        std::string message;
    } cases[] = {
        {"no texture", nullptr, 0, 0, 1, 0, 1, 0, 1, Rgba8(), 0, "AsyncGPUReadback - Texture is NULL"},
        {"a compressed source, before the destination", compressed, 0, 0, 4, 0, 4, 0, 1, dxt1, 0,
         "AsyncGPUReadback - The source format RGBA Compressed DXT5 UNorm (" + std::to_string(GetGraphicsFormat(kTexFormatDXT5, false)) +
             ") is a compressed format which is not supported by async read back"},
        {"a compressed destination", plain, 0, 0, 4, 0, 4, 0, 1, dxt1, 0,
         "AsyncGPUReadback - The destination format RGB Compressed DXT1 UNorm (" + std::to_string(dxt1) +
             ") is a compressed format which is not supported by async read back"},
        {"a source without a format", unset, 0, 0, 1, 0, 1, 0, 1, Rgba8(), 0,
         "AsyncGPUReadback - None (0) graphics format is not supported as source for async read back"},
        {"a depth destination", plain, 0, 0, 1, 0, 1, 0, 1, depth32, 0,
         "AsyncGPUReadback - D32 SFloat (93) graphics format is not supported as destination for async read back"},
        {"a mip past the chain", plain, 5, 0, 1, 0, 1, 0, 1, Rgba8(), 0, "AsyncGPUReadback - Invalid mipIndex: 5"},
        {"an empty region", plain, 0, 0, 0, 0, 1, 0, 1, Rgba8(), 0, "AsyncGPUReadback - width, height and depth cannot be 0"},
        {"up to the level's edge", plain, 1, 2, 6, 0, 4, 0, 1, Rgba8(), 6 * 4 * 4, ""},
        {"one texel past the edge", plain, 1, 2, 7, 0, 4, 0, 1, Rgba8(), 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(2,0,0) dst dim:(7,4,1) src dim:(8,4,1)"},
        {"a coordinate that wraps", plain, 0, 0xFFFFFFFFu, 2, 0, 1, 0, 1, Rgba8(), 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(4294967295,0,0) dst dim:(2,1,1) src dim:(16,8,1)"},
        {"a volume's level halves its depth", volume, 2, 0, 2, 0, 2, 1, 1, Rgba8(), 2 * 2 * 4, ""},
        {"past the halved depth", volume, 2, 0, 2, 0, 2, 1, 2, Rgba8(), 0,
         "AsyncGPUReadback - Out of bounds arguments - src offset:(0,0,1) dst dim:(2,2,2) src dim:(2,2,2)"},
        {"an array keeps its slices", slices, 2, 0, 2, 0, 2, 0, 8, Rgba8(), 2 * 2 * 8 * 4, ""},
    };
    for (const auto& c : cases)
    {
        ScopedLogCapture log;
        // Each offset is followed by its extent, x with width, y with height and z with depth,
        // which is easy to mix up because all are plain integers.
        EXPECT_EQ(ValidateTextureReadback(c.texture, c.mip, c.x, c.width, c.y, c.height, c.z, c.depth, c.destination), c.bytes) << c.what;
        ASSERT_EQ(log.Count(), c.message.empty() ? 0u : 1u) << c.what;
        if (!c.message.empty())
        {
            EXPECT_EQ(log.Entry(0).message, c.message) << c.what;
            EXPECT_EQ(log.Entry(0).file, "Runtime/Graphics/AsyncGPUReadback") << c.what;
        }
    }

    // Made as itself: a registered Texture2D is no OddDimensionTexture.
    auto* odd = static_cast<OddDimensionTexture*>(ProduceObjectOfClass<OddDimensionTexture>(kMemBaseObject, kCreateRegistered));
    ASSERT_NE(odd, nullptr);
    odd->AllocateAndAssignInstanceID();
    ASSERT_TRUE(odd->InitializeStorage(4, 4, kTexFormatRGBA32, 0, 1, -1));
    AsyncGPUReadbackBuffer buffer;
    // 64 bytes hold the whole 4 by 4 texture at 4 bytes a texel, so lack of space cannot be the
    // reason for the refusal.
    buffer.Init(64, true);
    for (int32_t dimension : {1, 7})
    {
        odd->SetDimension(dimension);
        ScopedLogCapture log;
        EXPECT_EQ(buffer.RequestTexture(odd, 0, 0, 4, 0, 4, 0, 1, Rgba8()), uint32_t(kReadbackInvalid));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "AsyncGPUReadback - Invalid texture dimension: " + std::to_string(dimension));
    }
    // Neither refused request may reach the device.
    EXPECT_TRUE(readback().readbackRequests.empty());
}

TEST(AsyncGPUReadbackDesc, TheSilentRulesRefuseWhatNoDeviceCanCopy)
{
    // Static, so the lambda can use it without a capture and its address stays valid for all the
    // cases.
    static uint8_t destination[4];
    // Builds a request for a single texel at the origin of level 0. The cases start from it and
    // are spoiled one field at a time further down.
    auto texture = [](int32_t kind, int32_t format) {
        AsyncReadbackRequest desc;
        desc.resourceID = 5;
        desc.destination = destination;
        desc.kind = kind;
        desc.format = format;
        desc.width = desc.height = desc.depth = 1;
        return desc;
    };
    const int32_t rgba8 = int32_t(GetGraphicsFormat(kTexFormatRGBA32, false));
    const int32_t dxt5 = int32_t(GetGraphicsFormat(kTexFormatDXT5, false));
    // The sizes and the mip count describe the source resource, while the request holds the region
    // to copy.
    struct Case
    {
        const char* what;
        AsyncReadbackRequest desc;
        uint32_t width, height, depth, mips;
        bool accepted;
    };
    std::vector<Case> cases = {
        {"a plain texture", texture(1, rgba8), 4, 4, 1, 1, true},
        {"no source", texture(1, rgba8), 4, 4, 1, 1, false},
        {"no destination", texture(1, rgba8), 4, 4, 1, 1, false},
        {"a buffer with a format", texture(0, rgba8), 4, 1, 1, 1, false},
        {"a texture without one", texture(1, 0), 4, 4, 1, 1, false},
        {"a compressed format", texture(1, dxt5), 4, 4, 1, 1, false},
        {"a mip past the count", texture(1, rgba8), 4, 4, 1, 1, false},
        {"x past the level", texture(1, rgba8), 4, 4, 1, 1, false},
        {"y past the level", texture(1, rgba8), 4, 4, 1, 1, false},
        {"a volume's halved depth", texture(2, rgba8), 8, 8, 8, 4, true},
        {"past the halved depth", texture(2, rgba8), 8, 8, 8, 4, false},
        {"an array's slices", texture(4, rgba8), 8, 8, 8, 4, true},
        {"a buffer", texture(0, 0), 64, 1, 1, 1, true},
    };
    // These changes address the cases by position, so a case added or moved in the table above
    // shifts what they apply to.
    cases[1].desc.resourceID = 0;
    cases[2].desc.destination = nullptr;
    // With one mip, level 0 is the only valid one.
    cases[6].desc.mipLevel = 1;
    // x 4 with width 1 starts just past a level that is 4 wide.
    cases[7].desc.x = 4;
    cases[8].desc.y = 3;
    // y 3 is inside the level, but 3 + 2 = 5 goes past its height of 4.
    cases[8].desc.height = 2;
    // Depth 8 at level 2 is 2, so z 1 with depth 1 is the last slice that fits. The next case asks
    // for depth 2 from there and ends at 3.
    cases[9].desc.mipLevel = 2;
    cases[9].desc.z = 1;
    cases[10].desc.mipLevel = 2;
    cases[10].desc.z = 1;
    cases[10].desc.depth = 2;
    // The 8 slices of an array are the same at level 2; only width and height shrink.
    cases[11].desc.mipLevel = 2;
    cases[11].desc.depth = 8;
    // A buffer has format 0 and gives its byte count as the width, here the full 64.
    cases[12].desc.width = 64;
    for (const Case& c : cases)
        EXPECT_EQ(ValidateReadbackDesc(c.desc, c.width, c.height, c.depth, c.mips), c.accepted) << c.what;
}

TEST_F(AsyncGPUReadbackBufferTest, SmallRequestsUseTheInlineStoreAndLargerOnesTheBackgroundLabel)
{
    AsyncGPUReadbackBuffer buffer;
    EXPECT_EQ(buffer.GetStatus(), uint32_t(kReadbackInvalid)) << "no record yet";
    // 64 bytes is the largest size kept inside the object, and 65 below is the first that needs
    // memory of its own.
    buffer.Init(64, true);
    const void* inlineStore = buffer.GetData();
    ASSERT_NE(inlineStore, nullptr);
    // The store must lie between the start of the object and the address just behind it.
    EXPECT_GE(static_cast<const uint8_t*>(inlineStore), reinterpret_cast<const uint8_t*>(&buffer));
    EXPECT_LT(static_cast<const uint8_t*>(inlineStore), reinterpret_cast<const uint8_t*>(&buffer + 1)) << "inside the buffer";
    EXPECT_EQ(buffer.GetStatus(), uint32_t(kReadbackInvalid)) << "a new record has no request";

    buffer.Init(65, true);
    EXPECT_EQ(readback().deletedRecords, 1) << "a second Init disposes first";
    EXPECT_EQ(buffer.GetMemoryLabel().identifier, kMemTempBackgroundJobAllocId);
    // Memory taken outside the object has to start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 16, 0u);
    EXPECT_FALSE(buffer.GetData() >= static_cast<const void*>(&buffer) && buffer.GetData() < static_cast<const void*>(&buffer + 1));
    // With false the same size goes under the default label instead of the background-job one.
    buffer.Init(65, false);
    EXPECT_EQ(buffer.GetMemoryLabel().identifier, kMemDefaultId);

    // A request too large for the storage, and one on a disposed buffer.
    ComputeBuffer source(32, 4, kComputeBufferDefault, 0);
    {
        ScopedLogCapture log;
        // The source holds 128 bytes, so 66 is within its range and the refusal comes from the
        // destination, which has 65.
        EXPECT_EQ(buffer.RequestBuffer(&source, 66, 0), uint32_t(kReadbackInvalid));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "AsyncGPUReadback - Not enough space in the destination buffer: 66/65");
    }
    EXPECT_EQ(buffer.RequestBuffer(&source, 65, 0), uint32_t(kReadbackInProgress));
    EXPECT_EQ(buffer.GetLayerDataSize(), 65u);
    ASSERT_EQ(readback().readbackRequests.size(), 1u);
    EXPECT_EQ(readback().readbackRequests[0].resourceID, source.GetBuffer()->desc.id);
    // For a buffer the width carries the byte count, and the device writes straight into the
    // storage this object owns. That is why the storage must outlive the request.
    EXPECT_EQ(readback().readbackRequests[0].width, 65);
    EXPECT_EQ(readback().readbackRequests[0].destination, buffer.GetData());
    buffer.Dispose();
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    ScopedLogCapture log;
    // 4 bytes would fit the source, so the disposed state is the only reason left to refuse.
    EXPECT_EQ(buffer.RequestBuffer(&source, 4, 0), uint32_t(kReadbackInvalid));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "AsyncGPUReadback - Buffer has been disposed");
}

TEST_F(AsyncGPUReadbackBufferTest, DisposingARequestInProgressWaitsForTheDevice)
{
    Texture3D* volume = NewRegisteredObject<Texture3D>();
    ASSERT_TRUE(volume->InitializeStorage(4, 4, 4, Rgba8(), 0, 1));
    AsyncGPUReadbackBuffer buffer;
    // 64 texels of 4 bytes need 256 bytes, too many for the inline store.
    buffer.Init(4 * 4 * 4 * 4, true);
    EXPECT_EQ(buffer.RequestWholeTexture(volume, 0), uint32_t(kReadbackInProgress));
    const AsyncReadbackRequest& request = readback().readbackRequests.at(0);
    EXPECT_EQ(request.kind, 2);
    EXPECT_EQ(request.depth, 4);
    EXPECT_EQ(request.format, int32_t(Rgba8()));
    // The layer size covers one 4 by 4 slice, 64 bytes, and not the whole volume of 256.
    EXPECT_EQ(buffer.GetLayerDataSize(), 64u) << "one slice";
    // Asks without waiting, which leaves the request in progress, so the dispose below still finds
    // it unfinished.
    EXPECT_EQ(buffer.Update(false), uint32_t(kReadbackInProgress));
    buffer.Dispose();
    // The last two events come from the dispose: it waits for the request first and deletes the
    // record after that. In the other order the device could write into freed storage.
    EXPECT_EQ(readback().Events(), (std::vector<std::string>{"create", "request", "update", "update wait", "delete"}));
    EXPECT_EQ(readback().filledBytes, 256u) << "the device finished writing before the storage went";

    // A buffer that never made a request frees its storage all the same.
    AsyncGPUReadbackBuffer unused;
    // 1024 bytes lie outside the object, so there is memory to give back although no request was
    // made.
    unused.Init(1024, true);
    unused.Dispose();
    EXPECT_EQ(unused.GetData(), nullptr);
}
} // namespace AsyncGPUReadbackBufferTests
