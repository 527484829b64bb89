// The older display interfaces over providers of each version: the calls a
// version cannot take are answered without it, the two oldest get final
// poses and hints without scale or mask, version 3 sees the mask cut to its
// bits, and the entries refuse nulls before allocating.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/Display/XRDisplayLegacy.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRTestSupport.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace XRTests
{
namespace
{
// Registers providers through the display tables of versions 1 to 3 and the current one, runs
// frames, and checks which callbacks arrive and what hints they carry. The callbacks write a word
// to gLog or store what they saw in the globals below, and the tests compare these after the
// frames. Version 3 and current fills collect change masks, while the fill shared by versions 1
// and 2 checks its hints in place. The order is Register, Initialize, Start and then RunFrame. One
// test runs frames against a render thread and uses separate callbacks that leave the plain
// globals alone.
std::vector<uint64_t> gMasks;
// Sticky: the fill combines into it with &=, so one bad frame keeps it false until a test or SetUp
// sets it to true again.
bool gOldHintsWereZeroBeyondTheirFields = true;
uint8_t gFocusLost = 0;

int32_t LegacyUpdateState(QuarnSubsystemHandle, void*, XRDisplayStateLegacy* state)
{
    gLog.push_back("update state");
    // Passes on the test's byte, so a change to gFocusLost becomes visible with the next state
    // update.
    state->focusLost = gFocusLost;
    return 0;
}
int32_t LegacyReportAge(QuarnSubsystemHandle, void*, const XRFrameLayout*, float, float)
{
    gLog.push_back("age");
    return 0;
}
int32_t LegacyStart(QuarnSubsystemHandle, void*, XRFrameConfig* config)
{
    gLog.push_back("start");
    config->frameAgeThreshold = 0.0f; // every frame's age is reported
    return 0;
}
int32_t LegacySubmit(QuarnSubsystemHandle, void*)
{
    gLog.push_back("submit");
    return 0;
}
int32_t LegacyStop(QuarnSubsystemHandle, void*)
{
    gLog.push_back("stop thread");
    return 0;
}
int32_t FillOld(QuarnSubsystemHandle, void*, const XRFrameHintsLegacyOld* hints, XRFrameLayout* layout)
{
    gLog.push_back("fill");
    XRFrameHintsLegacyOld zero;
    // Clearing with memset covers padding bytes too, which matters because the comparison below is
    // made byte by byte.
    std::memset(&zero, 0, sizeof(zero));
    const auto* bytes = reinterpret_cast<const uint8_t*>(hints);
    const auto* zeros = reinterpret_cast<const uint8_t*>(&zero);
    // The first 32 bytes are skipped because they may hold real values; everything from byte 32 to
    // the end of the structure has to be zero.
    gOldHintsWereZeroBeyondTheirFields &= std::memcmp(bytes + 32, zeros + 32, sizeof(zero) - 32) == 0;
    // One pass gives the frame something to render, as in the other fills.
    layout->renderPassCount = 1;
    return 0;
}
int32_t FillV3(QuarnSubsystemHandle, void*, const XRFrameHintsLegacy* hints, XRFrameLayout* layout)
{
    gLog.push_back("fill");
    gMasks.push_back(hints->changedMask);
    layout->renderPassCount = 1;
    return 0;
}
int32_t FillCurrent(QuarnSubsystemHandle, void*, const XRFrameHints* hints, XRFrameLayout* layout)
{
    gLog.push_back("fill");
    gMasks.push_back(hints->changedMask);
    layout->renderPassCount = 1;
    return 0;
}

// Looks up the table of an old version, counted from 1 while the GUID array counts from 0, so
// version 1 reads entry 0. The interface is registered first, because the result of the lookup is
// dereferenced without a check. The cast is unchecked too, so the caller must name the table type
// that belongs to the version.
template <class Table>
const Table& LegacyTable(int32_t version)
{
    XRDisplayKind::RegisterInterface();
    const PluginInterfaceGUID& guid = kXRDisplaySubsystemLegacyGUIDs[version - 1];
    return *static_cast<const Table*>(GetPluginInterfaces()->FindInterface(&guid));
}

class XRDisplayLegacyTest : public XRManagerTest
{
protected:
    void SetUp() override
    {
        XRManagerTest::SetUp();
        gMasks.clear();
        gOldHintsWereZeroBeyondTheirFields = true;
        gFocusLost = 0;
        // The scales are global settings and one test raises the texture scale up to 1.5, so both
        // go back to 1 before each test.
        SetXRRenderViewportScale(1.0f);
        SetXRTextureResolutionScale(1.0f);
        // Set before the display is created, so that the instance starts out with the logging
        // lifecycle provider.
        m_Descriptor.SetLifecycleProvider(kLoggedProvider);
        NewDisplay();
    }
    void TearDown() override
    {
        DropDisplay();
        XRManagerTest::TearDown();
    }
    void NewDisplay()
    {
        m_Display = static_cast<XRDisplaySubsystem*>(m_Descriptor.CreateInstance());
        m_Display->SetDescriptor(&m_Descriptor);
    }
    void DropDisplay()
    {
        // Shutdown comes before the delete, and the pointer is cleared so that a later use fails
        // at once. The descriptor stays and can make the next display.
        m_Display->Shutdown();
        XRDelete(m_Display);
        m_Display = nullptr;
    }
    // Registers a state and a frame provider in the form the version knows; a number other than 1,
    // 2 or 3 means the current table. The provider structures are locals that are gone when this
    // returns, yet frames run afterwards, so registration must copy what it needs. A failed ASSERT
    // leaves only this helper, and the caller carries on.
    void Register(int32_t version)
    {
        QuarnSubsystemHandle handle = m_Display->GetHandle();
        if (version == 1)
        {
            const auto& table = LegacyTable<IQuarnXRDisplayLegacy1>(1);
            // Version 1 has no slot for reporting the age and its frame provider none for
            // submitting, so these calls have nowhere to go.
            const QuarnXRDisplayStateProviderV1 state{nullptr, &LegacyUpdateState};
            const QuarnXRDisplayFrameProviderV1 frame{nullptr, &LegacyStart, &FillOld, &LegacyStop};
            ASSERT_EQ(table.RegisterDisplayStateProvider(handle, &state), 0);
            ASSERT_EQ(table.RegisterDisplayFrameProvider(handle, &frame), 0);
        }
        else if (version == 2)
        {
            const auto& table = LegacyTable<IQuarnXRDisplayLegacy2>(2);
            // Version 2 adds the age report to the state provider; submitting still has no slot.
            const QuarnXRDisplayStateProviderV2 state{nullptr, &LegacyUpdateState, &LegacyReportAge};
            const QuarnXRDisplayFrameProviderV2 frame{nullptr, &LegacyStart, &FillOld, &LegacyStop};
            ASSERT_EQ(table.RegisterDisplayStateProvider(handle, &state), 0);
            ASSERT_EQ(table.RegisterDisplayFrameProvider(handle, &frame), 0);
        }
        else if (version == 3)
        {
            const auto& table = LegacyTable<IQuarnXRDisplayLegacy3>(3);
            const QuarnXRDisplayStateProviderV3 state{nullptr, &LegacyUpdateState, &LegacyReportAge};
            // Version 3 adds the submit callback and switches to the hints that carry a change
            // mask.
            const QuarnXRDisplayFrameProviderV3 frame{nullptr, &LegacyStart, &LegacySubmit, &FillV3, &LegacyStop};
            ASSERT_EQ(table.RegisterDisplayStateProvider(handle, &state), 0);
            ASSERT_EQ(table.RegisterDisplayFrameProvider(handle, &frame), 0);
        }
        else
        {
            XRDisplayKind::RegisterInterface();
            const auto& table = *static_cast<const IQuarnXRDisplay*>(GetPluginInterfaces()->FindInterface(&kXRDisplaySubsystemGUID));
            // The state update is left null here, so the current version also covers a provider
            // with a missing callback.
            const QuarnXRDisplayStateProvider state{nullptr, nullptr, &LegacyReportAge};
            const QuarnXRDisplayFrameProvider frame{nullptr, &LegacyStart, &LegacySubmit, &FillCurrent, &LegacyStop};
            ASSERT_EQ(table.RegisterDisplayStateProvider(handle, &state), 0);
            ASSERT_EQ(table.RegisterDisplayFrameProvider(handle, &frame), 0);
        }
    }
    static void RunFrame() { RunXRDisplayFrame(); }

    XRDisplaySubsystemDescriptor m_Descriptor;
    XRDisplaySubsystem* m_Display = nullptr;
};
} // namespace

TEST_F(XRDisplayLegacyTest, EachVersionGetsOnlyTheCallsItKnowsAndTheOldestTwoFinalPoses)
{
    // The columns grow with the version: the age report arrives with 2, submit with 3, and final
    // poses stop after 2.
    const struct
    {
        int32_t version;
        bool submits, reportsAge, legacyPoses;
    } cases[] = {{1, false, false, true}, {2, false, true, true}, {3, true, true, false}, {4, true, true, false}};
    for (const auto& c : cases)
    {
        // Each version needs a fresh display, because the pose rule set by an old provider's fill
        // would otherwise still be on when the next case expects it to be off.
        DropDisplay();
        NewDisplay();
        gMasks.clear();
        gOldHintsWereZeroBeyondTheirFields = true;
        Register(c.version);
        EXPECT_FALSE(m_Display->GetLegacyPoses()) << "not before the first fill";
        ASSERT_EQ(m_Display->Initialize(), 0);
        ASSERT_EQ(m_Display->Start(), 0);
        // Drops what registration, Initialize and Start logged, so the counts below come from the
        // frames.
        gLog.clear();
        for (int frame = 0; frame < 3; ++frame)
        {
            // The scale goes 1.0, 1.25, 1.5, so there is a changing value for the old hints to
            // leave out.
            SetXRTextureResolutionScale(1.0f + 0.25f * static_cast<float>(frame));
            RunFrame();
        }
        EXPECT_EQ(LogCount("submit") > 0, c.submits) << c.version;
        EXPECT_EQ(LogCount("age") > 0, c.reportsAge) << c.version;
        EXPECT_GT(LogCount("fill"), 0u) << c.version;
        EXPECT_EQ(m_Display->GetLegacyPoses(), c.legacyPoses) << c.version;
        // For versions 1 and 2 the list is empty and the loop does nothing. For the others no bit
        // above bit 2 may be set.
        for (uint64_t mask : gMasks)
            EXPECT_EQ(mask & ~uint64_t(0x7), 0u) << c.version;
        EXPECT_TRUE(gOldHintsWereZeroBeyondTheirFields) << c.version;
    }
}

namespace
{
// A version 2 provider for the render thread: it touches nothing the main thread reads.
std::atomic<int32_t> gQuietFills{0};
int32_t QuietStart(QuarnSubsystemHandle, void*, XRFrameConfig*)
{
    // Leaves the configuration as it was given, unlike LegacyStart, which lowers the age
    // threshold.
    return 0;
}
int32_t QuietFill(QuarnSubsystemHandle, void*, const XRFrameHintsLegacyOld*, XRFrameLayout* layout)
{
    gQuietFills.fetch_add(1);
    layout->renderPassCount = 1;
    return 0;
}
int32_t QuietStop(QuarnSubsystemHandle, void*)
{
    return 0;
}
} // namespace

// The old provider's fill runs on the render thread while the main thread
// goes on with its next frame and reads the pose rule.
TEST_F(XRDisplayLegacyTest, AnOldProvidersFillOnTheRenderThreadTurnsOnFinalPosesBesideTheMainThreadsReads)
{
    // Declared outside the inner block so that the null device outlives the threaded run and can
    // be put back before the run ends.
    ScopedNullGfxDevice gfx;
    gQuietFills = 0;
    {
        GfxClientTestRun run;
        ASSERT_TRUE(run.started);
        // Must come before Start and the frames, so that their work goes through the threaded
        // client to the render thread.
        SetGfxDevice(&*run.client);
        const auto& table = LegacyTable<IQuarnXRDisplayLegacy2>(2);
        const QuarnXRDisplayFrameProviderV2 frame{nullptr, &QuietStart, &QuietFill, &QuietStop};
        ASSERT_EQ(table.RegisterDisplayFrameProvider(m_Display->GetHandle(), &frame), 0);
        ASSERT_EQ(m_Display->Initialize(), 0);
        ASSERT_EQ(m_Display->Start(), 0);
        int32_t readsWithFinalPoses = 0;
        for (int32_t frameIndex = 0; frameIndex < 4; ++frameIndex)
        {
            RunFrame();
            // The first read races with the first fill and may give either answer. The other three
            // must be true, hence at least 3 of 4.
            readsWithFinalPoses += m_Display->GetLegacyPoses() ? 1 : 0;
        }
        m_Display->Stop();
        // Waits for the commands already queued, so that no fill is running when the device is
        // switched back and the client goes away.
        run.client->FinishRendering();
        SetGfxDevice(&gfx.Device());
        EXPECT_GE(readsWithFinalPoses, 3) << "from the frame after the first fill on";
    }
    EXPECT_GT(gQuietFills.load(), 0);
    // The rule outlasts Stop: once a fill has turned it on, it stays on for this display.
    EXPECT_TRUE(m_Display->GetLegacyPoses());
}

TEST_F(XRDisplayLegacyTest, TheFocusByteOfAnOldStateReachesTheDisplay)
{
    Register(3);
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    // Set after Start, so the value can reach the display only through the state update made
    // during the frame.
    gFocusLost = 1;
    RunFrame();
    EXPECT_EQ(m_Display->GetDisplayState().focusLost, 1);
}

TEST_F(XRDisplayLegacyTest, NullsAreRefusedWithoutARecordAndEachRegistrationOwnsItsRecords)
{
    const auto& table = LegacyTable<IQuarnXRDisplayLegacy1>(1);
    const QuarnXRDisplayStateProviderV1 state{nullptr, &LegacyUpdateState};
    const QuarnXRDisplayFrameProviderV1 frame{nullptr, &LegacyStart, &FillOld, &LegacyStop};
    EXPECT_EQ(table.RegisterDisplayStateProvider(nullptr, &state), 2);
    EXPECT_EQ(table.RegisterDisplayStateProvider(m_Display->GetHandle(), nullptr), 2);
    EXPECT_EQ(table.RegisterDisplayFrameProvider(nullptr, &frame), 2);
    EXPECT_EQ(table.RegisterDisplayFrameProvider(m_Display->GetHandle(), nullptr), 2);
    EXPECT_EQ(LegacyTable<IQuarnXRDisplayLegacy2>(2).RegisterDisplayFrameProvider(m_Display->GetHandle(), nullptr), 2);
    EXPECT_EQ(LegacyTable<IQuarnXRDisplayLegacy3>(3).RegisterDisplayStateProvider(nullptr, nullptr), 2);
    // Counted after all six refusals: a refusal that came after the allocation would leave a
    // record behind here.
    EXPECT_EQ(m_Display->GetOwnedRecordCount(), 0u);
    // One record for each version the provider passes through.
    ASSERT_EQ(table.RegisterDisplayStateProvider(m_Display->GetHandle(), &state), 0);
    // A version 1 provider is turned into version 2, then 3, then the current form, which makes 3
    // records. Registering again adds 3 more and keeps the earlier ones, giving 6.
    EXPECT_EQ(m_Display->GetOwnedRecordCount(), 3u);
    ASSERT_EQ(table.RegisterDisplayStateProvider(m_Display->GetHandle(), &state), 0);
    EXPECT_EQ(m_Display->GetOwnedRecordCount(), 6u);
}

TEST_F(XRDisplayLegacyTest, TheOldTablesShareTheTextureEntriesAndPrintMessages)
{
    XRDisplayKind::RegisterInterface();
    const auto& current = *static_cast<const IQuarnXRDisplay*>(GetPluginInterfaces()->FindInterface(&kXRDisplaySubsystemGUID));
    const auto& first = LegacyTable<IQuarnXRDisplayLegacy1>(1);
    const auto& third = LegacyTable<IQuarnXRDisplayLegacy3>(3);
    // Equal function pointers mean that old and current plug-ins run the same code for textures,
    // with no conversion between them.
    EXPECT_EQ(first.CreateTexture, current.CreateTexture);
    EXPECT_EQ(first.GetLegacyNativePointer, current.GetLegacyNativePointer);
    EXPECT_EQ(third.DestroyTexture, current.DestroyTexture);
    ScopedConsoleCapture console;
    EXPECT_EQ(first.LogMessage(nullptr, "from an old plug-in"), 0);
    // A null message is accepted and prints nothing, which is why the captured text below is
    // exactly the first message. The null handle does no harm to either call.
    EXPECT_EQ(LegacyTable<IQuarnXRDisplayLegacy2>(2).LogMessage(nullptr, nullptr), 0);
    EXPECT_EQ(console.Text(), "from an old plug-in");
}

TEST(XRDisplayLegacyHints, TheVersionThreeFormKeepsTheValuesAndTheOldFormDropsScaleAndMask)
{
    XRFrameHints hints;
    // Zeroes the whole structure first, so fields not set below cannot bring stray values into the
    // conversions.
    std::memset(&hints, 0, sizeof(hints));
    hints.singlePassAllowed = 1;
    hints.viewport = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
    hints.nearPlane = 0.5f;
    hints.farPlane = 500.0f;
    hints.linearColorSpace = 1;
    hints.no32BitDisplayBuffer = 1;
    hints.textureResolutionScale = 1.5f;
    // All eight low bits are set, and the version 3 form keeps 0xFF & 0x7 = 0x7.
    hints.changedMask = 0xFF;
    const XRFrameHintsLegacy v3 = ToXRFrameHintsLegacy(hints);
    EXPECT_EQ(v3.changedMask, 0x7u);
    EXPECT_EQ(v3.textureResolutionScale, 1.5f);
    EXPECT_EQ(v3.viewport.height, 0.4f);
    // The oldest form is made from the version 3 form and not from the current hints, so bits cut
    // in the first step cannot come back in the second.
    const XRFrameHintsLegacyOld old = ToXRFrameHintsLegacyOld(v3);
    EXPECT_EQ(old.singlePassAllowed, 1);
    EXPECT_EQ(old.farPlane, 500.0f);
    EXPECT_EQ(old.no32BitDisplayBuffer, 1);
    EXPECT_EQ(old.bit3, 0) << "the version 3 mask has no bit 3";
    EXPECT_EQ(old.value1, 0u);
    EXPECT_EQ(old.value2, 0u);
}
} // namespace XRTests
