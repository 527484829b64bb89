/*
 * Tests the null graphics device: what it logs, how it hashes frames, how it fails creations on
 * request, and how it treats buffers, textures and unsupported calls. Apart from one test that
 * builds nested device scopes by hand, the tests take the fixture's device, make calls on it and
 * compare its logged lines, return values, status or captured messages. Logging, frame hashing and
 * creation failures are switched on by the tests that need them.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <xxhash.h>
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
TEST_F(GfxDeviceTest, UnsupportedOperationsLogOneLineEach)
{
    struct Case
    {
        const char* message;
        // Lambdas without captures convert to this plain function pointer, so a case can carry its
        // own call; the device has to come in through gfx.
        void (*call)(GfxDevice& gfx);
    };
    const Case cases[] = {
        {"CopyBuffer is not supported by this GfxDevice", [](GfxDevice& gfx) { gfx.CopyBuffer(nullptr, nullptr); }},
        {"IssuePluginCustomTextureUpdate is not supported by this GfxDevice",
         [](GfxDevice& gfx) { gfx.IssuePluginCustomTextureUpdate(nullptr, nullptr); }},
        {"GetPreparedThreadedDeviceClient is not supported by this GfxDevice",
         [](GfxDevice& gfx) { EXPECT_EQ(gfx.GetPreparedThreadedDeviceClient(), nullptr); }},
        {"Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead",
         [](GfxDevice& gfx) { gfx.SetShadersMainThread(nullptr, nullptr, nullptr); }},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the count to that case's messages.
        ScopedLogCapture log;
        c.call(device());
        ASSERT_EQ(log.Count(), 1u) << c.message;
        EXPECT_EQ(log.Entry(0).message, c.message);
        EXPECT_EQ(log.Entry(0).file, "Runtime/GfxDevice/GfxDevice");
    }
}

TEST_F(GfxDeviceTest, AsynchronousReadbackFailsWithAMessageOnEveryCall)
{
    GfxAsyncReadbackData* data = device().CreateAsyncReadbackData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetStatus(), kAsyncReadbackFailed);
    AsyncReadbackRequest request;
    {
        ScopedLogCapture log;
        // Clears the failed status that creation gave, so the failure read at the end must come
        // from the requests.
        data->SetStatus(0);
        device().RequestAsyncReadback(data, request);
        device().RequestAsyncReadback(data, request);
        // Null data adds no message, which is why three requests leave two log entries.
        device().RequestAsyncReadback(nullptr, request);
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_EQ(log.Entry(1).message, "This GfxDevice does not support asynchronous readback");
    }
    EXPECT_EQ(data->GetStatus(), 0x7FFFFFFFu);
    device().DeleteAsyncReadbackData(data);
    device().DeleteAsyncReadbackData(nullptr);
}

TEST_F(GfxDeviceTest, TheLogNamesObjectsByOrdinalAndDataBySizeAndHash)
{
    device().SetLogging(true);
    GfxBufferDesc desc;
    desc.size = 4;
    GfxBuffer* buffer = device().CreateBuffer(desc);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    device().UpdateBuffer(buffer, bytes, 0);
    device().SetViewport(RectInt(1, 2, 30, 40));
    DepthStateDesc depth;
    depth.depthFunc = kFuncLess;
    device().SetDepthState(device().CreateDepthState(depth));
    device().SetDepthState(nullptr);
    // Ordinals are asked for, not assumed, so the expected lines do not depend on how many objects
    // were created earlier.
    const uint32_t ordinal = GfxDeviceNull::GetOrdinal(buffer);
    // Creating an equal state again gives the existing one: the ordinal matches the first
    // creation, and the expected lines hold a single CreateDepthState.
    const uint32_t stateOrdinal = GfxDeviceNull::GetStateOrdinal(device().CreateDepthState(depth));
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
        lines.push_back(call.line.c_str());
    const std::string buffer1 = "buffer#" + std::to_string(ordinal);
    const std::string state1 = "state#" + std::to_string(stateOrdinal);
    // Room for sixteen hexadecimal digits and the terminating zero.
    char hash[17];
    // Data is logged as its size, a colon and its XXH64 hash with seed 0, here over the 4 bytes.
    std::snprintf(hash, sizeof(hash), "%016llx", static_cast<unsigned long long>(XXH64(bytes, sizeof(bytes), 0)));
    const std::vector<std::string> expected = {
        "CreateBuffer 4 0 0 0 0 " + buffer1,
        "UpdateBuffer " + buffer1 + " 4:" + hash + " 0",
        "SetViewport 1 2 30 40",
        "CreateDepthState 0002 " + state1,
        "SetDepthState " + state1,
        "SetDepthState null",
    };
    EXPECT_EQ(lines, expected);
    device().DeleteBuffer(buffer);
}

// One frame of the same calls.
void DrawOneNullFrame(GfxDevice& gfx, int32_t viewportWidth)
{
    // The viewport width is the only input that varies between frames, so it alone can make two
    // frames' calls differ.
    gfx.BeginFrame();
    gfx.SetViewport(RectInt(0, 0, viewportWidth, 8));
    gfx.EndFrame();
    gfx.PresentFrame();
}

TEST_F(GfxDeviceTest, EqualFramesHashEquallyWithoutTheLogAndDifferentFramesDiffer)
{
    device().SetFrameHashing(true);
    // The first frame also holds the device's own set-up calls.
    DrawOneNullFrame(device(), 8);
    DrawOneNullFrame(device(), 8);
    const uint64_t first = device().GetLastFrameHash();
    EXPECT_NE(first, 0u);
    DrawOneNullFrame(device(), 8);
    EXPECT_EQ(device().GetLastFrameHash(), first);
    DrawOneNullFrame(device(), 9);
    EXPECT_NE(device().GetLastFrameHash(), first);
    EXPECT_TRUE(device().GetLoggedCalls().empty()) << "lines are kept only with logging on";
    EXPECT_EQ(device().GetPresentCount(), 4u);
}

TEST_F(GfxDeviceTest, ALoggingDeviceHashesItsFramesUnasked)
{
    device().SetLogging(true);
    DrawOneNullFrame(device(), 8);
    // The reference hash is taken after a second frame, because the first may also cover calls
    // made before it.
    DrawOneNullFrame(device(), 8);
    const uint64_t first = device().GetLastFrameHash();
    EXPECT_NE(first, 0u) << "runs that log compare their frame hashes";
    DrawOneNullFrame(device(), 9);
    EXPECT_NE(device().GetLastFrameHash(), first);
    EXPECT_FALSE(device().GetLoggedCalls().empty());
}

TEST_F(GfxDeviceTest, TheNthCreationOfAKindFails)
{
    // Counting starts with this call and the failure happens once: creation 1 works, 2 returns
    // null and 3 works again.
    device().FailNthCreation(GfxNullObjectKind::kBuffer, 2);
    GfxBufferDesc desc;
    desc.size = 8;
    GfxBuffer* first = device().CreateBuffer(desc);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(device().CreateBuffer(desc), nullptr);
    GfxBuffer* third = device().CreateBuffer(desc);
    EXPECT_NE(third, nullptr);
    device().DeleteBuffer(first);
    device().DeleteBuffer(third);

    device().FailNthCreation(GfxNullObjectKind::kStateObject, 1);
    BlendStateDesc blend;
    blend.alphaToMask = 1;
    // The same description fails once and then succeeds, so the null result is not remembered for
    // it.
    EXPECT_EQ(device().CreateBlendState(blend), nullptr);
    EXPECT_NE(device().CreateBlendState(blend), nullptr);

    device().FailNthCreation(GfxNullObjectKind::kProgram, 1);
    EXPECT_EQ(device().CreateGpuProgram(1, "x", nullptr), nullptr);
    GpuProgram* program = device().CreateGpuProgram(1, "x", nullptr);
    ASSERT_NE(program, nullptr);
    // Slots left null count as no shader, so the fragment stage stays inactive when this array is
    // set.
    GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = program;
    device().SetShadersThreadable(programs, nullptr, nullptr);
    EXPECT_TRUE(device().IsShaderActive(kShaderVertex));
    EXPECT_FALSE(device().IsShaderActive(kShaderFragment));
    // Destroying a bound program must also clear its stage, or the device would go on reporting a
    // deleted program as active.
    device().DestroyGpuProgram(program);
    EXPECT_FALSE(device().IsShaderActive(kShaderVertex));

    // An invalid device reports false from HandleInvalidState until it is marked recoverable.
    device().SetValidState(false);
    EXPECT_FALSE(device().IsValidState());
    EXPECT_FALSE(device().HandleInvalidState());
    device().SetRecoverable(true);
    EXPECT_TRUE(device().HandleInvalidState());
}

TEST(GfxDeviceFixture, InstallsTheNullDeviceAndRestoresThePreviousOne)
{
    // Needs a plain TEST, because the fixture would already have installed a device.
    EXPECT_FALSE(IsGfxDeviceCreated());
    {
        ScopedNullGfxDevice scope;
        EXPECT_EQ(&GetGfxDevice(), &scope.Device());
        EXPECT_EQ(&GetRealGfxDevice(), &scope.Device());
        EXPECT_EQ(GetGfxDevice().GetRenderer(), kGfxRendererNull);
        EXPECT_TRUE(GetGraphicsCaps().has32BitIndexBuffer);
        {
            // The inner scope becomes the current device and hands back to the outer one when it
            // ends, so scopes must end in the reverse order of their creation.
            ScopedNullGfxDevice inner;
            EXPECT_EQ(&GetGfxDevice(), &inner.Device());
        }
        EXPECT_EQ(&GetGfxDevice(), &scope.Device());
    }
    EXPECT_FALSE(IsGfxDeviceCreated());
}
} // namespace

namespace
{
TEST_F(GfxDeviceTest, ComputeBuffersLiveInCpuMemoryAndRangesOutsideThemAreRefused)
{
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = kGfxBufferTargetCompute;
    GfxBuffer* buffer = device().CreateBuffer(desc);
    const uint32_t values[2] = {7, 9};
    // Offset 8 plus 8 bytes ends exactly at the buffer's size of 16, so this range just fits.
    device().SetComputeBufferData(buffer, values, sizeof(values), 8);
    uint32_t back[2] = {};
    device().GetComputeBufferData(buffer, back, sizeof(back), 8);
    EXPECT_EQ(back[1], 9u);
    {
        ScopedLogCapture log;
        // 12 + 8 = 20 and 16 + 8 = 24 both pass the end at 16, and target index 8 is refused where
        // 7 is accepted below. Each refusal logs one message, and the refused index leaves no
        // target active.
        device().SetComputeBufferData(buffer, values, sizeof(values), 12);
        device().GetComputeBufferData(buffer, back, sizeof(back), 16);
        device().SetRandomWriteTargetBuffer(8, 1);
        EXPECT_EQ(log.Count(), 3u);
    }
    EXPECT_FALSE(device().HasActiveRandomWriteTarget());
    device().SetRandomWriteTargetBuffer(7, 1);
    EXPECT_TRUE(device().HasActiveRandomWriteTarget());
    device().ClearRandomWriteTargets();
    EXPECT_FALSE(device().HasActiveRandomWriteTarget());
    device().DeleteBuffer(buffer);
}
} // namespace

namespace
{
TEST_F(GfxDeviceTest, TexturesAreRecordedInTheIdMapAndBadIdsAreReported)
{
    const TextureID texture = device().CreateTextureIDForDevice();
    const uint8_t pixels[16] = {};
    device().UploadTexture2D(texture, 2, pixels, sizeof(pixels), 2, 2, 8, 1, 0);
    EXPECT_NE(GetTextureIdMap().GetResource(texture), nullptr);
    GfxTextureParam params[2];
    params[0].textureID = texture;
    // One above the map's largest id, so this entry is reported while the texture in the first
    // slot is not.
    params[1].textureID = GfxResourceIDMap::kMaxID + 1;
    {
        ScopedLogCapture log;
        device().SetTextures(kShaderFragment, 2, params);
        EXPECT_EQ(log.Count(), 1u) << "the id outside the map";
    }
    // Deleting must also remove the map entry, or the id would still lead to a deleted texture.
    device().DeleteTexture(texture);
    EXPECT_EQ(GetTextureIdMap().GetResource(texture), nullptr);
    uint8_t screenshot[8];
    // Filled with 0xFF first, so a zero in the last byte shows that the capture wrote to the end:
    // 2 x 1 pixels at 4 bytes each make 8.
    std::memset(screenshot, 0xFF, sizeof(screenshot));
    EXPECT_TRUE(device().CaptureScreenshot(0, 0, 2, 1, screenshot));
    EXPECT_EQ(screenshot[7], 0) << "zero pixels";
}
} // namespace
