// The eye texture manager over the null graphics device: the modes it
// resolves, the sets it creates and names, the frame it selects, its depth
// formats and descriptions, the native surfaces it attaches.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/VR/VREyeTextureManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Drives the eye texture manager over a null graphics device, so the checks read descriptions,
// names, ids and logged calls instead of pixels. A test fills a description with Settings, hands
// it over together with the rendering options, and only then calls CreateEyeTextures, which builds
// the device sets and, where the cameras cannot render into those directly, an intermediate set.
// SelectFrame then picks the device set that the current-texture queries and the copy work on.
// Names turns a set into a list that can be compared in one step.
class VREyeTextureManagerTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The active target is set through a static call and so outlives a test's local manager;
        // it is cleared before the base class tears down.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ObjectModelTest::TearDown();
    }
    // `modes` is a bit mask: 1 for a texture per eye, 2 for double wide, 4 for an array. An eye is
    // 64 by 32, not square, so swapped width and height would show.
    static VREyeTextureDescription Settings(uint32_t modes, uint32_t sets, uint32_t flags = 0, uint32_t depthKey = 0)
    {
        VREyeTextureDescription settings = {};
        settings.supportedModes = modes;
        settings.width = 64;
        settings.height = 32;
        settings.layouts = sets;
        settings.depthFormat = depthKey;
        settings.flags = flags;
        return settings;
    }
    static std::vector<std::string> Names(const VREyeTextureSet& set)
    {
        std::vector<std::string> names;
        // Unused slots are null and are skipped: a double-wide or array set gives one name, a
        // per-eye set two, and a set without textures an empty list.
        for (const RenderTexture* texture : set.textures)
            if (texture)
                names.emplace_back(texture->GetName());
        return names;
    }
    ScopedNullGfxDevice m_Device;
};
} // namespace

TEST_F(VREyeTextureManagerTest, SupportedModesAndTheRequestChooseTheSetsTheirSizesAndNames)
{
    struct Case
    {
        uint32_t modes, sets, flags;
        int32_t requested;
        float scale;
        // Expected both as the result of CreateEyeTextures and as the created state of the first
        // device texture.
        bool created;
        int32_t resolved;
        bool intermediate;
        float storedScale;
        // Widths are compared only where the texture exists, so a 0 stands for a set that has
        // none.
        int32_t deviceWidth, intermediateWidth;
        // The last device set is compared only in rows with more than one set; the other rows
        // leave it empty.
        std::vector<std::string> firstDeviceSet, lastDeviceSet, intermediateSet;
    };
    const Case cases[] = {
        // No supported mode: sets of mode 0 without textures.
        {0, 1, 0, 0, 1.0f, true, 0, false, 1.0f, 0, 0, {}, {}, {}},
        // Mask 5, double wide asked: per-eye device sets, a double-wide intermediate.
        {5, 1, 0, 2, 1.0f, true, 1, true, 1.0f, 64, 128, {"RTDeviceEyeTextureLeft0", "RTDeviceEyeTextureRight0"}, {}, {"RTQuarnEyeTextureDoubleWide0"}},
        // Three per-eye sets rendered into directly.
        {1, 3, 0, 1, 1.0f, true, 1, false, 1.0f, 64, 0, {"RTDeviceEyeTextureLeft0", "RTDeviceEyeTextureRight0"},
         {"RTDeviceEyeTextureLeft2", "RTDeviceEyeTextureRight2"}, {}},
        // Native size kept at scale 1.5: the intermediate set is scaled, the device set is not.
        {2, 1, kVREyeTextureNativeSize, 2, 1.5f, true, 2, true, 1.5f, 128, 192, {"RTDeviceEyeTextureDoubleWide0"}, {}, {"RTQuarnEyeTextureDoubleWide0"}},
        // Scale clamps; without the native-size flag the device sets are scaled
        // and rendered into (at 0.01 the 32 texels high become 0: no texture).
        {4, 1, 0, 4, 0.0f, false, 4, false, 0.01f, 1, 0, {"RTDeviceEyeTextureArray0"}, {}, {}},
        {2, 1, 0, 2, 25.0f, true, 2, false, 10.0f, 1280, 0, {"RTDeviceEyeTextureDoubleWide0"}, {}, {}},
    };
    // The largest row needs 1280 by 320 texels, so this limit keeps the texture size cap from
    // changing the expected widths.
    GetGraphicsCaps().maxTextureSize = 4096;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "modes " << c.modes << " requested " << c.requested << " scale " << c.scale);
        VREyeTextureManager manager;
        manager.SetRenderingOptions(c.requested, false, 1);
        manager.SetTextureSettings(Settings(c.modes, c.sets, c.flags));
        // Asked before the textures are made: the mode follows from the settings and the request
        // alone. Mask 5 is 4 + 1 and lacks the requested 2, so that row resolves to 1.
        EXPECT_EQ(manager.ResolveStereoMode(), c.resolved);
        EXPECT_EQ(manager.CreateEyeTextures(false, false, c.scale), c.created);
        // The stored scale is the clamped one: 0 becomes 0.01 and 25 becomes 10. At 0.01 a width
        // of 0.64 gives 1 texel while a height of 0.32 gives 0; at 10 a double-wide texture is 64
        // * 2 * 10 = 1280 wide.
        EXPECT_FLOAT_EQ(manager.GetRenderScale(), c.storedScale);
        EXPECT_EQ(manager.UsesIntermediate(), c.intermediate);
        // The number of sets follows the settings even when creation fails or the sets hold no
        // textures.
        ASSERT_EQ(manager.GetDeviceSets().size(), c.sets);
        EXPECT_EQ(Names(manager.GetDeviceSets()[0]), c.firstDeviceSet);
        if (c.sets > 1)
        {
            EXPECT_EQ(Names(manager.GetDeviceSets()[c.sets - 1]), c.lastDeviceSet);
        }
        EXPECT_EQ(Names(manager.GetIntermediateSet()), c.intermediateSet);
        if (const RenderTexture* device = manager.GetDeviceSets()[0].textures[0])
        {
            EXPECT_EQ(device->GetRenderTextureDesc().width, c.deviceWidth);
            // In the failing row the texture object exists with its name and description, but it
            // is not created.
            EXPECT_EQ(device->IsCreated(), c.created);
            // Usage 1 marks a texture that holds one eye, 2 a texture that holds both, as halves
            // or as slices.
            EXPECT_EQ(device->GetRenderTextureDesc().xrUsage, manager.GetDeviceSets()[0].mode == kVRStereoMultiPass ? 1 : 2);
        }
        if (const RenderTexture* intermediate = manager.GetIntermediateSet().textures[0])
        {
            // Two eyes of 64 make 128, and at scale 1.5 they make 192.
            EXPECT_EQ(intermediate->GetRenderTextureDesc().width, c.intermediateWidth);
        }
        // Device textures of an intermediate set get no depth of their own without device depth.
        if (c.intermediate && manager.GetDeviceSets()[0].textures[0])
        {
            EXPECT_EQ(manager.GetDeviceSets()[0].textures[0]->GetRenderTextureDesc().depthFormat, kDepthFormatNone);
        }
        // The result tells whether there were textures to destroy. It is true for the failing row
        // too, since its texture object exists, and false only for the row without a supported
        // mode.
        EXPECT_EQ(manager.DestroyEyeTextures(), !c.firstDeviceSet.empty());
        // Destroying the textures keeps the sets themselves.
        EXPECT_EQ(manager.GetDeviceSets().size(), c.sets);
    }
}

TEST_F(VREyeTextureManagerTest, FramesSelectTheDeviceSetByIndexAndTheIntermediateIsCopiedIntoIt)
{
    VREyeTextureManager direct;
    direct.SetRenderingOptions(1, false, 1);
    direct.SetTextureSettings(Settings(1, 3));
    ASSERT_TRUE(direct.CreateEyeTextures(false, false, 1.0f));
    // No set is current until a frame has been selected.
    EXPECT_EQ(direct.GetCurrentEyeTexture(0), nullptr);
    // The frame index wraps round the number of sets: 5 modulo 3 selects set 2.
    direct.SelectFrame(5);
    EXPECT_EQ(direct.GetCurrentEyeTexture(0), direct.GetDeviceSets()[2].textures[0]);
    EXPECT_EQ(direct.GetCurrentEyeTexture(1), direct.GetDeviceSets()[2].textures[1]);
    EXPECT_EQ(direct.GetCurrentStereoMode(), 1);

    VREyeTextureManager scaled;
    scaled.SetRenderingOptions(2, false, 1);
    scaled.SetTextureSettings(Settings(2, 2, kVREyeTextureNativeSize));
    // Native size at scale 1.5 is what brings in the intermediate set: the cameras need 192 by 48
    // texels while the device texture stays at 128 by 32.
    ASSERT_TRUE(scaled.CreateEyeTextures(false, false, 1.5f));
    scaled.SelectFrame(3);
    // The cameras render into the intermediate texture, the device set of frame 3 receives it.
    EXPECT_EQ(scaled.GetCurrentEyeTexture(1), scaled.GetIntermediateSet().textures[0]);
    // Frame 3 modulo 2 sets is set 1. Both eyes share slot 0 of a double-wide set, so asking for
    // eye 1 still gives the first texture.
    EXPECT_EQ(scaled.GetCurrentDeviceEyeTexture(1), scaled.GetDeviceSets()[1].textures[0]);
    RenderTexture* previous = scaled.GetDeviceSets()[0].textures[0];
    // A texture that takes no part in the copy is made active, so the check after the copy can
    // tell whether the previous target was put back.
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
    // Logging starts right before the copy, so calls from creating the textures cannot satisfy the
    // search.
    m_Device.Device().SetLogging(true);
    ScopedLogCapture capture;
    scaled.CopyToDeviceTextures(false);
    bool targetedDevice = false;
    // A result of 0 from find means that the logged line begins with the text. The device texture
    // is 128 by 32 and the intermediate one 192 by 48, so a viewport of 128 by 32 at the origin
    // fits the device texture.
    for (const auto& call : m_Device.Device().GetLoggedCalls())
        targetedDevice |= call.line.find("SetViewport 0 0 128 32") == 0 || call.line.find("SetViewport 128 0 128 32") == 0;
    EXPECT_TRUE(targetedDevice);
    // The copy changes render targets on its way and has to leave the caller's target active.
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), previous);

    // Back at scale 1 the device set is rendered into directly again.
    scaled.DestroyEyeTextures();
    // Settings and options survive the destruction, so only the scale is given again. At scale 1
    // the native size equals the rendered size and no second set is needed.
    ASSERT_TRUE(scaled.CreateEyeTextures(false, false, 1.0f));
    EXPECT_FALSE(scaled.UsesIntermediate());
    scaled.SelectFrame(3);
    EXPECT_EQ(scaled.GetCurrentEyeTexture(0), scaled.GetDeviceSets()[1].textures[0]);
}

TEST_F(VREyeTextureManagerTest, DepthKeysMapToDepthBitsAndAnUnknownKeyLogsOncePerTexture)
{
    // Keys 0 and 1 both give format 2 (24-bit), key 2 gives format 1 (16-bit) and key 3 gives
    // format 0. The query needs only the settings, no textures.
    for (const auto& [key, bits] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {1, 2}, {2, 1}, {3, 0}})
    {
        VREyeTextureManager manager;
        manager.SetTextureSettings(Settings(1, 1, 0, key));
        EXPECT_EQ(manager.GetDepthBufferFormat(), bits) << key;
    }
    VREyeTextureManager manager;
    manager.SetRenderingOptions(1, false, 1);
    // Key 7 is none of the four mapped above. Creation still succeeds, with the default format.
    manager.SetTextureSettings(Settings(1, 2, 0, 7));
    ScopedLogCapture capture;
    ASSERT_TRUE(manager.CreateEyeTextures(false, false, 1.0f));
    size_t errors = 0;
    // Only the exact message is counted, so other log lines do not disturb the total.
    for (size_t i = 0; i < capture.Count(); ++i)
        errors += capture.Entry(i).message == "The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer.";
    // Two sets of two eye textures make four textures, each of which logs the message once.
    EXPECT_EQ(errors, 4u);
    EXPECT_EQ(manager.GetDeviceSets()[1].textures[1]->GetRenderTextureDesc().depthFormat, kDepthFormatMin24);
}

TEST_F(VREyeTextureManagerTest, DescriptionsCarryTheScaledSizeTheModeAndTheFlagWords)
{
    struct Case
    {
        int32_t requested;
        bool sRGB;
        // At scale 1.5 an eye is 96 wide. Double wide doubles the width, while an array keeps 96
        // and has a volume depth of 2 instead.
        int32_t width, dimension, volumeDepth, xrUsage;
        // The sRGB row differs from the others by 4 in both words: 8 becomes 12, and 130 becomes
        // 134.
        uint32_t flags, eyeFlags;
    };
    const Case cases[] = {
        {1, false, 96, 2, 1, 1, 8, 130},
        {2, true, 192, 2, 1, 2, 12, 134},
        {4, false, 96, 5, 2, 2, 8, 130},
    };
    for (const Case& c : cases)
    {
        VREyeTextureManager manager;
        // An anti-aliasing value of 0 is passed on purpose; the manager reports it as 1 sample
        // below.
        manager.SetRenderingOptions(c.requested, c.sRGB, 0);
        // Mask 7 is 1 + 2 + 4, so each requested mode is supported and used as asked.
        manager.SetTextureSettings(Settings(7, 1));
        ASSERT_TRUE(manager.CreateEyeTextures(false, false, 1.5f));
        const RenderTextureDesc desc = manager.GetRenderTextureDesc();
        EXPECT_EQ(desc.width, c.width);
        EXPECT_EQ(desc.height, 48);
        EXPECT_EQ(int32_t(desc.dimension), c.dimension);
        EXPECT_EQ(desc.volumeDepth, c.volumeDepth);
        EXPECT_EQ(desc.xrUsage, c.xrUsage);
        EXPECT_EQ(desc.flags, c.flags);
        const RenderTextureDesc eye = manager.GetEyeTextureDesc();
        // The eye description is 2 * 96 = 192 wide in each row, whatever the stereo mode; an
        // explicit size replaces that default.
        EXPECT_EQ(eye.width, 192);
        EXPECT_EQ(eye.flags, c.eyeFlags);
        EXPECT_EQ(manager.GetEyeTextureDesc(10, 20).width, 10);
        EXPECT_EQ(manager.GetEyeTextureDesc(10, 20).height, 20);
        EXPECT_EQ(manager.GetAntiAliasing(), 1);
    }
}

TEST_F(VREyeTextureManagerTest, NativeSurfacesAttachToTheDeviceTextureOfTheirIdAndOthersAreRefused)
{
    VREyeTextureManager manager;
    manager.SetRenderingOptions(1, false, 1);
    // Mode and scale would allow direct rendering here, so the flag alone forces the intermediate
    // set.
    manager.SetTextureSettings(Settings(1, 2, kVREyeTextureNoDirectRendering));
    ASSERT_TRUE(manager.CreateEyeTextures(false, false, 1.0f));
    ASSERT_TRUE(manager.UsesIntermediate());
    // Set 1 and eye 1 are both non-zero, so an index left at a default of 0 cannot pass for a
    // match.
    const RenderTexture* deviceRight = manager.GetDeviceSets()[1].textures[1];
    const RenderTexture* intermediate = manager.GetIntermediateSet().textures[0];
    ASSERT_NE(deviceRight, nullptr);
    ASSERT_NE(intermediate, nullptr);
    // Surfaces are matched by texture id, so the refusals below mean something only if the two ids
    // differ.
    ASSERT_NE(intermediate->GetTextureID(), deviceRight->GetTextureID());

    // Values that no successful lookup gives, so the checks after the refused calls can see that
    // nothing was written.
    int32_t eye = -1, setIndex = -1;
    bool noDirect = false;
    // No record, and a surface of the intermediate texture (no device set's): refused, nothing written.
    RenderSurfaceBase stranger;
    stranger.textureID = intermediate->GetTextureID();
    EXPECT_FALSE(manager.AttachNativeTexture(nullptr, &eye, &setIndex, &noDirect));
    EXPECT_FALSE(manager.AttachNativeTexture(&stranger, &eye, &setIndex, &noDirect));
    EXPECT_FALSE(manager.FindAttachedNativeTexture(nullptr, &eye, &setIndex));
    EXPECT_FALSE(manager.FindAttachedNativeTexture(&stranger, &eye, &setIndex));
    EXPECT_EQ(eye, -1);
    EXPECT_EQ(setIndex, -1);
    EXPECT_FALSE(noDirect);

    // A colour and a depth surface of set 1's right eye, kept by kind.
    RenderSurfaceBase color, depth;
    // Both surfaces carry the same texture id; only the colorSurface flag tells the manager which
    // slot each belongs in.
    color.textureID = depth.textureID = deviceRight->GetTextureID();
    depth.colorSurface = false;
    ASSERT_TRUE(manager.AttachNativeTexture(&color, &eye, &setIndex, &noDirect));
    EXPECT_EQ(eye, 1);
    EXPECT_EQ(setIndex, 1);
    // Reports the flag from the settings, so whoever attaches the surface learns that it is not
    // rendered into directly.
    EXPECT_TRUE(noDirect);
    ASSERT_TRUE(manager.AttachNativeTexture(&depth, &eye, &setIndex, &noDirect));
    // The set keeps the caller's pointer, not a copy of the surface.
    EXPECT_EQ(manager.GetDeviceSets()[1].nativeColor[1], &color);
    EXPECT_EQ(manager.GetDeviceSets()[1].nativeDepth[1], &depth);
    EXPECT_EQ(manager.GetDeviceSets()[0].nativeColor[1], nullptr);

    // Cleared again, so the lookup has to write both values itself and cannot pass on those left
    // by the attach.
    eye = setIndex = -1;
    ASSERT_TRUE(manager.FindAttachedNativeTexture(&depth, &eye, &setIndex));
    EXPECT_EQ(eye, 1);
    EXPECT_EQ(setIndex, 1);
}
