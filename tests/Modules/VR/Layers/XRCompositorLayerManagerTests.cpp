// The compositor layers: limits, the registration's clamps and failures,
// textures kept or remade on re-registration, the texture turn, updates and
// the 56-byte records handed to the plug-in.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/VR/Layers/XRCompositorLayerManager.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/XRCompositorLayerRequests.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The plug-in callbacks are plain function pointers with no context argument, so what they receive
// goes into these globals, and SetUp resets them before a test runs.
std::vector<XRCompositorLayerSubmission> gSubmitted;
// -1 stands for a callback that has not run, which a count of 0 could not express.
int32_t gAcceptedCount = -1;
bool gAccept = true;

// Stands in for the plug-in's submit entry. The untyped pointer is stepped by the size of
// XRCompositorLayerSubmission, so the manager's records must have exactly that layout. The records
// are copied and replace the former batch, so a test reads the latest submission after the call
// has returned.
void RecordSubmission(void* records, int32_t count)
{
    const auto* submissions = static_cast<const XRCompositorLayerSubmission*>(records);
    gSubmitted.assign(submissions, submissions + count);
}

// Stands in for the plug-in's say on a registration. It notes the count it is offered, which shows
// whether clamping came first, and answers with gAccept so that a test can turn it into a refusal.
bool AcceptRegistration(int32_t count)
{
    gAcceptedCount = count;
    return gAccept;
}

// Fixture with a null graphics device for the layer textures. As a member, the device exists
// before SetUp and outlives TearDown, so textures can still be released against it.
class XRCompositorLayerManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Zeroing leaves each callback null, and a test fills in just the entry it examines. The
        // tests that leave layerRegistrationAccepted null still register layers, so a missing
        // entry counts as consent.
        std::memset(static_cast<void*>(&m_Plugin), 0, sizeof(m_Plugin));
        gSubmitted.clear();
        gAcceptedCount = -1;
        gAccept = true;
    }
    void TearDown() override
    {
        // Deactivates the render texture before the base class takes the object model down, so
        // that no active texture is left behind.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ObjectModelTest::TearDown();
    }
    // Registers square layers. The requested count and the array's length are separate, so a test
    // can ask for more than it supplies, as with a count of 3 over a length of 1. The entries sit
    // in a member because the registration passes a bare pointer to them.
    bool RegisterSquares(XRCompositorLayerManager& manager, int32_t count, int32_t length, int32_t size = 32, int32_t formatIndex = 0)
    {
        m_Entries.assign(static_cast<size_t>(length), XRCompositorLayerRequestEntry{size, size, 1, formatIndex});
        return manager.Register(XRCompositorLayerRegistration{m_Entries.data(), length}, count, m_Plugin);
    }
    // Compares whole messages, so a changed number or word in the log text fails the test.
    static bool Logged(const ScopedLogCapture& capture, const std::string& message)
    {
        for (size_t i = 0; i < capture.Count(); ++i)
            if (capture.Entry(i).message == message)
                return true;
        return false;
    }

    ScopedNullGfxDevice m_Device;
    VRPluginDevice m_Plugin;
    std::vector<XRCompositorLayerRequestEntry> m_Entries;
};
} // namespace

TEST_F(XRCompositorLayerManagerTest, AnUnconfiguredManagerOffersNoLayersAndTheDefaultFormatOutsideItsWindow)
{
    XRCompositorLayerManager manager;
    int32_t limits[2] = {-1, -1};
    // Before Configure the manager offers 0 layers, while the second limit is already 8.
    manager.GetLimits(limits);
    EXPECT_EQ(limits[0], 0);
    EXPECT_EQ(limits[1], 8);
    // Configuring two layers does not open the registration window, so the request below is
    // refused although it would fit.
    manager.Configure(2, 1);
    ScopedLogCapture capture;
    EXPECT_FALSE(RegisterSquares(manager, 1, 1));
    EXPECT_TRUE(Logged(capture, "XRCompositorLayerManager: Not valid time for layer registration."));
}

TEST_F(XRCompositorLayerManagerTest, RegistrationsAreClampedToTheArrayAndToTheDevice)
{
    XRCompositorLayerManager manager;
    manager.Configure(2, 1);
    manager.SetRegistrationOpen(true);
    m_Plugin.layerRegistrationAccepted = &AcceptRegistration;
    {
        // Each request gets a capture of its own, so a message from the first cannot satisfy the
        // check on the second.
        ScopedLogCapture capture;
        // Five are requested and five supplied, but the device was configured for two. The plug-in
        // callback sees 2, so the clamp comes before the plug-in is asked.
        EXPECT_TRUE(RegisterSquares(manager, 5, 5));
        EXPECT_TRUE(Logged(capture, "XRCompositorLayerManager: More layers requested (5) to be registered than manager supports (2)."));
        EXPECT_EQ(manager.GetRegisteredCount(), 2);
        EXPECT_EQ(gAcceptedCount, 2);
    }
    {
        ScopedLogCapture capture;
        // Three are requested with one entry in the array, so one layer is registered. The count
        // of 1 after the earlier 2 shows that a registration replaces the previous one and does
        // not add to it.
        EXPECT_TRUE(RegisterSquares(manager, 3, 1));
        EXPECT_TRUE(Logged(capture, "XRCompositorLayerManager: More layers requested (3) to be registered than in the registration array (1)."));
        EXPECT_EQ(manager.GetRegisteredCount(), 1);
    }
    // One layer is registered at this point. The refusal drops it too and the count falls to 0.
    gAccept = false;
    EXPECT_FALSE(RegisterSquares(manager, 1, 1));
    EXPECT_EQ(manager.GetRegisteredCount(), 0) << "a refused registration registers nothing";
}

TEST_F(XRCompositorLayerManagerTest, InvalidTextureCountsFallBackWithAWarning)
{
    // Values on either side of the accepted range: 0 and 4 both become 1, not the nearest valid
    // count.
    for (int32_t requested : {0, 4})
    {
        XRCompositorLayerManager manager;
        ScopedLogCapture capture;
        manager.Configure(1, requested);
        EXPECT_EQ(manager.GetTexturesPerLayer(), 1);
        EXPECT_TRUE(Logged(capture, "XRCompositorLayerManager: Requested layer RenderTexture count (" + std::to_string(requested) + ") is invalid, reset to 1."));
    }
    XRCompositorLayer layer;
    ScopedLogCapture capture;
    // The layer has its own rule: 4 textures are cut to 3, where the manager falls back to 1.
    ASSERT_TRUE(layer.Configure(XRCompositorLayerRequestEntry{16, 16, 1, 0}, 8, 4, 0));
    EXPECT_EQ(layer.GetTextureCount(), 3);
    EXPECT_TRUE(Logged(capture, "XRCompositorLayer: Too many RenderTextures requested for layer."));
    // No manager owns this layer, so the test releases its textures itself.
    layer.ReleaseTextures();
}

TEST_F(XRCompositorLayerManagerTest, AnUnchangedLayerKeepsItsTexturesAndPoseAndAChangedOneStartsAgain)
{
    XRCompositorLayerManager manager;
    manager.Configure(1, 2);
    manager.SetRegistrationOpen(true);
    ASSERT_TRUE(RegisterSquares(manager, 1, 1, 32));
    RenderTexture* first = manager.GetLayer(0).GetTexture(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->GetName()), "XRLayer_idx0_buf0");
    EXPECT_EQ(std::string(manager.GetLayer(0).GetTexture(1)->GetName()), "XRLayer_idx0_buf1");
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_EQ(first->GetRenderTextureDesc().depthFormat, 0u);
    // The layer must be updated with the texture handed out last, so the texture is fetched first
    // and passed back in the update.
    RenderTexture* handed = manager.GetLayerTexture(0);
    manager.UpdateLayer(0, XRCompositorLayerUpdate{handed, Vector3f(1, 2, 3), Vector3f(2, 2, 2), Quaternionf(0, 0, 0, 1), 7, 1});

    // Same size and format as before: the texture pointer and the kind 7 set above both survive.
    ASSERT_TRUE(RegisterSquares(manager, 1, 1, 32));
    EXPECT_EQ(manager.GetLayer(0).GetTexture(0), first);
    EXPECT_EQ(manager.GetLayer(0).GetKind(), 7) << "the pose stays";

    // The ID is taken while the texture still exists. After the next registration the pointer may
    // dangle, so the release is checked by looking up the ID.
    const int32_t firstID = first->GetInstanceID();
    ASSERT_TRUE(RegisterSquares(manager, 1, 1, 64));
    EXPECT_EQ(Object::IDToPointer(firstID), nullptr) << "the old textures are released";
    EXPECT_EQ(manager.GetLayer(0).GetTexture(0)->GetRenderTextureDesc().width, 64);
    // New textures also mean a new pose: the kind returns from 7 to the default 1 and z from 3 to
    // -1.5.
    EXPECT_EQ(manager.GetLayer(0).GetKind(), 1);
    EXPECT_FLOAT_EQ(manager.GetLayer(0).GetPosition().z, -1.5f);
}

TEST_F(XRCompositorLayerManagerTest, TwoTexturesAreHandedOutInTurnAndBadRequestsAreRefused)
{
    XRCompositorLayerManager manager;
    manager.Configure(1, 2);
    manager.SetRegistrationOpen(true);
    ASSERT_TRUE(RegisterSquares(manager, 1, 1));
    const XRCompositorLayer& layer = manager.GetLayer(0);
    // The turn moves on before a texture is returned, so the sequence is 1, 0, 1 and the first
    // request does not yield texture 0.
    EXPECT_EQ(manager.GetLayerTexture(0), layer.GetTexture(1));
    EXPECT_EQ(manager.GetLayerTexture(0), layer.GetTexture(0));
    EXPECT_EQ(manager.GetLayerTexture(0), layer.GetTexture(1));

    ScopedLogCapture capture;
    // With one layer, index 1 is the first beyond the end.
    EXPECT_EQ(manager.GetLayerTexture(1), nullptr);
    EXPECT_TRUE(Logged(capture, "XRCompositorLayerManager: Invalid layer index (1) for texture request."));
    manager.UpdateLayer(-1, XRCompositorLayerUpdate{});
    EXPECT_TRUE(Logged(capture, "XRCompositorLayerManager: Invalid layer index (-1) in update layer request."));
    // After three requests the current texture is number 1, so naming texture 0 is a mismatch.
    // That is logged, yet the pose and kind are stored all the same.
    manager.UpdateLayer(0, XRCompositorLayerUpdate{layer.GetTexture(0), Vector3f(0, 0, 0), Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), 3, 0});
    EXPECT_TRUE(Logged(capture, "XRCompositorLayer: Incorrect target texture for layer index (0) in update layer request."));
    EXPECT_EQ(layer.GetKind(), 3) << "the values are kept";

    // Format index 1 is not accepted. The failure clears the layer registered earlier, leaving a
    // count of 0.
    EXPECT_FALSE(RegisterSquares(manager, 1, 1, 32, 1));
    EXPECT_TRUE(Logged(capture, "XRCompositorLayerManager: Invalid color format index (1) in registration request index #0."));
    EXPECT_EQ(manager.GetRegisteredCount(), 0);
}

TEST_F(XRCompositorLayerManagerTest, SubmittedRecordsCarryEachLayersCurrentTextureAndPose)
{
    XRCompositorLayerManager manager;
    manager.Configure(2, 1);
    m_Plugin.submitLayers = &RecordSubmission;
    manager.Submit(m_Plugin);
    EXPECT_TRUE(gSubmitted.empty()) << "nothing registered";
    manager.SetRegistrationOpen(true);
    ASSERT_TRUE(RegisterSquares(manager, 2, 2));
    RenderTexture* texture = manager.GetLayerTexture(1);
    // Position and scale have differing components, so swapped fields would show. The rotation is
    // already of unit length, as 4 times 0.25 is 1.
    manager.UpdateLayer(1, XRCompositorLayerUpdate{texture, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), 9, 1});
    manager.Submit(m_Plugin);
    ASSERT_EQ(gSubmitted.size(), 2u);
    // Records follow the layer index. Layer 0 was not updated and so carries the defaults, kind 1
    // and z -1.5.
    const XRCompositorLayerSubmission& record = gSubmitted[1];
    EXPECT_EQ(record.nativeTexture, texture->GetNativeTexturePtr());
    EXPECT_EQ(record.position[2], 3.0f);
    EXPECT_EQ(record.scale[0], 4.0f);
    EXPECT_EQ(record.rotation[3], 0.5f);
    EXPECT_EQ(record.kind, 9);
    EXPECT_EQ(record.flag, 1);
    EXPECT_EQ(gSubmitted[0].kind, 1);
    EXPECT_FLOAT_EQ(gSubmitted[0].position[2], -1.5f);
}
