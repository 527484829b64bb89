// Asynchronous texture loading: what a request reserves, the preparation
// jobs run from the read callback, the finish by dimension, the record free
// list, failed reads and failed decoding, and the path of a device that
// creates its textures on jobs.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace AsyncTextureUploadTests
{
// Takes texture load requests through their two callbacks by hand, standing in for the upload
// manager. Request fills a record, Read sizes and fills one memory block and runs the read
// callback, and Upload repeats the upload callback until it reports 0; the recording device's
// calls are then compared. The callbacks work through pointers into m_Block and m_Params, so both
// must stay untouched from Read until the upload has finished. Finishing, or a failed read, gives
// the record back, which TearDown checks by the live count. The last fixture swaps in a device
// that creates textures on jobs, where the upload takes several calls.
uint32_t Packed(int32_t mipCount, int32_t dimension, int32_t lightmapFormat = 0)
{
    return uint32_t(mipCount) << kUploadPackedMipCountShift | uint32_t(dimension) << kUploadPackedDimensionShift |
           uint32_t(lightmapFormat) << kUploadPackedLightmapShift;
}

// Sets the shape and the byte size of the whole mip chain, 64 for a 4×4 RGBA32 view. No pixel
// pointer is set here: the read callback points the view into the request's block.
TextureDataView View(int32_t width, int32_t height, int32_t format, int32_t mipCount = 1)
{
    TextureDataView view;
    view.width = width;
    view.height = height;
    view.format = format;
    view.mipCount = mipCount;
    view.imageCount = 1;
    view.imageSize = GetMipChainByteSize(width, height, format, mipCount);
    return view;
}

class AsyncTextureUploadTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        // A baseline rather than zero, so records held from outside this test do not disturb the
        // check in TearDown.
        m_LiveBefore = GetLiveTextureUploadInstructionCount();
    }
    void TearDown() override
    {
        // The switch is global, so it is put back for the tests that expect worker jobs.
        SetTextureJobsRunInlineForTests(false);
        EXPECT_EQ(GetLiveTextureUploadInstructionCount(), m_LiveBefore) << "every record goes back once";
        TextureDeviceTest::TearDown();
    }

    TextureUploadInstruction& Request(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t dimension = kTexDim2D)
    {
        TextureUploadInstruction* request = AcquireTextureUploadInstruction();
        EXPECT_NE(request, nullptr);
        // The ids and names set here reappear in the expected device calls, such as "upload 40",
        // and in the failed-read message.
        request->textureID = 40;
        // Both widths start equal; skipping mips later shrinks the width, as the cubemap test
        // shows.
        request->width = request->dataWidth = width;
        request->height = request->dataHeight = height;
        request->format = format;
        request->packed = Packed(mipCount, dimension);
        // Covers one 2D chain. Tests multiply it by 6 for cube faces or by the depth for 3D; 64×64
        // RGBA32 with 7 levels gives 21844.
        request->imageSize = GetMipChainByteSize(width, height, format, mipCount);
        request->path = "pixels.resS";
        request->name = "stone";
        return *request;
    }

    // Reserves the request's block as the manager does, fills the read part
    // with the given bytes (else a counting pattern) and runs the read callback.
    JobFence Read(TextureUploadInstruction& request, bool success = true, const std::vector<uint8_t>* bytes = nullptr)
    {
        AsyncTextureUploadSizes sizes;
        EXPECT_TRUE(ComputeAsyncTextureUploadSizes(request, sizes));
        // Read data and extra space share one allocation, the extra part starting right after
        // readSize. The block is replaced on each call, so view pointers from an earlier Read no
        // longer hold.
        m_Block.assign(size_t(sizes.readSize + sizes.extraSize), 0xEE);
        // Given bytes must cover the whole readSize. The default pattern steps by 7 modulo 256, so
        // 256 bytes pass before it repeats and shifted data shows up.
        for (size_t i = 0; i < sizes.readSize; ++i)
            m_Block[i] = bytes ? (*bytes)[i] : uint8_t(i * 7 + 1);
        m_Params = AsyncUploadParams{&request, m_Block.data(), uint32_t(sizes.readSize), m_Block.data() + sizes.readSize, uint32_t(sizes.extraSize)};
        // With workers the job may still be running when this returns, so the fence has to be
        // synced before the views are read.
        return AsyncTextureReadCallback(success, &m_Params);
    }
    // The results of the upload callback until it finishes (bounded).
    std::vector<int32_t> Upload()
    {
        std::vector<int32_t> steps;
        // 0 means finished and ends the loop, since the record is given back then; other results
        // ask for another call. The bound of 16 keeps an upload that stays pending from hanging
        // the test.
        for (int32_t i = 0; i < 16; ++i)
        {
            steps.push_back(AsyncTextureUploadCallback(device(), &m_Params));
            if (steps.back() == 0)
                break;
        }
        return steps;
    }
    // Returns the first call with that name, whatever its texture id. The pointer leads into the
    // device's list and holds until another call is recorded.
    const TextureRecordingDevice::Call* Find(const char* op) const
    {
        for (const TextureRecordingDevice::Call& call : m_Device->calls)
            if (call.op == op)
                return &call;
        return nullptr;
    }

    std::vector<uint8_t> m_Block;
    AsyncUploadParams m_Params{};
    int32_t m_LiveBefore = 0;
};

TEST_F(AsyncTextureUploadTest, RequestSizesHoldTheReadDataAPadAndTheViewsOrTheRepackedFacesRoundedToFour)
{
    struct Case
    {
        const char* name;
        int32_t width, height, format, mipCount, dimension, imageCount, mipsToSkip;
        bool convert;
        uint64_t readSize, extraSize;
    };
    // 30×30 DXT5 rounds up to 8×8 blocks of 16 bytes, hence 1024 and no extra. A 16² chain of 5
    // levels is 1024 + 256 + 64 + 16 + 4 = 1364 bytes per face. The three Alpha8 images make 300
    // bytes, already a multiple of four, yet still get 4 extra.
    const Case cases[] = {
        // 24000 read; + 4 + 100×60 uncompressed + 4 + 128×64 converted + 4.
        {"100x60 RGBA32 converted", 100, 60, kTexFormatRGBA32, 1, kTexDim2D, 1, 0, true, 24000, 4 + 24000 + 4 + 32768 + 4},
        {"30x30 DXT5", 30, 30, kTexFormatDXT5, 1, kTexDim2D, 1, 0, false, 1024, 0},
        // Six 64² chains of 7 levels; the faces below two skipped mips are 16² chains of 5.
        {"64² cubemap skipping 2", 64, 64, kTexFormatRGBA32, 7, kTexDimCube, 1, 2, false, 6 * 21844, 4 + 6 * 1364},
        {"64² cubemap skipping none", 64, 64, kTexFormatRGBA32, 7, kTexDimCube, 1, 0, false, 6 * 21844, 4},
        // 4×4×4 RGB24: 192 + a 3-byte pad, rounded up to 196.
        {"3D 4x4x4 RGB24", 4, 4, kTexFormatRGB24, 1, kTexDim3D, 1, 0, false, 192, 4},
        {"three Alpha8 images", 10, 10, kTexFormatAlpha8, 1, kTexDim2DArray, 3, 0, false, 300, 4},
    };
    for (const Case& c : cases)
    {
        TextureUploadInstruction& request = Request(c.width, c.height, c.format, c.mipCount, c.dimension);
        request.imageCount = c.imageCount;
        request.mipsToSkip = c.mipsToSkip;
        // Faces and slices belong to imageSize, so they are multiplied in here; array images are
        // not, because imageCount multiplies them during sizing.
        if (c.dimension == kTexDimCube)
            request.imageSize *= 6;
        if (c.dimension == kTexDim3D)
            request.imageSize *= 4;
        if (c.convert)
        {
            request.flags |= kUploadFlagConvertOnCpu;
            request.uncompressedView = View(100, 60, kTexFormatRGBA32);
            request.convertedView = View(128, 64, kTexFormatRGBA32);
        }
        AsyncTextureUploadSizes sizes;
        ASSERT_TRUE(ComputeAsyncTextureUploadSizes(request, sizes)) << c.name;
        EXPECT_EQ(sizes.readSize, c.readSize) << c.name;
        EXPECT_EQ(sizes.extraSize, c.extraSize) << c.name;
        EXPECT_EQ((sizes.readSize + sizes.extraSize) % 4, 0u) << c.name;
        // No callback runs in this test, so nothing else would give the record back.
        ReleaseTextureUploadInstruction(&request);
    }

    TextureUploadInstruction& huge = Request(4, 4, kTexFormatRGBA32, 1);
    // 3 × 2^31 is 6442450944 bytes, more than 32 bits can count, so sizing has to work in 64 bits
    // and refuse instead of wrapping to a small block.
    huge.imageSize = uint64_t(1) << 31;
    huge.imageCount = 3;
    AsyncTextureUploadSizes sizes;
    EXPECT_FALSE(ComputeAsyncTextureUploadSizes(huge, sizes)) << "past what the ring holds";
    ReleaseTextureUploadInstruction(&huge);
}

TEST_F(AsyncTextureUploadTest, RecordsPastTheThirtyTwoPreparedAreMadeOnDemandAndRecycledOnesStartOver)
{
    std::vector<TextureUploadInstruction*> taken;
    // One more than the prepared 32, so at least one record has to be made on demand.
    for (int32_t i = 0; i < 33; ++i)
    {
        taken.push_back(AcquireTextureUploadInstruction());
        ASSERT_NE(taken.back(), nullptr);
        // Leaves a mark in each record; the one taken again after the release must have an empty
        // name.
        taken.back()->name = "used";
    }
    // Sorting puts equal pointers side by side, which is what adjacent_find needs to detect a
    // duplicate.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "no record is handed out twice";
    EXPECT_EQ(GetLiveTextureUploadInstructionCount(), m_LiveBefore + 33);
    for (TextureUploadInstruction* request : taken)
        ReleaseTextureUploadInstruction(request);
    TextureUploadInstruction* again = AcquireTextureUploadInstruction();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->name.empty());
    ReleaseTextureUploadInstruction(again);
}

TEST_F(AsyncTextureUploadTest, ConversionRunsInsideTheReadCallbackWithoutWorkersAndFillsBothViews)
{
    SetTextureJobsRunInlineForTests(true);
    // A 2×2 source shown at 4×4: bilinear for the main texture, edges
    // extended for the unscaled copy.
    TextureUploadInstruction& request = Request(2, 2, kTexFormatRGBA32, 1);
    request.flags |= kUploadFlagConvertOnCpu | kUploadFlagHasSecondary;
    request.secondaryTextureID = 41;
    request.uncompressedView = View(4, 4, kTexFormatRGBA32);
    request.convertedView = View(4, 4, kTexFormatRGBA32);
    // Four different pixels, so that each output pixel can be traced to its source or recognised
    // as a blend.
    const std::vector<uint8_t> source = {10, 10, 10, 255, 200, 10, 10, 255, 10, 200, 10, 255, 10, 10, 200, 255};
    const JobFence fence = Read(request, true, &source);
    EXPECT_EQ(fence.group, nullptr) << "the job ran inline";
    // The 2×2 RGBA32 source takes 16 bytes and the pad 4, so the first view starts at byte 20. It
    // holds 64 bytes, and after another pad of 4 the second view starts at byte 88.
    ASSERT_EQ(request.uncompressedView.data, m_Block.data() + 16 + 4) << "after the read data and its pad";
    ASSERT_EQ(request.convertedView.data, request.uncompressedView.data + 64 + 4);

    const uint8_t* converted = request.convertedView.data;
    // Clamping the coordinates to 1 gives the extended edge: the pixel at x 3, y 2 must equal the
    // source's last pixel, at x 1, y 1.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(std::memcmp(converted + (y * 4 + x) * 4, source.data() + (std::min(y, 1) * 2 + std::min(x, 1)) * 4, 4), 0) << x << "," << y;
    bool blended = false;
    for (int32_t i = 0; i < 16; ++i)
    {
        const uint8_t* pixel = request.uncompressedView.data + i * 4;
        bool isSource = false;
        // A pixel that equals none of the four source pixels can come only from filtering; one
        // such pixel is enough.
        for (int32_t s = 0; s < 4; ++s)
            isSource = isSource || std::memcmp(pixel, source.data() + s * 4, 4) == 0;
        blended = blended || !isSource;
    }
    EXPECT_TRUE(blended) << "the main view is filtered, not copied";

    Upload();
    // The main texture is uploaded before the secondary one, and the name goes to the main id
    // alone. Calls 1 and 4 are therefore the two uploads, fed from the uncompressed and the
    // converted view.
    EXPECT_EQ(device().Ops(), (std::vector<std::string>{"delete 40", "upload 40", "sampler 40", "delete 41", "upload 41", "sampler 41", "name 40"}));
    ASSERT_EQ(device().calls[1].bytes.size(), 64u);
    EXPECT_EQ(std::memcmp(device().calls[1].bytes.data(), request.uncompressedView.data, 64), 0);
    EXPECT_EQ(std::memcmp(device().calls[4].bytes.data(), converted, 64), 0);
}

TEST_F(AsyncTextureUploadTest, WithWorkersTheReadCallbackReturnsTheJobsFenceAndTheUploadTakesItsResult)
{
    // Without workers the conversion runs inside the read callback and there would be no fence to
    // test.
    if (GetJobQueueThreadCount() == 0)
        GTEST_SKIP() << "no job workers";
    // 30×30 DXT5 blocks copied into a 32×32 padded DXT5 view.
    TextureUploadInstruction& request = Request(30, 30, kTexFormatDXT5, 1);
    request.flags |= kUploadFlagConvertOnCpu | kUploadFlagHasSecondary;
    request.secondaryTextureID = 41;
    request.uncompressedView = View(30, 30, kTexFormatRGBA32);
    request.convertedView = View(32, 32, kTexFormatDXT5);
    JobFence fence = Read(request);
    EXPECT_NE(fence.group, nullptr);
    EXPECT_TRUE(device().calls.empty()) << "nothing reaches the device before the upload callback";
    // Both views are written by the job, so neither may be read before this.
    SyncFence(fence);
    // 30 and 32 pixels both round up to 8 blocks, so source and padded view have the same 1024
    // byte layout and no decoding is needed for the copy.
    EXPECT_EQ(std::memcmp(request.convertedView.data, m_Block.data(), 1024), 0) << "whole blocks copied as they are";
    EXPECT_EQ(Upload(), (std::vector<int32_t>{0}));
    // Finds the main texture's upload because that one precedes the secondary's; 30 × 30 × 4 is
    // 3600 bytes.
    const TextureRecordingDevice::Call* main = Find("upload");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->width, 30);
    EXPECT_EQ(main->bytes.size(), 30u * 30u * 4u) << "decoded to RGBA32";
    EXPECT_EQ(device().calls.back().op, "name");
}

TEST_F(AsyncTextureUploadTest, ACubemapSkippingTwoMipsUploadsSixShorterChainsRepackedInsideItsBlock)
{
    SetTextureJobsRunInlineForTests(true);
    TextureUploadInstruction& request = Request(64, 64, kTexFormatRGBA32, 7, kTexDimCube);
    // Taken before the multiplication below, so it keeps the size of a single face, 21844.
    request.faceSize = request.imageSize;
    request.imageSize *= 6;
    request.mipsToSkip = 2;
    // Each face's levels hold face × 16 + level.
    std::vector<uint8_t> bytes;
    // Level sizes run 64, 32 and so on down to 1, seven per face, in the order the read data is
    // laid out.
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t level = 0, size = 64; level < 7; ++level, size = std::max(size / 2, 1))
            bytes.insert(bytes.end(), size_t(size * size * 4), uint8_t(face * 16 + level));
    Read(request, true, &bytes);
    EXPECT_EQ(request.data, m_Block.data() + 6 * 21844 + 4) << "the repacked faces follow the read data in the same block";
    // Two skipped mips turn 64 into 16 and 7 levels into 5; the callback writes the new shape back
    // into the record for the upload to use.
    EXPECT_EQ(request.width, 16);
    EXPECT_EQ(request.GetPackedMipCount(), 5);
    EXPECT_EQ(request.faceSize, 1364u);

    Upload();
    EXPECT_EQ(device().Ops(), (std::vector<std::string>{"delete 40", "cube 40", "sampler 40", "name 40"}));
    const TextureRecordingDevice::Call& cube = device().calls[1];
    EXPECT_EQ(cube.width, 16);
    EXPECT_EQ(cube.mipCount, 5);
    ASSERT_EQ(cube.bytes.size(), 6u * 1364u);
    for (int32_t face = 0; face < 6; ++face)
    {
        // Each repacked face must begin with level 2 and end with level 6, the 1×1 level. For face
        // 3 that is value 50 at byte 4092 and 54 at byte 5455.
        EXPECT_EQ(cube.bytes[face * 1364], face * 16 + 2) << face;
        EXPECT_EQ(cube.bytes[face * 1364 + 1363], face * 16 + 6) << face;
    }
}

TEST_F(AsyncTextureUploadTest, TheReadCallbackTellsAWaitingTextureEvenWhenTheReadFails)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    texture->Reset();
    TextureUploadInstruction& request = Request(2, 2, kTexFormatRGBA32, 1);
    // Links the record to the texture, which reports its read as not done until the read callback
    // has run.
    request.waitingTexture = texture;
    EXPECT_FALSE(texture->IsAsyncReadDone());
    ScopedLogCapture capture;
    // A failed read starts no job and gives the record back by itself: no upload follows here, and
    // TearDown still expects the live count to match.
    EXPECT_EQ(Read(request, false).group, nullptr);
    EXPECT_TRUE(texture->IsAsyncReadDone());
    ASSERT_EQ(capture.Count(), 1u);
    // rfind with position 0 accepts a match at the very start only, so this tests the prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(capture.Entry(0).message.rfind("async texture load: failed to load stone from pixels.resS", 0), 0u);
    EXPECT_TRUE(device().calls.empty());
}

TEST_F(AsyncTextureUploadTest, TheFinishUploadsByDimensionAndLayeredKindsWithoutSupportCompleteQuietly)
{
    SetTextureJobsRunInlineForTests(true);
    struct Case
    {
        int32_t dimension;
        bool supported;
        std::vector<std::string> ops;
        size_t errors;
    };
    // Dimension 7 is one the finish has no upload for: it logs the error, yet the texture is still
    // named and the record completed. The unsupported rows leave ops empty because the loop puts
    // in the name call.
    const Case cases[] = {
        {kTexDim3D, false, {}, 0},
        {kTexDim3D, true, {"3d 40", "sampler 40", "name 40"}, 0},
        {kTexDim2DArray, false, {}, 0},
        {kTexDim2DArray, true, {"array 40", "sampler 40", "name 40"}, 0},
        {kTexDimCubeArray, false, {}, 0},
        {kTexDimCubeArray, true, {"cubearray 40", "sampler 40", "name 40"}, 0},
        {7, true, {"name 40"}, 1},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // The three capabilities switch together, since each row exercises just one dimension.
        caps.has3DTexture = caps.hasTextureArrays = caps.hasCubeArrayTextures = c.supported;
        TextureUploadInstruction& request = Request(4, 4, kTexFormatRGBA32, 1, c.dimension);
        request.depth = 2;
        // The device lives through all the rows, so its earlier calls have to go before the next
        // comparison.
        device().calls.clear();
        ScopedLogCapture capture;
        Read(request);
        Upload();
        std::vector<std::string> expected = c.ops;
        // Without support the pixel data is dropped but the request still completes, naming the
        // texture and logging nothing.
        if (!c.supported)
            expected = {"name 40"};
        EXPECT_EQ(device().Ops(), expected) << c.dimension;
        ASSERT_EQ(capture.Count(), c.errors) << c.dimension;
        if (c.errors)
        {
            EXPECT_EQ(capture.Entry(0).message, "AsyncResourceUpload failed.");
        }
    }
}

TEST_F(AsyncTextureUploadTest, CrunchDataThatFailsToDecodeIsLoggedOnceAndNeverReachesTheDevice)
{
    SetTextureJobsRunInlineForTests(true);
    TextureUploadInstruction& request = Request(8, 8, kTexFormatDXT1Crunched, 1);
    // Has to match the garbage below: Read copies as many bytes as the sizing asks for.
    request.imageSize = 64;
    const std::vector<uint8_t> garbage(64, 0x5A);
    ScopedLogCapture capture;
    Read(request, true, &garbage);
    // The upload still finishes in one call, which is how the record gets back after a failed
    // decode.
    EXPECT_EQ(Upload(), (std::vector<int32_t>{0}));
    // The decoding job logs the failure once, and the upload callback must not add its own
    // message.
    EXPECT_EQ(capture.CountContaining("DoDeCruncherJob failed."), 1u);
    EXPECT_EQ(capture.CountContaining("AsyncResourceUpload failed."), 0u);
    EXPECT_EQ(device().Count("upload"), 0);
    EXPECT_EQ(device().Count("delete"), 0) << "the texture keeps what it had";
}

// A device that creates 2D textures on jobs: each description's update record
// comes on the second request, and the update job waits at a gate.
class JobCreatingDevice : public TextureRecordingDevice
{
public:
    struct Desc
    {
        TextureID texture;
        // How often the device was asked for the update record; CreateAsyncTexture answers by this
        // count.
        int32_t asks = 0;
    };
    void* CreateAsyncTextureUploadDesc(TextureID texture, int32_t, const void*, int32_t, int32_t, GraphicsFormat, int32_t, uint32_t) override
    {
        // The description lives until FinishAsyncTextureUpload deletes it, so each one must be
        // finished exactly once.
        return new Desc{texture};
    }
    bool CreateAsyncTexture(void* desc, void** update) override
    {
        // The first ask yields no update record and the second yields the description itself. Both
        // return true, because not being ready is no failure.
        Desc& d = *static_cast<Desc*>(desc);
        *update = ++d.asks > 1 ? desc : nullptr;
        return true;
    }
    void UploadAsyncTextureData(void* desc, void*) override
    {
        // Holds a worker until the test opens the gate, so the gate must be open before anyone
        // syncs the update's fence, or both sides wait without end.
        while (!gateOpen.load())
            ThreadYield();
        // Written on a worker without a lock; the test reads the list after syncing both update
        // fences.
        updated.push_back(static_cast<Desc*>(desc)->texture);
    }
    void FinishAsyncTextureUpload(void* desc) override
    {
        calls.emplace_back("publish", static_cast<Desc*>(desc)->texture);
        delete static_cast<Desc*>(desc);
    }
    void RebindTexture(int32_t, TextureID from, TextureID to) override { rebinds.push_back(std::to_string(from) + " to " + std::to_string(to)); }

    // Atomic because the test thread sets it while a worker polls it.
    std::atomic<bool> gateOpen{false};
    std::vector<TextureID> updated;
    std::vector<std::string> rebinds;
};

class AsyncTextureJobCreationTest : public AsyncTextureUploadTest
{
protected:
    void SetUp() override
    {
        AsyncTextureUploadTest::SetUp();
        // Both global device pointers are cleared before the base fixture's device is deleted, so
        // neither is left pointing at freed memory.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        m_JobDevice = new JobCreatingDevice();
        // The inherited helpers work through m_Device, so it has to name the new device as well.
        m_Device = m_JobDevice;
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
    }
    // The same object as m_Device, kept under its own type to reach the gate and the rebind list;
    // it is not a second owner.
    JobCreatingDevice* m_JobDevice = nullptr;
};

TEST_F(AsyncTextureJobCreationTest, UpdatesStepThroughTheDescriptionsAndTheIdsAreSwappedBackAtTheFinish)
{
    if (GetJobQueueThreadCount() == 0)
        GTEST_SKIP() << "no job workers to hold an update pending";
    TextureUploadInstruction& request = Request(4, 4, kTexFormatRGBA32, 1);
    request.flags |= kUploadFlagCreateOnJob | kUploadFlagUpdateOnJob | kUploadFlagHasSecondary;
    request.textureID = 50;
    request.secondaryTextureID = 60;
    // 50 and 60 are the ids the textures are created under; 5 and 6 are the ones they must end up
    // behind, the main texture first.
    request.swapTextureIDs[0] = 5;
    request.swapTextureIDs[1] = 6;
    JobFence fence = Read(request);
    // The descriptions are created on the job, so createdTextures may be read only after this.
    SyncFence(fence);
    ASSERT_NE(request.createdTextures[0], nullptr);
    ASSERT_NE(request.createdTextures[1], nullptr);

    // A result of 2 means waiting, 1 that a description was finished and another remains, and 0
    // that the whole request is done.
    EXPECT_EQ(AsyncTextureUploadCallback(device(), &m_Params), 2) << "the device has no update record yet";
    // The second ask returns the update record, so the update job starts and stops at the closed
    // gate.
    EXPECT_EQ(AsyncTextureUploadCallback(device(), &m_Params), 2) << "the update's fence is pending";
    m_JobDevice->gateOpen = true;
    SyncFence(request.updateFences[0]);
    EXPECT_EQ(AsyncTextureUploadCallback(device(), &m_Params), 1) << "the second description remains";
    // The first update has ended, as its fence was synced, so closing the gate again holds only
    // the second one.
    m_JobDevice->gateOpen = false;
    EXPECT_EQ(AsyncTextureUploadCallback(device(), &m_Params), 2);
    EXPECT_EQ(AsyncTextureUploadCallback(device(), &m_Params), 2);
    m_JobDevice->gateOpen = true;
    SyncFence(request.updateFences[1]);
    EXPECT_EQ(AsyncTextureUploadCallback(device(), &m_Params), 0);
    EXPECT_EQ(m_JobDevice->updated, (std::vector<TextureID>{50, 60}));
    EXPECT_EQ(m_JobDevice->rebinds, (std::vector<std::string>{"50 to 5", "60 to 6"}));
    // Each texture is published under its created id, which is then freed, and its sampler is set
    // on the swapped id. The name comes once, at the very end, on the main texture's id 5.
    EXPECT_EQ(device().Ops(), (std::vector<std::string>{"publish 50", "free 50", "sampler 5", "publish 60", "free 60", "sampler 6", "name 5"}));
}
} // namespace AsyncTextureUploadTests
