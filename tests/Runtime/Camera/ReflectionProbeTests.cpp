// The reflection-probe component: defaults, repairs, the stored form's
// upgrade, the HDR check on awake and what joining and leaving the manager does.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "tests/Runtime/Camera/ReflectionProbeTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace ReflectionProbeTesting
{
using ReflectionProbeComponentTest = ReflectionProbeTest;

TEST_F(ReflectionProbeComponentTest, ResetGivesTheDefaultsAndConsistencyRepairsBadValues)
{
    // MakeProbe has already called Reset and then changed just the two modes, so the values below
    // are the reset defaults.
    ReflectionProbe* probe = MakeProbe("Probe", kReflectionProbeBaked, kReflectionProbeRefreshOnAwake);
    EXPECT_EQ(probe->GetClassType()->GetPersistentTypeID(), 215);
    EXPECT_EQ(probe->GetResolution(), 128);
    EXPECT_EQ(probe->GetImportance(), 1);
    EXPECT_EQ(probe->GetBoxSize(), Vector3f(10, 10, 10));
    EXPECT_FLOAT_EQ(probe->GetNearClip(), 0.3f);
    EXPECT_FLOAT_EQ(probe->GetFarClip(), 1000.0f);
    EXPECT_FLOAT_EQ(probe->GetShadowDistance(), 100.0f);
    EXPECT_EQ(probe->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(probe->GetClearFlags(), 1u);
    EXPECT_FLOAT_EQ(probe->GetBackgroundColor().g, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(probe->GetBackgroundColor().a, 0.0f);
    EXPECT_TRUE(probe->GetHDR());
    EXPECT_FALSE(probe->GetBoxProjection());
    EXPECT_TRUE(probe->GetUseOcclusionCulling());
    EXPECT_EQ(probe->GetLastRefreshFrame(), -9999);
    EXPECT_TRUE(probe->IsDirty());

    // Every ordered comparison with NaN is false, so a repair written as a simple "less than the
    // minimum" test would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    probe->SetResolution(1);
    probe->SetImportance(-3);
    probe->SetNearClip(nan);
    probe->SetFarClip(-5.0f);
    probe->SetShadowDistance(-1.0f);
    probe->SetIntensityMultiplier(nan);
    probe->SetBlendDistance(-2.0f);
    probe->CheckConsistency();
    EXPECT_EQ(probe->GetResolution(), 2);
    EXPECT_EQ(probe->GetImportance(), 0);
    EXPECT_FLOAT_EQ(probe->GetNearClip(), 0.01f);
    // The far clip is kept at least 0.00001 beyond the near clip, so -5 becomes 0.01001. This
    // relies on the near clip being repaired first: measured from the NaN it held, the far clip
    // would become NaN as well.
    EXPECT_FLOAT_EQ(probe->GetFarClip(), 0.01f + 0.00001f);
    EXPECT_EQ(probe->GetShadowDistance(), 0.0f);
    EXPECT_EQ(probe->GetIntensityMultiplier(), 0.0f);
    EXPECT_EQ(probe->GetBlendDistance(), 0.0f);
}

TEST_F(ReflectionProbeComponentTest, ACustomTextureThatIsNoCubeIsReportedOnceAndCleared)
{
    ReflectionProbe* probe = MakeProbe("Custom", kReflectionProbeCustom);
    // A repeated run makes a probe of the same name and id: its message must not count as logged.
    ClearLoggedOnceMessages();
    ScopedLogCapture capture;
    // Both rounds assign a fresh 2D texture, because the check clears the previous one. The second
    // must be cleared just like the first, but without a second message.
    for (int32_t round = 0; round < 2; ++round)
    {
        probe->SetCustomBakedTexture(NewRegisteredObject<Texture2D>());
        probe->CheckConsistency();
        EXPECT_EQ(probe->GetCustomBakedTextureID(), 0);
    }
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Cannot assign a custom reflection texture to Reflection Probe \"Custom\". The Texture Shape of the source texture must be \"Cube\".");

    // A cubemap passes the same check and keeps its id, which shows that the shape is what was
    // refused and not the custom slot.
    Cubemap* cube = NewRegisteredObject<Cubemap>();
    probe->SetCustomBakedTexture(cube);
    probe->CheckConsistency();
    EXPECT_EQ(probe->GetCustomBakedTextureID(), cube->GetInstanceID());
}

TEST_F(ReflectionProbeComponentTest, ARealtimeHDRProbeWithoutAFloatFormatTurnsHDROff)
{
    const uint32_t floatFormat = FirstFloatFormat();
    struct Case
    {
        int32_t mode;
        uint32_t hdrFormat;
        // Drives both expectations: where it is true the probe loses HDR and logs one message,
        // otherwise HDR stays on and the log stays empty. The baked case has the same unsuitable
        // format as the first and is still left alone.
        bool warns;
    } cases[] = {{kReflectionProbeRealtime, kGraphicsFormatRGBA8UNorm, true},
                 {kReflectionProbeRealtime, floatFormat, false},
                 {kReflectionProbeBaked, kGraphicsFormatRGBA8UNorm, false}};
    for (const Case& c : cases)
    {
        // Has to be set before the probe is made, since MakeProbe activates it and the check runs
        // on awake.
        GetGraphicsCaps().defaultFormats[kDefaultFormatHDR] = c.hdrFormat;
        // Opened anew for each case, so the count covers this probe's messages alone.
        ScopedLogCapture capture;
        ReflectionProbe* probe = MakeProbe("HDR", c.mode);
        EXPECT_EQ(probe->GetHDR(), !c.warns) << c.mode << " " << c.hdrFormat;
        ASSERT_EQ(capture.Count(), c.warns ? 1u : 0u);
        if (c.warns)
        {
            EXPECT_EQ(capture.Entry(0).message, "HDR Render Texture not supported, disabling HDR on reflection probe.");
        }
    }
}

TEST_F(ReflectionProbeComponentTest, StoredVersionOneIntensitiesGoFromLinearToGamma)
{
    RegisterSafeBinaryReadConversions();
    // One case for each branch of the upgrade: the sRGB curve takes 0.5 to 0.7354, its straight
    // part near zero takes 0.002 to 0.02584, a negative value becomes 0, 1 stays 1, and above 1
    // the plain power takes 4 to about 1.878. Version 2 values are not converted.
    struct Case
    {
        int16_t version;
        float stored;
        float expected;
    } cases[] = {{1, 0.5f, 1.055f * std::pow(0.5f, 1.0f / 2.4f) - 0.055f},
                 {1, 0.002f, 12.92f * 0.002f},
                 {1, -1.0f, 0.0f},
                 {1, 1.0f, 1.0f},
                 {1, 4.0f, std::pow(4.0f, 1.0f / 2.2f)},
                 {2, 0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        tree.Open("Base", "ReflectionProbe", false, c.version);
        tree.Leaf("m_Enabled", "UInt8", 1).Align();
        tree.Leaf("m_IntensityMultiplier", "float", 4);
        tree.Close();
        // Follows the tree above: one byte for the enabled flag, three of padding, then the float
        // at offset 4. Without the alignment on both sides the intensity would be read from the
        // wrong bytes.
        bytes.Put<uint8_t>(1).Align4().Put(c.stored);
        StoredLayoutReader reader(tree, bytes, 0);
        ReflectionProbe* probe = NewRegisteredObject<ReflectionProbe>();
        probe->Reset();
        probe->VirtualTransfer(reader.Reader());
        EXPECT_NEAR(probe->GetIntensityMultiplier(), c.expected, 1e-6f) << c.version << " " << c.stored;
    }
}

TEST_F(ReflectionProbeComponentTest, JoiningAndLeavingTheManagerTellsScriptsAndDropsOnlyTheProbesSteps)
{
    ReflectionProbes& manager = GetReflectionProbes();
    ReflectionProbe* leaving = MakeProbe("Leaving");
    ReflectionProbe* staying = MakeProbe("Staying");
    // One event for each probe that joined. The listener's number is 0 for joining and 1 for
    // leaving, as the check after the disable shows.
    ASSERT_EQ(Record().events.size(), 2u);
    EXPECT_EQ(Record().events[0], std::make_pair(static_cast<const ReflectionProbe*>(leaving), 0));
    EXPECT_TRUE(manager.GetImmediateRequests().empty()) << "a probe refreshed on request waits for one";
    // The leaving probe is queued first, so the update starts on its faces and gives it a target
    // set. The other probe's steps wait behind it and must survive its departure.
    manager.RenderProbe(*leaving, kReflectionProbeIndividualFaces, nullptr, false);
    manager.RenderProbe(*staying, kReflectionProbeAllFacesAtOnce, nullptr, false);
    manager.Update();
    ASSERT_NE(leaving->GetTargetSet(), nullptr) << "its first face is rendering";
    // Kept in a local because the probe lets go of its set when it leaves, and the test still has
    // to see that set marked free.
    ReflectionProbeTargetSet* held = leaving->GetTargetSet();
    manager.UpdateProbeData();
    // Puts a request of the leaving probe in front of the every-frame probe's. Dropping it later
    // moves the other request from index 1 to index 0.
    manager.ScheduleRefresh(kReflectionProbeStepCompleteRefresh, *leaving, kReflectionProbeAllFaces);
    ReflectionProbe* everyFrame = MakeProbe("EveryFrame", kReflectionProbeRealtime, kReflectionProbeRefreshEveryFrame);
    ASSERT_EQ(manager.GetImmediateRequests().size(), 2u) << "a realtime every-frame probe asks for a complete refresh";
    EXPECT_EQ(manager.GetImmediateRequests()[1].probe, everyFrame);
    EXPECT_EQ(manager.GetImmediateRequests()[1].kind, kReflectionProbeStepCompleteRefresh);

    // Disabling is enough to leave the manager. Everything the probe held goes with it: its index,
    // registration, target set, realtime texture and pending work.
    leaving->SetEnabled(false);
    EXPECT_EQ(Record().events.back(), std::make_pair(static_cast<const ReflectionProbe*>(leaving), 1));
    EXPECT_EQ(leaving->GetProbeIndex(), -1);
    EXPECT_FALSE(manager.IsRegistered(*leaving));
    EXPECT_TRUE(held->isFree);
    EXPECT_EQ(leaving->GetTargetSet(), nullptr);
    EXPECT_EQ(leaving->GetRealtimeTexture(), nullptr);
    // What remains is the staying probe's full sequence, kinds 0, 1 and 2 in their original order;
    // the steps the leaving probe had not yet run are gone.
    const dynamic_array<ReflectionProbeRefreshStep>& steps = manager.GetTimeSlicedSteps();
    ASSERT_EQ(steps.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(steps[i].probe, staying);
        EXPECT_EQ(steps[i].kind, static_cast<int32_t>(i));
    }
    // The immediate requests are a separate list from the time-sliced steps, so they need their
    // own check that just the leaving probe's entry was removed.
    ASSERT_EQ(manager.GetImmediateRequests().size(), 1u);
    EXPECT_EQ(manager.GetImmediateRequests()[0].probe, everyFrame);
}
} // namespace ReflectionProbeTesting
