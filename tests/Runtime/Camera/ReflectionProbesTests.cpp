// The probe manager: refresh scheduling frame by frame, the texture a probe
// shows, the pool of capture cubemaps, the capture camera and the probe data
// that culling reads under the manager's mutex.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include "tests/Runtime/Camera/ReflectionProbeTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ReflectionProbesTesting
{
using ReflectionProbesTest = ReflectionProbeTest;

// The recorded calls of each frame, joined by "; ".
std::vector<std::string> RunFrames(int32_t frames, std::vector<bool>* finished = nullptr)
{
    // Holds one entry per Update call, so the size of the result equals frames and a frame without
    // calls still gives an empty string.
    std::vector<std::string> perFrame;
    for (int32_t frame = 0; frame < frames; ++frame)
    {
        // The record is shared and keeps growing, so it is cleared before each Update; otherwise
        // an entry would repeat the calls of the frames before it.
        ReflectionProbeTest::Record().calls.clear();
        const bool done = GetReflectionProbes().Update();
        if (finished)
            finished->push_back(done);
        std::string joined;
        for (const std::string& call : ReflectionProbeTest::Record().calls)
            joined += (joined.empty() ? "" : "; ") + call;
        perFrame.push_back(joined);
    }
    return perFrame;
}

// Each row queues one refresh and lists what every following Update should do. The last, empty
// entry of a finished refresh shows that its steps are not run again.
TEST_F(ReflectionProbesTest, RefreshStepsRunAsTheirTimeSlicingBouncesAndQualitySay)
{
    // The work of one whole refresh when it is not spread over frames. The first number is a face
    // mask: 63 is binary 111111, all six faces, while the time-sliced row uses 1, 2, 4 and so on
    // up to 32, one bit per frame. The second is the face size.
    const std::string all = "faces P 63 128; filter 1 1; filter 2 -1; copy";
    struct Case
    {
        const char* name;
        int32_t slicing;
        int32_t bounces;
        bool realtimeOn;
        // One string per frame. The length of the list also decides how many updates the row runs,
        // so a row must list its idle frames too.
        std::vector<std::string> frames;
        bool validAtEnd;
    } cases[] = {
        {"individual faces", 1, 1, true,
         {"faces P 1 128", "faces P 2 128", "faces P 4 128", "faces P 8 128", "faces P 16 128", "faces P 32 128", "filter 1 1",
          "filter 2 -1; copy", ""},
         true},
        {"all faces at once", 0, 1, true, {"faces P 63 128", "filter 1 1", "filter 2 -1; copy", ""}, true},
        {"no time slicing", 2, 1, true, {all, ""}, true},
        {"three bounces in one step", 2, 3, true, {all + "; " + all + "; " + all, ""}, true},
        {"realtime probes off in the quality level", 0, 1, false, {"", "", ""}, false},
    };
    for (const Case& c : cases)
    {
        // All rows run against the same manager, so each starts by clearing what the row before
        // left in it.
        GetReflectionProbes().Clear();
        // The quality switch and the bounce count are set before the request, so the row holds
        // whether they are read when the steps are queued or when they run.
        Quality().realtimeReflectionProbes = c.realtimeOn;
        GetReflectionProbes().SetReflectionBounces(c.bounces);
        ReflectionProbe* probe = MakeProbe("P");
        GetReflectionProbes().RenderProbe(*probe, c.slicing, nullptr, false);
        EXPECT_EQ(RunFrames(static_cast<int32_t>(c.frames.size())), c.frames) << c.name;
        EXPECT_EQ(probe->IsRealtimeTextureValid(), c.validAtEnd) << c.name;
        // In these rows the two states are opposites: a finished refresh has a valid texture and
        // nothing pending, and one held back by the quality level has neither finished nor been
        // dropped.
        EXPECT_EQ(probe->IsRefreshPending(), !c.validAtEnd) << c.name;
        if (!c.realtimeOn)
        {
            // Three steps match the three working frames of the "all faces at once" row: faces,
            // first filter, then second filter with the copy.
            EXPECT_EQ(GetReflectionProbes().GetTimeSlicedSteps().size(), 3u) << "the steps stay queued";
        }
    }
}

// Two requests of three steps each need six updates. The steps run in request order, so B does not
// begin until A has been copied.
TEST_F(ReflectionProbesTest, StepsOfSeveralProbesShareOneStepPerFrameAndFinishingIsReported)
{
    ReflectionProbe* first = MakeProbe("A");
    ReflectionProbe* second = MakeProbe("B");
    GetReflectionProbes().RenderProbe(*first, 0, nullptr, false);
    GetReflectionProbes().RenderProbe(*second, 0, nullptr, false);
    std::vector<bool> finished;
    EXPECT_EQ(RunFrames(6, &finished), (std::vector<std::string>{"faces A 63 128", "filter 1 1", "filter 2 -1; copy", "faces B 63 128",
                                                                  "filter 1 1", "filter 2 -1; copy"}));
    // Update returns true just in the frames that hold a copy, the third and the sixth, which is
    // when a probe's refresh is complete.
    EXPECT_EQ(finished, (std::vector<bool>{false, false, true, false, false, true}));
    // B finishes three Update calls after A, yet the values are expected to match, so this number
    // does not count Update calls.
    EXPECT_EQ(first->GetLastRefreshFrame(), second->GetLastRefreshFrame());
}

TEST_F(ReflectionProbesTest, RefusedAndRepeatedRequestsChangeNothing)
{
    ReflectionProbes& manager = GetReflectionProbes();
    ReflectionProbe* probe = MakeProbe("Repeat");
    ScopedLogCapture capture;
    manager.RenderProbe(*probe, 2, nullptr, false);
    // A repeated request returns the render ID the probe already has, so a caller can go on
    // waiting on the same number.
    EXPECT_EQ(manager.RenderProbe(*probe, 2, nullptr, false), probe->GetRenderID()) << "still pending: the same request";
    manager.RenderProbe(*probe, 2, nullptr, true);
    // Three requests have been made by now and one entry is queued.
    EXPECT_EQ(manager.GetImmediateRequests().size(), 1u) << "a second complete refresh for a waiting probe is ignored";
    EXPECT_EQ(capture.Count(), 0u);

    // A refresh asked for while the steps run is recursive rendering.
    ReflectionProbeCaptureCalls calls;
    // The hook runs inside Update, during the faces step, and asks for another refresh of the
    // probe being rendered. That is the shortest way into the recursion check.
    calls.renderFaces = [](ReflectionProbe& rendered, Camera&, RenderTexture&, uint32_t) {
        GetReflectionProbes().ScheduleRefresh(kReflectionProbeStepCompleteRefresh, rendered, kReflectionProbeAllFaces);
    };
    // Installed after the requests and before Update, so the hook is in place when the queued step
    // runs.
    SetReflectionProbeCaptureCalls(&calls);
    manager.Update();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Reflection Probe 'Repeat' cannot schedule a refresh at this point. Recursive rendering has been detected.");
    // Empty means two things here: the waiting request was consumed, and the nested one was logged
    // without being queued.
    EXPECT_TRUE(manager.GetImmediateRequests().empty());

    probe->SetEnabled(false);
    // Slicing 0 would put steps in the time-sliced list, so that is the list checked below to show
    // that the disabled probe queued nothing.
    manager.RenderProbe(*probe, 0, nullptr, false);
    ASSERT_EQ(capture.Count(), 2u);
    // The capture spans the whole test, so the recursion message is still entry 0 and this one
    // follows it.
    EXPECT_EQ(capture.Entry(1).message, "Attempting to update a disabled Reflection Probe. Action will be ignored.");
    EXPECT_TRUE(manager.GetTimeSlicedSteps().empty());
}

TEST_F(ReflectionProbesTest, ResolutionsOutsideTheLimitsAreClampedWithAWarning)
{
    struct Case
    {
        int32_t resolution;
        int32_t used;
        const char* warning;
    } cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The Reflection Probe 'R' will use this resolution instead when baking the cubemap."},
        {4096, 2048, "The maximum cubemap resolution is 2048. The Reflection Probe 'R' will use this resolution instead when baking the cubemap."},
        {256, 256, nullptr},
    };
    // The rows cover a size below the range, one above it and one inside it: 8 becomes 16, 4096
    // becomes 2048, and 256 passes unchanged and without a message.
    for (const Case& c : cases)
    {
        GetReflectionProbes().Clear();
        ReflectionProbe* probe = MakeProbe("R");
        probe->SetResolution(c.resolution);
        GetReflectionProbes().RenderProbe(*probe, 2, nullptr, false);
        // Opened after RenderProbe, so a warning counted here was logged while Update did the work
        // and not when the request was made.
        ScopedLogCapture capture;
        const std::vector<std::string> frames = RunFrames(1);
        // Keeps the text before the first ';', which is the faces call. For the first row that
        // leaves "faces R 63 16".
        EXPECT_EQ(frames[0].substr(0, frames[0].find(';')), "faces R 63 " + std::to_string(c.used));
        // Compares both ways, so an unexpected warning fails as well as a missing one. It is an
        // ASSERT because entry 0 is read next.
        ASSERT_EQ(capture.Count() > 0, c.warning != nullptr) << c.resolution;
        if (c.warning)
        {
            EXPECT_EQ(capture.Entry(0).message, c.warning);
        }
        ASSERT_NE(probe->GetRealtimeTexture(), nullptr);
        // The clamped size has to reach the texture itself and not just the capture call.
        EXPECT_EQ(probe->GetRealtimeTexture()->GetDataWidth(), c.used);
    }
}

TEST_F(ReflectionProbesTest, TheTextureShownFollowsTheModeAndTheRefresh)
{
    ReflectionProbes& manager = GetReflectionProbes();
    Cubemap* baked = NewRegisteredObject<Cubemap>();
    Cubemap* custom = NewRegisteredObject<Cubemap>();
    ReflectionProbe* probe = MakeProbe("Shown");
    probe->SetBakedTexture(baked);
    probe->SetCustomBakedTexture(custom);
    // Both a baked and a custom texture are set, so each answer below shows which one the mode
    // picks.
    EXPECT_EQ(manager.GetTexture(*probe), baked->GetInstanceID()) << "a realtime probe never rendered shows its baked texture";
    manager.RenderProbe(*probe, 2, nullptr, false);
    manager.Update();
    ASSERT_NE(probe->GetRealtimeTexture(), nullptr);
    EXPECT_EQ(manager.GetTexture(*probe), probe->GetRealtimeTexture()->GetInstanceID());

    RenderTexture* target = NewRegisteredObject<RenderTexture>();
    target->SetWidth(64);
    target->SetHeight(64);
    target->SetDimension(kTexDimCube);
    // Passing a target instead of null sends the result of this refresh to that texture, and from
    // then on the target's ID is the one reported.
    manager.RenderProbe(*probe, 2, target, false);
    manager.Update();
    EXPECT_EQ(manager.GetTexture(*probe), target->GetInstanceID());
    EXPECT_EQ(probe->GetRealtimeTexture(), nullptr) << "the probe's own texture goes when a target takes the result";
    EXPECT_EQ(target->GetImageUpdateCount(), 1);

    // The mode is changed without a new refresh. The answer follows at once, although the probe
    // was last rendered into the target.
    probe->SetMode(kReflectionProbeBaked);
    EXPECT_EQ(manager.GetTexture(*probe), baked->GetInstanceID());
    probe->SetMode(kReflectionProbeCustom);
    EXPECT_EQ(manager.GetTexture(*probe), custom->GetInstanceID());
    // A value that matches no mode gives ID 0 and one log entry, not one of the textures still set
    // on the probe.
    probe->SetMode(7);
    ScopedLogCapture capture;
    EXPECT_EQ(manager.GetTexture(*probe), 0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Unknown probe mode: 7");
}

TEST_F(ReflectionProbesTest, CaptureSetsArePooledByTheirKeyAndFreeOnesGoWithTheActiveScene)
{
    ReflectionProbes& manager = GetReflectionProbes();
    // Static, so the lambda can write to it without capturing. Each render overwrites it, leaving
    // the key of the probe rendered last.
    static uint64_t seenKey[2];
    ReflectionProbeCaptureCalls calls;
    calls.renderFaces = [](ReflectionProbe& probe, Camera&, RenderTexture&, uint32_t) {
        // The key is read while the faces are rendered because the probe holds its set at that
        // moment; a finished refresh gives the set back to the pool.
        seenKey[0] = probe.GetTargetSet()->key[0];
        seenKey[1] = probe.GetTargetSet()->key[1];
    };
    SetReflectionProbeCaptureCalls(&calls);
    ReflectionProbe* first = MakeProbe("First");
    ReflectionProbe* sameSize = MakeProbe("SameSize");
    ReflectionProbe* larger = MakeProbe("Larger");
    larger->SetResolution(256);
    // Each probe is requested and finished before the next one asks, so the first set is free
    // again when SameSize needs one.
    for (ReflectionProbe* probe : {first, sameSize})
    {
        manager.RenderProbe(*probe, 2, nullptr, false);
        manager.Update();
    }
    EXPECT_EQ(manager.GetTargetSetCount(), 1u) << "the second probe reuses the freed set";

    // The key: device value, type, face size, HDR byte, colour space, linear-without-HDR byte.
    const uint8_t hdr = IsReflectionProbeHDRInUse(*first) ? 1 : 0;
    const int32_t colorSpace = GetActiveColorSpace();
    // The fields are packed without padding: 8 + 4 + 4 + 1 + 4 + 1 = 22 bytes, at offsets 0, 8,
    // 12, 16, 17 and 21. A plain struct would normally be padded and hash differently, hence the
    // separate copies.
    uint8_t bytes[22] = {};
    const uint64_t deviceKey = GetGfxDevice().GetDeviceCacheKey();
    const int32_t type = 0, size = 128;
    // Set just for colour space 1 without HDR; with HDR in use it is 0 in either colour space.
    const uint8_t linearLDR = colorSpace == 1 && !hdr ? 1 : 0;
    std::memcpy(bytes, &deviceKey, 8);
    std::memcpy(bytes + 8, &type, 4);
    std::memcpy(bytes + 12, &size, 4);
    bytes[16] = hdr;
    std::memcpy(bytes + 17, &colorSpace, 4);
    bytes[21] = linearLDR;
    // Hash128 reads these two as its seeds before it writes the hash over them, so they need a
    // value before the call.
    uint64_t expected[2] = {0, 0};
    SpookyHash::Hash128(bytes, sizeof(bytes), &expected[0], &expected[1]);
    EXPECT_EQ(seenKey[0], expected[0]);
    EXPECT_EQ(seenKey[1], expected[1]);

    manager.RenderProbe(*larger, 2, nullptr, false);
    manager.Update();
    EXPECT_EQ(manager.GetTargetSetCount(), 2u) << "another face size, another set";
    // Slicing 1 with a single Update renders one face of six. The refresh is left unfinished on
    // purpose, so First still holds its set when the scene changes.
    manager.RenderProbe(*first, 1, nullptr, false);
    manager.Update();
    ASSERT_NE(first->GetTargetSet(), nullptr);
    GlobalCallbacks::Get().activeSceneChanged.Invoke(nullptr, nullptr);
    // Two sets were pooled: the one of size 128 held by First and the free one of size 256 left by
    // Larger. The free one goes.
    EXPECT_EQ(manager.GetTargetSetCount(), 1u) << "only the set in use stays";
}

TEST_F(ReflectionProbesTest, TheCaptureCameraIsHiddenDisabledAndMadeAgainWhenDestroyed)
{
    Camera* camera = GetReflectionProbes().GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetGameObject().GetName(), "Reflection Probes Camera");
    EXPECT_EQ(camera->GetGameObject().GetHideFlags(), 61u);
    EXPECT_EQ(camera->GetCameraType(), 16);
    EXPECT_FALSE(camera->GetEnabled());
    // Asking again must not make a second camera while the first one exists.
    EXPECT_EQ(GetReflectionProbes().GetProbeCamera(), camera);
    DestroySingleObject(camera);
    Camera* again = GetReflectionProbes().GetProbeCamera();
    // The new pointer is not compared with the old one, since a new object may be given the same
    // address.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetCameraType(), 16);
}

TEST_F(ReflectionProbesTest, ProbeDataHoldsTheCubeProbesInOrderWithTheirBoxesAndSettings)
{
    ReflectionProbes& manager = GetReflectionProbes();
    ReflectionProbe* cube = MakeProbe("Cube", kReflectionProbeBaked, 0, Vector3f(1, 2, 3));
    cube->SetBoxOffset(Vector3f(0, 1, 0));
    // The negative size is deliberate: the extents expected below are half the absolute size, (2,
    // 1, 3).
    cube->SetBoxSize(Vector3f(-4, 2, 6));
    cube->SetImportance(5);
    cube->SetBoxProjection(true);
    cube->SetCullingMask(0x10);
    // Made between the two cube probes, so a gap would show if skipped probes still used up an
    // index.
    ReflectionProbe* flat = MakeProbe("Flat", kReflectionProbeBaked, 0);
    flat->SetProbeType(1);
    ReflectionProbe* second = MakeProbe("Second", kReflectionProbeBaked, 0, Vector3f(-5, 0, 0));
    manager.UpdateProbeData();

    ReflectionProbeData& data = manager.GetProbeData();
    // An ASSERT, because element 1 of the arrays is read below.
    ASSERT_EQ(data.GetProbeCount(), 2u) << "only cube probes take part";
    EXPECT_EQ(cube->GetProbeIndex(), 0);
    EXPECT_EQ(flat->GetProbeIndex(), -1);
    EXPECT_EQ(second->GetProbeIndex(), 1);
    // The centre is the position plus the box offset: (1, 2, 3) + (0, 1, 0) = (1, 3, 3).
    EXPECT_EQ(data.bounds[0], AABB(Vector3f(1, 3, 3), Vector3f(2, 1, 3)));
    // Entry 1 belongs to Second, whose probe index is 1: the arrays run in parallel and share that
    // index.
    EXPECT_EQ(data.records[1].position, Vector3f(-5, 0, 0));
    const ReflectionProbePublishedData& published = data.published[0];
    EXPECT_EQ(published.importance, 5);
    EXPECT_EQ(published.boxProjection, 1);
    EXPECT_EQ(published.cullingMask, 0x10u);
    EXPECT_EQ(published.probeInstanceID, cube->GetInstanceID());
    EXPECT_EQ(published.textureInstanceID, 0) << "no texture: the black cube is published";
    // The matrix carries the probe's own position without the box offset, unlike the centre of the
    // bounds.
    EXPECT_EQ(published.localToWorld.GetPosition(), Vector3f(1, 2, 3));

    const ReflectionProbeBlendInfo& fallback = manager.GetDefaultReflectionData();
    // Infinite extents put no limit on where the default reflection applies, and a blend factor of
    // 0 with the same texture in both entries leaves nothing to blend.
    EXPECT_TRUE(std::isinf(fallback.entries[0].extents.x));
    EXPECT_EQ(fallback.entries[1].textureID, fallback.entries[0].textureID);
    EXPECT_EQ(fallback.blendFactor, 0.0f);
}

TEST_F(ReflectionProbesTest, ReadersUnderTheMutexSeeWholeRebuilds)
{
    for (int32_t i = 0; i < 4; ++i)
        MakeProbe("Many", kReflectionProbeBaked, 0, Vector3f(static_cast<float>(i), 0, 0));
    // Taken once before the thread starts, so the reader touches just this data and does not call
    // the manager.
    ReflectionProbeData& data = GetReflectionProbes().GetProbeData();
    std::atomic<bool> stop{false};
    // The reader counts mismatches and the main thread checks the total after the join, so no test
    // assertion runs on the second thread.
    std::atomic<int32_t> torn{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            Mutex::AutoLock lock(data.mutex);
            // Each rebuild changes three arrays that must agree in length. Holding the mutex for
            // the whole comparison keeps a rebuild from falling between two of the size reads.
            if (data.bounds.size() != data.published.size() || data.records.size() != data.published.size())
                torn.fetch_add(1);
        }
    });
    for (int32_t round = 0; round < 200; ++round)
        GetReflectionProbes().UpdateProbeData();
    // Must come before the join, because the reader loops until it sees this flag.
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(data.GetProbeCount(), 4u);
}
} // namespace ReflectionProbesTesting
