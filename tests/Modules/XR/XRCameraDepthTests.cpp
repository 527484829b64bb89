// The camera kind's frames and textures and the depth kind's point-cloud job.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>
#include "Modules/XR/Subsystems/Camera/XRCameraSubsystem.h"
#include "Modules/XR/Subsystems/Depth/XRDepthSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/SanitizerBuild.h"

namespace XRTests
{
namespace
{
// Drives the camera and depth kinds through C function tables and raises the frame callback lists
// by hand. A camera frame is scripted in gCameraFrame; invoking earlyUpdateLate makes the
// subsystem call TestCameraFrame, and the tests then read back its stored values, texture entries
// and events. A depth query is scripted in gDepth; earlyUpdateLate schedules a job that runs
// TestPointCloud, and update publishes its cloud. Both scripts are globals shared by the tests, so
// each fixture's SetUp resets them before it starts the instance.
XRCameraFrame gCameraFrame;
int32_t gCameraResult = 0;
XRCameraParams gCameraParams;

// Writes the whole scripted frame even when gCameraResult reports a failure, so a test can tell
// whether the subsystem ignores the output of a failed call. The parameters are kept for the test
// to inspect.
int32_t TestCameraFrame(void*, void*, const XRCameraParams* params, XRCameraFrame* frame)
{
    gCameraParams = *params;
    std::memcpy(frame, &gCameraFrame, sizeof(gCameraFrame));
    return gCameraResult;
}
// Registration refuses a provider without a third function. The 0 returned here differs from the
// default's 1, so the two can be told apart.
int32_t TestCameraThird(void*, void*)
{
    return 0;
}

// The descriptor starts zeroed, so two calls with the same arguments give equal descriptors and a
// test changes only what it passes. Format 8 is the one XRCameraTest::SetUp marks as sampleable.
XRCameraTextureDesc TextureDesc(uint64_t native, uint64_t width, uint64_t height)
{
    XRCameraTextureDesc desc{};
    desc.nativeTexture = native;
    desc.width = width;
    desc.height = height;
    desc.graphicsFormat = 8;
    std::strcpy(desc.propertyName, "_CameraTex");
    return desc;
}

// Over the object model and a null device that samples RGBA8.
class XRCameraTest : public XRKindTest<XRCameraSubsystemDescriptor, XRCameraSubsystem>
{
protected:
    void SetUp() override
    {
        StartObjectModelForTests();
        // Adds the sample bit for the format TextureDesc writes and leaves the format's other
        // usages alone. It has to be there before the first frame asks for a texture.
        GetGraphicsCaps().formatUsages[8] |= 1u << FormatUsage::kSample;
        XRKindTest::SetUp();
        std::memset(&gCameraFrame, 0, sizeof(gCameraFrame));
        gCameraResult = 0;
        // The second function is left null on purpose: registration accepts that and fills in a
        // default. The provider goes in before Start so that the first frame already finds it.
        const QuarnXRCameraProvider provider{nullptr, &TestCameraFrame, nullptr, &TestCameraThird};
        ASSERT_EQ(KindTable<IQuarnXRCamera>(kXRCameraSubsystemGUID).RegisterCameraProvider(m_Instance, &provider), 0);
        ASSERT_EQ(m_Instance->Start(), 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the object model was started first, so it stops last, after the
        // base fixture has finished with the instance.
        XRKindTest::TearDown();
        StopObjectModelForTests();
    }
    // Scripts one camera frame and fires the list that fetches it. Descriptors past the given ones
    // keep what an earlier call in the same test wrote, and only textureCount hides them.
    void Frame(std::initializer_list<XRCameraTextureDesc> textures, uint64_t count = ~0ull)
    {
        size_t i = 0;
        for (const XRCameraTextureDesc& desc : textures)
            gCameraFrame.textures[i++] = desc;
        // All bits set means "as many as listed". An explicit count can claim more than were
        // given: eight descriptors with a count of 10 report ten textures.
        gCameraFrame.textureCount = count == ~0ull ? textures.size() : count;
        GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    }
    // Returns instance ids rather than pointers because an id can still be looked up once its
    // texture is destroyed; IDToPointer then gives null.
    std::vector<int32_t> TextureIds() const
    {
        std::vector<int32_t> ids;
        for (const auto& entry : m_Instance->GetTextureEntries())
            ids.push_back(entry.textureInstanceId);
        return ids;
    }

    // As a member, the device exists before SetUp and outlives TearDown, so textures are both made
    // and destroyed while it is there.
    ScopedNullGfxDevice m_Device;
};

// A refused provider does not leave the previous one in place: for a valid instance with a
// non-null provider, the refusal resets the instance to the defaults, whose frame and third
// functions return 1.
TEST(XRCameraRegistration, TheFrameAndThirdFunctionsAreRequiredAndAMissingSecondGetsTheDefault)
{
    XRCameraSubsystemDescriptor descriptor;
    descriptor.RegisterProviderInterface();
    auto* instance = static_cast<XRCameraSubsystem*>(descriptor.CreateInstance());
    const IQuarnXRCamera& table = KindTable<IQuarnXRCamera>(kXRCameraSubsystemGUID);
    int user = 0;
    const QuarnXRCameraProvider complete{&user, &TestCameraFrame, nullptr, &TestCameraThird};
    EXPECT_EQ(table.RegisterCameraProvider(nullptr, &complete), 2);
    EXPECT_EQ(table.RegisterCameraProvider(instance, nullptr), 2);
    EXPECT_EQ(table.RegisterCameraProvider(instance, &complete), 0);
    EXPECT_EQ(instance->GetProvider().userData, &user);
    // The default second function hands its argument back.
    EXPECT_EQ(instance->GetProvider().SecondFunction(&user), &user);

    const QuarnXRCameraProvider noThird{&user, &TestCameraFrame, nullptr, nullptr};
    EXPECT_EQ(table.RegisterCameraProvider(instance, &noThird), 2);
    EXPECT_EQ(instance->GetProvider().userData, nullptr);
    XRCameraFrame frame{};
    EXPECT_EQ(instance->GetProvider().GetCameraFrame(instance, nullptr, nullptr, &frame), 1);
    EXPECT_EQ(instance->GetProvider().ThirdFunction(instance, nullptr), 1);

    const QuarnXRCameraProvider noFrame{&user, nullptr, nullptr, &TestCameraThird};
    // Registers the complete provider again first. Without this, userData would already be null
    // from the refusal above, and the next check could not show that a missing frame function
    // resets it too.
    EXPECT_EQ(table.RegisterCameraProvider(instance, &complete), 0);
    EXPECT_EQ(table.RegisterCameraProvider(instance, &noFrame), 2);
    EXPECT_EQ(instance->GetProvider().userData, nullptr);
    EXPECT_EQ(instance->GetProvider().GetCameraFrame(instance, nullptr, nullptr, &frame), 1);
    EXPECT_EQ(instance->GetProvider().ThirdFunction(instance, nullptr), 1);
    XRDelete(instance);
}

// The provider's bits and the subsystem's bits are separate sets of constants, so the expected
// value also checks the translation from one to the other.
TEST_F(XRCameraTest, ProvidedValuesAreCopiedWithTheirBitsAndAFailingFrameKeepsThemWithoutAnEvent)
{
    gCameraFrame.timestamp = 77;
    gCameraFrame.averageBrightness = 0.5f;
    gCameraFrame.averageColorTemperature = 6500.0f;
    gCameraFrame.projectionMatrix.m_Data[5] = 2.0f;
    gCameraFrame.displayMatrix.m_Data[0] = 3.0f;
    // Brightness and the projection matrix are filled in above but not flagged here, so the
    // subsystem must leave them at zero whatever the frame holds.
    gCameraFrame.providedValues = kXRCameraFrameTimestamp | kXRCameraFrameAverageColorTemperature | kXRCameraFrameDisplayMatrix;
    Frame({TextureDesc(11, 4, 4)});
    EXPECT_EQ(m_Instance->GetProvidedValues(), kXRCameraTimestamp | kXRCameraAverageColorTemperature | kXRCameraDisplayMatrix);
    EXPECT_EQ(m_Instance->GetTimestamp(), 77);
    EXPECT_EQ(m_Instance->GetAverageColorTemperature(), 6500.0f);
    EXPECT_EQ(m_Instance->GetAverageBrightness(), 0.0f);
    EXPECT_EQ(m_Instance->GetDisplayMatrix().m_Data[0], 3.0f);
    EXPECT_EQ(m_Instance->GetProjectionMatrix().m_Data[5], 0.0f);
    EXPECT_EQ(EventNames(), std::vector<std::string>{"InvokeFrameReceivedEvent"});
    EXPECT_EQ(gCameraParams.zNear, 0.0f);
    EXPECT_EQ(gCameraParams.zFar, 0.0f);

    const std::vector<int32_t> before = TextureIds();
    // The failing call still writes timestamp 99, the brightness bit and a texture count of 0.
    // None of it may show: the old values, the old texture and the single event remain.
    gCameraResult = 1;
    gCameraFrame.timestamp = 99;
    gCameraFrame.providedValues = kXRCameraFrameAverageBrightness;
    Frame({});
    EXPECT_EQ(m_Instance->GetProvidedValues(), kXRCameraTimestamp | kXRCameraAverageColorTemperature | kXRCameraDisplayMatrix);
    EXPECT_EQ(m_Instance->GetTimestamp(), 77);
    EXPECT_EQ(TextureIds(), before);
    EXPECT_EQ(gKindEvents.size(), 1u);

    // Stopped: list 1 no longer asks for frames.
    m_Instance->Stop();
    // The provider succeeds again, so the missing event can only come from the stop and not from a
    // failed frame.
    gCameraResult = 0;
    Frame({});
    EXPECT_EQ(gKindEvents.size(), 1u);
}

TEST_F(XRCameraTest, TexturesAreCappedAtEightRepointedInPlaceRemadeOnAChangeAndDestroyedWhenDropped)
{
    // Ten textures are claimed with eight descriptors filled in; the subsystem must stop at eight.
    Frame({TextureDesc(1, 4, 4), TextureDesc(2, 4, 4), TextureDesc(3, 4, 4), TextureDesc(4, 4, 4), TextureDesc(5, 4, 4), TextureDesc(6, 4, 4),
           TextureDesc(7, 4, 4), TextureDesc(8, 4, 4)},
          10);
    ASSERT_EQ(m_Instance->GetTextureEntries().size(), 8u);
    for (int32_t id : TextureIds())
        EXPECT_NE(Object::IDToPointer(id), nullptr);

    // Same size and format, a new handle: the same texture, pointing at the new native texture.
    std::vector<int32_t> ids = TextureIds();
    // Against the first frame, entry 0 changes only its handle (1 to 21) and keeps its texture,
    // entry 1 grows from 4 to 8 wide and is remade, entry 2 is unchanged, and entries 3 to 7 are
    // dropped and destroyed.
    Frame({TextureDesc(21, 4, 4), TextureDesc(2, 8, 4), TextureDesc(3, 4, 4)});
    const std::vector<int32_t> after = TextureIds();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], ids[0]);
    auto* first = static_cast<Texture2D*>(Object::IDToPointer(after[0]));
    ASSERT_NE(first, nullptr);
    // An equal instance id shows only that the object was kept; the id map shows that it now leads
    // to the new native handle.
    EXPECT_EQ(GetTextureIdMap().GetResource(first->GetTextureID()), reinterpret_cast<void*>(21));
    EXPECT_EQ(m_Instance->GetTextureEntries()[0].desc.nativeTexture, 21u);
    EXPECT_NE(after[1], ids[1]); // a new size makes a new texture
    EXPECT_EQ(Object::IDToPointer(ids[1]), nullptr);
    EXPECT_EQ(after[2], ids[2]);
    for (size_t i = 3; i < ids.size(); ++i)
        EXPECT_EQ(Object::IDToPointer(ids[i]), nullptr) << i;

    // Three to one: entries 2 and 3 lose their textures.
    Frame({TextureDesc(21, 4, 4)});
    EXPECT_EQ(TextureIds(), std::vector<int32_t>{after[0]});
    EXPECT_EQ(Object::IDToPointer(after[1]), nullptr);
    EXPECT_EQ(Object::IDToPointer(after[2]), nullptr);

    // Shutdown has to destroy the last remaining texture as well as empty the list.
    m_Instance->Shutdown();
    EXPECT_TRUE(m_Instance->GetTextureEntries().empty());
    EXPECT_EQ(Object::IDToPointer(after[0]), nullptr);
}

TEST_F(XRCameraTest, APropertyNameOf128BytesWithoutATerminatorIsCutTo127)
{
    // Every byte of the name is overwritten, terminator included. The stored copy must give up its
    // last byte to a terminator, which leaves 127 characters and makes the strlen below well
    // defined.
    XRCameraTextureDesc desc = TextureDesc(5, 2, 2);
    std::memset(desc.propertyName, 'p', sizeof(desc.propertyName));
    Frame({desc});
    ASSERT_EQ(m_Instance->GetTextureEntries().size(), 1u);
    EXPECT_EQ(std::strlen(m_Instance->GetTextureEntries()[0].desc.propertyName), 127u);
}

// ---- Depth ----

struct DepthScript
{
    // The test thread sets these fields while the provider function reads them, possibly on a job
    // thread, hence the atomics.
    std::atomic<int32_t> result{0};
    std::atomic<uint64_t> count{0};
    std::atomic<bool> slow{false};
    // With gated set, the provider waits for gate and notes in sawGateOpen whether it opened in
    // time.
    std::atomic<bool> gated{false};
    std::atomic<bool> gate{false};
    std::atomic<bool> sawGateOpen{false};
    // Set on both ways out of the provider, so a test can tell that the call ran to its end.
    std::atomic<bool> finished{false};
};
DepthScript gDepth;
const IQuarnXRDepth* gDepthTable = nullptr;

// The size must be set first, since SetPointCount is what gives both arrays their length. A count
// of 3 yields positions (0,1,2), (1,1,2) and (2,1,2), each with confidence 0.5.
int32_t TestPointCloud(void*, void*, XRPointCloudData data)
{
    if (gDepth.gated)
    {
        // Waits (up to 2 s) for the test to open the gate after list 1 returned.
        for (int i = 0; i < 2000 && !gDepth.gate; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stays false after a timeout. A query run to completion inside earlyUpdateLate would
        // therefore fail the test instead of hanging it.
        gDepth.sawGateOpen = gDepth.gate.load();
    }
    if (gDepth.slow)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t count = gDepth.count;
    // After a refusal the arrays do not have room for count points, so the function leaves before
    // writing any.
    if (gDepthTable->SetPointCount(data, count) != 0)
    {
        gDepth.finished = true;
        return 1;
    }
    // Fetched only after the resize, which may move the arrays.
    Vector3f* positions = gDepthTable->GetPointPositions(data);
    float* confidences = gDepthTable->GetPointConfidences(data);
    for (uint64_t i = 0; i < count; ++i)
    {
        positions[i] = Vector3f(float(i), 1.0f, 2.0f);
        confidences[i] = 0.5f;
    }
    gDepth.finished = true;
    return gDepth.result;
}

class XRDepthTest : public XRKindTest<XRDepthSubsystemDescriptor, XRDepthSubsystem>
{
protected:
    void SetUp() override
    {
        XRKindTest::SetUp();
        gDepth.result = 0;
        gDepth.count = 0;
        gDepth.slow = false;
        gDepth.finished = false;
        gDepth.gated = false;
        gDepth.gate = false;
        gDepth.sawGateOpen = false;
        // Set before Start because TestPointCloud calls through this pointer from the job.
        gDepthTable = &KindTable<IQuarnXRDepth>(kXRDepthSubsystemGUID);
        const QuarnXRDepthProvider provider{nullptr, &TestPointCloud};
        ASSERT_EQ(gDepthTable->RegisterDepthProvider(m_Instance, &provider), 0);
        ASSERT_EQ(m_Instance->Start(), 0);
    }
    // Runs a whole query: the first list schedules the job and the second collects it, so the
    // result is settled on return. Tests that look in between invoke the lists themselves.
    void Frame()
    {
        GetXRFrameCallbacks().earlyUpdateLate.Invoke();
        GetXRFrameCallbacks().update.Invoke();
    }
};

TEST(XRDepthRegistration, ANullCloudFunctionRestoresTheDefaultAndNullDataIsRefused)
{
    XRDepthSubsystemDescriptor descriptor;
    descriptor.RegisterProviderInterface();
    auto* instance = static_cast<XRDepthSubsystem*>(descriptor.CreateInstance());
    const IQuarnXRDepth& table = KindTable<IQuarnXRDepth>(kXRDepthSubsystemGUID);
    int user = 0;
    const QuarnXRDepthProvider missing{&user, nullptr};
    EXPECT_EQ(table.RegisterDepthProvider(nullptr, &missing), 2);
    EXPECT_EQ(table.RegisterDepthProvider(instance, nullptr), 2);
    EXPECT_EQ(table.RegisterDepthProvider(instance, &missing), 2);
    EXPECT_EQ(instance->GetProvider().userData, nullptr);
    EXPECT_EQ(instance->GetProvider().GetPointCloud(instance, nullptr, nullptr), 1);
    EXPECT_EQ(table.SetPointCount(nullptr, 3), 2);
    // The opaque data handle a provider receives is a pointer to such a job. Building one by hand
    // lets the table be exercised without running a query.
    XRDepthJob job{instance, dynamic_array<Vector3f>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc), &instance->GetProvider(), 1};
    EXPECT_EQ(table.SetPointCount(&job, 2), 0);
    EXPECT_EQ(job.confidences.size(), 2u);
    // Clouds whose bytes pass the address space, or (where no sanitizer stops
    // the program at a giant request) a petabyte no system gives, are refused
    // with an error each and both arrays as they were.
    std::vector<uint64_t> refused = {uint64_t(SIZE_MAX / sizeof(Vector3f) + 1), uint64_t(~0ull)};
    if (!kSanitizerBuild)
        refused.push_back(uint64_t{1} << 47);
    ScopedLogCapture log;
    // The first count is the smallest whose position bytes overflow size_t: with 12-byte points
    // and a 64-bit size, the product is 2^64 + 8, which would wrap to a mere 8 bytes if multiplied
    // unchecked.
    for (uint64_t count : refused)
    {
        EXPECT_EQ(table.SetPointCount(&job, count), 2) << count;
        EXPECT_EQ(job.positions.size(), 2u) << count;
        EXPECT_EQ(job.confidences.size(), 2u) << count;
    }
    EXPECT_EQ(log.CountContaining("cannot be allocated"), refused.size());
    EXPECT_EQ(table.GetPointPositions(nullptr), nullptr);
    EXPECT_EQ(table.GetPointConfidences(nullptr), nullptr);
    XRDelete(instance);
}

TEST_F(XRDepthTest, AQueryRunsAsAJobBetweenTheListsAndIsPublishedWithTheEventAnEmptyCloudToo)
{
    gDepth.count = 3;
    gDepth.gated = true;
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    // The job is still held at the gate, so nothing may be published yet.
    EXPECT_TRUE(m_Instance->GetPositions().empty());
    gDepth.gate = true;
    GetXRFrameCallbacks().update.Invoke();
    EXPECT_TRUE(gDepth.sawGateOpen);
    gDepth.gated = false;
    ASSERT_EQ(m_Instance->GetPositions().size(), 3u);
    EXPECT_EQ(m_Instance->GetPositions()[2].x, 2.0f);
    EXPECT_EQ(m_Instance->GetConfidences()[1], 0.5f);
    EXPECT_FALSE(m_Instance->HasPendingJob());

    // An empty cloud is a success: it replaces the three points and raises a second event, unlike
    // a failing query.
    gDepth.count = 0;
    Frame();
    EXPECT_TRUE(m_Instance->GetPositions().empty());
    EXPECT_TRUE(m_Instance->GetConfidences().empty());
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"InvokePointCloudUpdatedEvent", "InvokePointCloudUpdatedEvent"}));
}

TEST_F(XRDepthTest, CloudsOfMillionsOfPointsArePublishedWhole)
{
    // The second cloud is larger than the first, so the published arrays must grow. Both last
    // indices lie below 2^24, where a float holds every integer, so the exact comparison is valid.
    for (uint64_t count : {uint64_t{1000000}, uint64_t{1500000}})
    {
        gDepth.count = count;
        Frame();
        ASSERT_EQ(m_Instance->GetPositions().size(), count);
        ASSERT_EQ(m_Instance->GetConfidences().size(), count);
        EXPECT_EQ(m_Instance->GetPositions()[count - 1].x, float(count - 1));
        EXPECT_EQ(m_Instance->GetConfidences()[count - 1], 0.5f);
    }
    EXPECT_EQ(gKindEvents.size(), 2u);
}

TEST_F(XRDepthTest, AFailingQueryKeepsThePublishedCloudAndRaisesNothing)
{
    gDepth.count = 2;
    Frame();
    gDepth.count = 5;
    // The provider still sizes and fills five points before returning 1, so the two that remain
    // show that a failed job's arrays are discarded.
    gDepth.result = 1;
    Frame();
    EXPECT_EQ(m_Instance->GetPositions().size(), 2u);
    EXPECT_EQ(gKindEvents.size(), 1u);
}

TEST_F(XRDepthTest, StopWaitsForThePendingJobAndDropsIt)
{
    // The 50 ms sleep makes it likely that the job is still running when Stop is called; finished
    // then shows that Stop waited for it.
    gDepth.slow = true;
    gDepth.count = 4;
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    EXPECT_TRUE(m_Instance->HasPendingJob());
    m_Instance->Stop();
    EXPECT_TRUE(gDepth.finished);
    EXPECT_FALSE(m_Instance->HasPendingJob());
    // The job did complete, yet this list must find nothing to publish, because Stop dropped the
    // result.
    GetXRFrameCallbacks().update.Invoke();
    EXPECT_TRUE(m_Instance->GetPositions().empty());
    EXPECT_TRUE(gKindEvents.empty());
}
} // namespace
} // namespace XRTests
