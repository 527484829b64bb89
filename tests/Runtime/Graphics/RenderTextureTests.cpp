// Render textures: defaults, setters, validation, creation on the null
// device (samples, ids, surface flags, failures), the memory counter and
// release.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Graphics/RenderTextureMap.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace RenderTextureTesting
{
// Checks the life of a render texture on the null device, from its default descriptor through
// setters, validation and creation to release. Create depends on the graphics caps, so tests set
// these first and then compare surfaces, ids, log messages and the device's byte counter. Tables
// hold one case per row, where an empty message means that nothing may be logged. Log captures are
// opened right before the step they watch, which keeps messages from the preparation out of the
// count. Surfaces are also entered in RenderTextureMap, whose count must return to zero once the
// textures are gone.
TEST_F(RenderTextureTest, ANewRenderTextureHasTheDefaultDescriptor)
{
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    // Compared as raw 32-bit words, so the order of the fields is pinned along with their values;
    // moving a field in the descriptor breaks this test.
    const int32_t words[12] = {256, 256, 1, 1, -1, 8, 2, 2, 2, 0, 0x82, 0};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(reinterpret_cast<const int32_t*>(&desc)[i], words[i]) << "word " << i;
    EXPECT_FALSE(texture->IsCreated());
    const TextureSettings& settings = texture->GetTextureSettings();
    EXPECT_EQ(settings.wrapU, kTexWrapClamp);
    EXPECT_EQ(settings.wrapV, kTexWrapClamp);
    EXPECT_EQ(settings.wrapW, kTexWrapClamp);
}

TEST_F(RenderTextureTest, SettersRefuseACreatedTextureOrReturnFirstOnAnEqualValue)
{
    struct Case
    {
        const char* what;
        void (*set)(RenderTexture&);
        // Logged on a created texture whose value already equals the argument ("" for nothing).
        const char* message;
    };
    // Every argument but the anti-aliasing 0 equals what the texture already holds. A setter that
    // logs therefore checks for a created texture first, and a silent one compares the value
    // first. Swapping the two checks in a setter changes its row.
    const Case cases[] = {
        {"width", [](RenderTexture& t) { t.SetWidth(64); }, "Setting width of already created render texture is not supported!"},
        {"height", [](RenderTexture& t) { t.SetHeight(64); }, "Setting height of already created render texture is not supported!"},
        {"mip count", [](RenderTexture& t) { t.SetMipCount(-1); }, "Setting mipmap count of already created render texture is not supported!"},
        {"mip map", [](RenderTexture& t) { t.SetMipMap(false); }, "Setting mipmap mode of already created render texture is not supported!"},
        {"colour format", [](RenderTexture& t) { t.SetColorFormat(8); },
         "Setting color format of already created render texture is not supported!"},
        {"sRGB", [](RenderTexture& t) { t.SetSRGBReadWrite(false); }, "Setting sRGB mode of already created render texture is not supported!"},
        {"volume depth", [](RenderTexture& t) { t.SetVolumeDepth(1); }, ""},
        {"anti-aliasing", [](RenderTexture& t) { t.SetAntiAliasing(1); }, ""},
        {"anti-aliasing 0", [](RenderTexture& t) { t.SetAntiAliasing(0); }, "Invalid antiAliasing value (must be at least 1)"},
        {"auto mips", [](RenderTexture& t) { t.SetAutoGenerateMips(true); }, ""},
        {"depth format", [](RenderTexture& t) { t.SetDepthFormat(2); }, ""},
        {"dimension", [](RenderTexture& t) { t.SetDimension(2); }, ""},
        {"bind MS", [](RenderTexture& t) { t.SetBindMS(false); }, ""},
        {"XR usage", [](RenderTexture& t) { t.SetXRUsage(0); }, ""},
        {"eye texture", [](RenderTexture& t) { t.SetEyeTexture(false); }, ""},
        {"VR device", [](RenderTexture& t) { t.SetAllocateWithVRDevice(false, false); }, ""},
        {"dynamic scale", [](RenderTexture& t) { t.SetUseDynamicScale(false); }, ""},
        {"descriptor", [](RenderTexture& t) { t.SetRenderTextureDesc(t.GetRenderTextureDesc()); },
         "Setting render texture desc of already created render texture is not supported!"},
    };
    // The size must be 64 x 64, the value the width and height rows pass again.
    RenderTexture* texture = Make(Desc(64, 64));
    ASSERT_TRUE(texture->Create());
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        c.set(*texture);
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u) << c.what;
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message) << c.what;
            // The message has to name the texture it is about, not just appear.
            EXPECT_EQ(capture.Entry(0).instanceID, texture->GetInstanceID()) << c.what;
        }
    }
    // No setter, refused or not, may release the surfaces.
    EXPECT_TRUE(texture->IsCreated());

    // Not created: anti-aliasing 0 still logs, the others store.
    RenderTexture* fresh = NewRegisteredObject<RenderTexture>();
    {
        ScopedLogCapture capture;
        fresh->SetAntiAliasing(0);
        ASSERT_EQ(capture.Count(), 1u);
        // The invalid 0 is not stored.
        EXPECT_EQ(fresh->GetRenderTextureDesc().antiAliasing, 1);
    }
    fresh->SetMipCount(0);
    // A count of 0 is kept as -1, the same value a default descriptor has.
    EXPECT_EQ(fresh->GetRenderTextureDesc().mipCount, -1);
    fresh->SetSRGBReadWrite(true);
    // One setter changes two fields: the format moves to its sRGB variant and the flag follows, so
    // they cannot disagree.
    EXPECT_EQ(fresh->GetRenderTextureDesc().colorFormat, kGraphicsFormatRGBA8SRGB);
    EXPECT_TRUE(fresh->GetRenderTextureDesc().HasFlag(kRenderTextureSRGB));
    ScopedLogCapture capture;
    // Three values outside what the setters accept, each reported with its own message and in call
    // order.
    fresh->SetDepthFormat(3);
    fresh->SetColorFormat(151);
    fresh->SetDimension(7);
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid DepthBufferFormat!");
    EXPECT_EQ(capture.Entry(1).message, "Invalid format used to a RenderTexture object");
    EXPECT_EQ(capture.Entry(2).message, "Setting unsupported RenderTexture dimension 7 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)");
}

TEST_F(RenderTextureTest, ADescriptorRunsTheSettersOnItsOwnValues)
{
    RenderTextureDesc desc = Desc(100, 50);
    // Assigned whole, so the defaults are gone and the flag check at the end knows exactly what to
    // expect.
    desc.flags = kRenderTextureMipMap | kRenderTextureSRGB | kRenderTextureBindMS | kRenderTextureBindDepthWhenMultisampled;
    desc.mipCount = 0;
    desc.dimension = 9;
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    ScopedLogCapture capture;
    texture->SetRenderTextureDescFromScript(desc);
    const RenderTextureDesc& set = texture->GetRenderTextureDesc();
    EXPECT_EQ(set.colorFormat, kGraphicsFormatRGBA8SRGB) << "the variant the sRGB flag chooses";
    EXPECT_EQ(set.mipCount, -1);
    // The levels are 100, 50, 25, 12, 6, 3 and 1 texels wide, counted along the larger side.
    EXPECT_EQ(texture->GetStoredMipCount(), 7) << "a fresh chain for 100 x 50";
    EXPECT_EQ(set.dimension, 9u) << "an invalid value stays, with its error";
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid operation for this texture type") << "bind MS runs before the dimension";
    // The given flags survive, and the setter for scripts adds one that marks where the descriptor
    // came from.
    EXPECT_EQ(set.flags, desc.flags | kRenderTextureDescFromScript);
}

TEST_F(RenderTextureTest, ValidationReportsOnlyTheFirstFailureAndKeepsEarlierCorrections)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Small enough that the size rows below cross it.
    caps.maxRenderTextureSize = 1024;
    caps.hasDepthTexture = true;
    caps.formatUsages[kGraphicsFormatDepthAuto] = ~0u;
    struct Case
    {
        const char* what;
        RenderTextureDesc desc;
        const char* message; // "" when valid
        // A warning corrects the descriptor and lets creation go on; a message without it means
        // refusal.
        bool warning;
        // The descriptor expected after the check, which edits its argument in place, even when it
        // ends in a refusal.
        int32_t width, height;
        uint32_t depthFormat, memoryless;
    };
    // Takes the descriptor by value and returns the changed copy, so a row can adjust single
    // fields inside the table.
    auto with = [](RenderTextureDesc desc, auto change) {
        change(desc);
        return desc;
    };
    // Sizes against the limit of 1024: 4096 x 2048 is halved twice to 1024 x 512, while 3000 x
    // 1000 is refused and keeps its size. The last row is halved once to 1024 x 1024 and keeps
    // that, though its format then fails. The random write row loses the colour bit of its
    // memoryless value: 3 becomes 2.
    const Case cases[] = {
        {"empty", Desc(0, 4), "RenderTexture.Create failed: width & height must be larger than 0", false, 0, 4, 2, 0},
        {"300 cube", with(Desc(300, 300), [](RenderTextureDesc& d) { d.dimension = 4; }),
         "RenderTexture.Create failed: cube maps must be power of two and width must match height", false, 300, 300, 2, 0},
        {"512 cube", with(Desc(512, 512), [](RenderTextureDesc& d) { d.dimension = 4; }), "", false, 512, 512, 2, 0},
        {"halved", Desc(4096, 2048), "", false, 1024, 512, 2, 0},
        {"too large", Desc(3000, 1000), "RenderTexture.Create failed: requested size is too large.", false, 3000, 1000, 2, 0},
        {"unsupported format", with(Desc(8, 8), [](RenderTextureDesc& d) { d.colorFormat = 20; d.flags |= kRenderTextureDisableCompatibleFormat; }),
         "RenderTexture.Create failed: format unsupported - RGBA8 SInt (20).", false, 8, 8, 2, 0},
        {"random write and memoryless colour",
         with(Desc(8, 8), [](RenderTextureDesc& d) { d.flags |= kRenderTextureEnableRandomWrite; d.memoryless = 3; }),
         "RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, excluding "
         "RenderTextureMemoryles.Color.",
         true, 8, 8, 2, 2},
        {"depth without a depth buffer", with(Desc(8, 8, 1, 0), [](RenderTextureDesc& d) { d.colorFormat = kGraphicsFormatDepthAuto; }),
         "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.", true, 8,
         8, 1, 0},
        {"3D with depth", with(Desc(8, 8), [](RenderTextureDesc& d) { d.dimension = 3; }),
         "RenderTexture.Create failed: 3D textures with depth are not supported.", false, 8, 8, 2, 0},
        {"halved, then the format fails",
         with(Desc(2048, 2048), [](RenderTextureDesc& d) { d.colorFormat = 20; d.flags |= kRenderTextureDisableCompatibleFormat; }),
         "RenderTexture.Create failed: format unsupported - RGBA8 SInt (20).", false, 1024, 1024, 2, 0},
    };
    // Rendering to 3D textures is allowed, so the 3D row is refused for its depth buffer alone.
    caps.renderTo3DTextures = caps.renderTo3DTexturesWithoutRandomWrite = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A copy, because the check modifies it and the table is constant.
        RenderTextureDesc desc = c.desc;
        ScopedLogCapture capture;
        EXPECT_EQ(RenderTexture::CheckDescForCreation(desc, caps, nullptr), c.warning || !*c.message);
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u);
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
        }
        EXPECT_EQ(desc.width, c.width);
        EXPECT_EQ(desc.height, c.height);
        EXPECT_EQ(desc.depthFormat, c.depthFormat);
        EXPECT_EQ(desc.memoryless, c.memoryless);
    }
}

TEST_F(RenderTextureTest, TheColourFormatChoiceFallsBackOrReportsByItsThreeBranches)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderTargetsOfAnyFormat = true;
    caps.formatUsages[20] = 0;
    caps.formatUsages[23] = 0;
    caps.compatibleFormats[20] = 23;
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    struct Case
    {
        const char* what;
        int32_t colorSpace, format;
        bool fallback;
        int32_t result;
        const char* message;
    };
    // Both gamma rows get the requested 4 back, so the message is what tells the fallback branch
    // from the other one.
    const Case cases[] = {
        {"no compatible format", 1, 20, true, 0,
         "Failed to create RenderTexture with RGBA8 SInt (20) format. The platform doesn't support that format, and it doesn't have a "
         "compatible format."},
        {"supported", 1, 8, true, 8, ""},
        {"sRGB in gamma, fallback", 0, 4, true, 4,
         "Requested RenderTexture with sRGB format. sRGB formats are not supported in gamma mode, fallback to a UNorm format."},
        {"sRGB in gamma, no fallback", 0, 4, false, 4,
         "Failed to create RenderTexture with an sRGB format. sRGB formats are not supported in gamma mode."},
        {"supported, no fallback", 1, 8, false, 8, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The colour space is read from the player settings when the format is chosen, so it is
        // set anew for each row.
        SetColorSpace(c.colorSpace);
        ScopedLogCapture capture;
        EXPECT_EQ(texture->SelectSupportedColorFormat(c.format, c.fallback), c.result);
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u);
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
        }
    }
    // A stand-in that renders: replaced with a warning, or refused without fallback.
    caps.formatUsages[23] = ~0u;
    SetColorSpace(1);
    ScopedLogCapture capture;
    EXPECT_EQ(texture->SelectSupportedColorFormat(20, true), 23);
    // Without fallback the requested 20 comes back unchanged, and the usable 23 is only named in
    // the message.
    EXPECT_EQ(texture->SelectSupportedColorFormat(20, false), 20);
    ASSERT_EQ(capture.Count(), 2u);
    // The name of format 23 is looked up, so the test does not depend on its spelling.
    EXPECT_EQ(capture.Entry(0).message, "Requested RenderTexture format RGBA8 SInt (20) is not supported on this platform, using " +
                                            std::string(GraphicsFormatName(23).c_str()) + " (23) fallback format");
    EXPECT_EQ(capture.Entry(1).message, "Failed to create RenderTexture with RGBA8 SInt (20) format. That format isn't supported. You can "
                                        "use " + std::string(GraphicsFormatName(23).c_str()) + " (23) format instead.");
}

TEST_F(RenderTextureTest, SamplesAreNegotiatedDownAndTheResolvedSurfaceCarriesTheId)
{
    // Colour format 8 and the depth formats take 2 and 4 samples but not 8, so the request for 8
    // has to settle for 4.
    LimitSamples(8, 4);
    RenderTextureDesc desc = Desc(64, 64, 8);
    // Asks for mips as well, to show that multisampling wins over them.
    desc.flags |= kRenderTextureMipMap;
    RenderTexture* texture = Make(desc);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(texture->GetSampleCount(), 4);
    EXPECT_EQ(texture->GetColorSurface()->samples, 4);
    EXPECT_FALSE(texture->HasMipLevels()) << "no mips when multisampled";
    ASSERT_NE(texture->GetResolvedColorSurface(), nullptr);
    // Shaders sample by texture id, so the id belongs to the surface that holds resolved pixels;
    // the multisampled one has 0.
    EXPECT_EQ(texture->GetResolvedColorSurface()->textureID, texture->GetTextureID());
    EXPECT_EQ(texture->GetColorSurface()->textureID, 0u);
    EXPECT_EQ(texture->GetResolvedColorSurface()->samples, 1);

    // No sample count at all: one sample, no resolved surface, and nothing to grab.
    LimitSamples(8, 1);
    // With the bits for 2, 4 and 8 samples cleared, the request for 8 ends at 1 and creation still
    // succeeds.
    RenderTexture* single = Make(Desc(64, 64, 8));
    ASSERT_TRUE(single->Create());
    EXPECT_EQ(single->GetSampleCount(), 1);
    EXPECT_EQ(single->GetResolvedColorSurface(), nullptr);
    Device().ClearLog();
    single->GrabPixels(0, 0, 64, 64);
    EXPECT_TRUE(Lines("GrabIntoRenderTexture").empty());
}

TEST_F(RenderTextureTest, SurfaceFlagsAndIdsFollowTheDescriptor)
{
    // The caps are opened up before the table is run, because creation would otherwise refuse or
    // alter some descriptors and the flags would not be those listed.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasDynamicResolution = true;
    caps.hasDepthTexture = caps.hasNativeShadowMap = true;
    caps.formatUsages[kGraphicsFormatDepthAuto] = caps.formatUsages[kGraphicsFormatShadowAuto] = ~0u;
    LimitSamples(8, 4);
    // The values index the ids array in the loop below, so both must keep the same order: none,
    // the texture's own id, the secondary id.
    enum Id : uint8_t
    {
        kNone,
        kOwn,
        kSecondary
    };
    struct Case
    {
        const char* what;
        RenderTextureDesc desc;
        uint32_t colorFlags, depthFlags;
        Id colorID, resolvedID, depthID;
    };
    auto with = [](RenderTextureDesc desc, auto change) {
        change(desc);
        return desc;
    };
    // Read the flags against the default row, 0x80 and 0. Keeping the projection adds 0x8000 to
    // both surfaces and binding as multisampled adds 0x4000 to both, while memoryless depth adds
    // 0x2000 to the depth surface alone. A depth or shadow texture gives its own id to the depth
    // surface and leaves the colour surface with none.
    const Case cases[] = {
        {"default", Desc(32, 32), 0x80, 0, kOwn, kNone, kNone},
        {"no depth", Desc(32, 32, 1, 0), 0x80, 0x1040, kOwn, kNone, kNone},
        {"projection kept", with(Desc(32, 32), [](RenderTextureDesc& d) { d.flags = kRenderTextureAutoGenerateMips; }), 0x8080, 0x8000, kOwn,
         kNone, kNone},
        {"mips, random write, dynamic scale",
         with(Desc(32, 32), [](RenderTextureDesc& d) { d.flags |= kRenderTextureMipMap | kRenderTextureEnableRandomWrite | kRenderTextureUseDynamicScale; }),
         0x192, 0x100, kOwn, kNone, kNone},
        {"sampled depth", with(Desc(32, 32), [](RenderTextureDesc& d) { d.flags |= kRenderTextureBindDepthAsTexture; }), 0x80, 0, kOwn, kNone,
         kSecondary},
        {"depth texture", with(Desc(32, 32, 1, 1), [](RenderTextureDesc& d) { d.colorFormat = kGraphicsFormatDepthAuto; }), 0xC0, 0, kNone,
         kNone, kOwn},
        {"shadow map", with(Desc(32, 32, 1, 1), [](RenderTextureDesc& d) { d.colorFormat = kGraphicsFormatShadowAuto; }), 0xC0, 0x8, kNone,
         kNone, kOwn},
        {"multisampled", Desc(32, 32, 4), 0x80, 0, kNone, kOwn, kNone},
        {"multisampled, bound as such", with(Desc(32, 32, 4), [](RenderTextureDesc& d) { d.flags |= kRenderTextureBindMS; }), 0x4080, 0x4000,
         kOwn, kNone, kNone},
        {"memoryless depth", with(Desc(32, 32), [](RenderTextureDesc& d) { d.memoryless = kRenderTextureMemorylessDepth; }), 0x80, 0x2000,
         kOwn, kNone, kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* texture = Make(c.desc);
        ASSERT_TRUE(texture->Create());
        // The 0 in front stands for a surface without an id.
        const TextureID ids[] = {0, texture->GetTextureID(), texture->GetSecondaryTextureID()};
        EXPECT_EQ(texture->GetColorSurface()->flags, c.colorFlags);
        EXPECT_EQ(texture->GetDepthSurface()->flags, c.depthFlags);
        EXPECT_EQ(texture->GetColorSurface()->textureID, ids[c.colorID]);
        // A missing resolved surface counts as id 0, so one column covers both situations.
        EXPECT_EQ(texture->GetResolvedColorSurface() ? texture->GetResolvedColorSurface()->textureID : 0u, ids[c.resolvedID]);
        EXPECT_EQ(texture->GetDepthSurface()->textureID, ids[c.depthID]);
        // True only for the row where colour and depth are both sampled, since one id cannot name
        // two surfaces.
        EXPECT_EQ(texture->DepthUsesSecondaryID(), c.depthID == kSecondary);
        // Either surface must lead back to the texture that owns it.
        EXPECT_EQ(RenderTextureMap::Find(texture->GetColorSurface()), texture);
        EXPECT_EQ(RenderTextureMap::Find(texture->GetDepthSurface()), texture);
        // Destroyed while still created, so that the count after the loop shows whether
        // destruction alone removes the map entries.
        DestroySingleObject(texture);
    }
    EXPECT_EQ(RenderTextureMap::GetCount(), 0u);
}

TEST_F(RenderTextureTest, AFailingSurfaceLogsAndFreesWhatWasMade)
{
    // With 1 the first surface fails and there is nothing to free. With 2 one surface already
    // exists and has to be destroyed again.
    for (uint32_t failing : {1u, 2u})
    {
        SCOPED_TRACE(failing);
        RenderTexture* texture = Make(Desc(16, 16));
        // Armed after Make and right before Create, so the count starts at this texture's own
        // surfaces.
        Device().FailNthCreation(GfxNullObjectKind::kSurface, failing);
        ScopedLogCapture capture;
        EXPECT_FALSE(texture->Create());
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "RenderTexture.Create failed");
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(texture->GetColorSurface(), nullptr);
        EXPECT_EQ(texture->GetDepthSurface(), nullptr);
        // A failed creation must leave neither bytes in the counter nor an entry in the map.
        EXPECT_EQ(Device().GetRenderTextureBytes(), 0);
        EXPECT_EQ(RenderTextureMap::GetCount(), 0u);
        // The failure strikes once, and the texture itself is still usable afterwards.
        EXPECT_TRUE(texture->Create()) << "a later creation succeeds";
        // Brings the counter and the map back to zero, which the next round's checks rely on.
        texture->Release();
    }
}

TEST_F(RenderTextureTest, TheMemoryCounterIsTheSumOfTheEstimates)
{
    RenderTextureDesc mipped = Desc(256, 256);
    mipped.flags |= kRenderTextureMipMap;
    RenderTexture* a = Make(mipped);
    ASSERT_TRUE(a->Create());
    // Colour is 256 * 256 * 4 = 262144 bytes and depth the same. The mips are taken as a third of
    // the colour, 262144 / 3 = 87381 rounded down; adding up the levels would give 87380.
    EXPECT_EQ(a->EstimateMemoryBytes(), 262144u + 87381u + 262144u);
    EXPECT_EQ(Device().GetRenderTextureBytes(), int64_t(a->EstimateMemoryBytes()));

    RenderTextureDesc cube = Desc(64, 64, 1, 1);
    cube.dimension = kTexDimCube;
    RenderTexture* b = Make(cube);
    RenderTexture* c = Make(Desc(32, 16, 1, 0));
    ASSERT_TRUE(b->Create());
    ASSERT_TRUE(c->Create());
    // Six faces of 4 byte colour, 98304, and a single depth surface at 2 bytes per texel, 8192.
    // Depth is not multiplied by the faces.
    EXPECT_EQ(b->EstimateMemoryBytes(), 64u * 64u * 4u * 6u + 64u * 64u * 2u);
    EXPECT_EQ(Device().GetRenderTextureBytes(), int64_t(a->EstimateMemoryBytes() + b->EstimateMemoryBytes() + c->EstimateMemoryBytes()));
    a->Release();
    // The estimate drops to 0 on release, so the counter has to give back the amount that was
    // added at creation.
    EXPECT_EQ(a->EstimateMemoryBytes(), 0u);
    EXPECT_EQ(Device().GetRenderTextureBytes(), int64_t(b->EstimateMemoryBytes() + c->EstimateMemoryBytes()));
    // Destroying without an explicit release must lower the counter too.
    DestroySingleObject(b);
    // Created a second time, a counts again in full and only once.
    ASSERT_TRUE(a->Create());
    EXPECT_EQ(Device().GetRenderTextureBytes(), int64_t(a->EstimateMemoryBytes() + c->EstimateMemoryBytes()));
    RenderTexture::ReleaseEveryRenderTexture();
    EXPECT_EQ(Device().GetRenderTextureBytes(), 0);
}

TEST_F(RenderTextureTest, ReleasingABoundTextureWarnsAndBindsTheBackBufferFirst)
{
    RenderTexture* texture = Make(Desc(16, 16));
    RenderTexture* other = Make(Desc(16, 16));
    ASSERT_TRUE(other->Create());
    struct Case
    {
        const char* what;
        // Puts the surfaces of the first texture into one kind of slot, using the second as the
        // other target where needed.
        void (*bind)(RenderTexture& texture, RenderTexture& other);
        const char* message;
    };
    const Case cases[] = {
        {"active", [](RenderTexture& t, RenderTexture&) { RenderTexture::SetActive(&t, 0, -1, 0, 0); },
         "Releasing render texture that is set to be RenderTexture.active!"},
        {"second colour target",
         [](RenderTexture& t, RenderTexture& o) {
             // The tested texture sits in slot 1 while the other one is passed as the owner, so it
             // is bound without being the active texture. That leads to the colour surface
             // message.
             RenderSurfaceBase* colors[] = {o.GetColorSurface(), t.GetColorSurface()};
             RenderTexture::SetActiveMRT(2, colors, o.GetDepthSurface(), &o, 0, -1, 0, 0);
         },
         "Releasing render texture that has a target bound as an active color surface!"},
        {"depth target",
         [](RenderTexture& t, RenderTexture& o) {
             // Only the depth surface belongs to the tested texture here, so neither of the colour
             // checks can catch it.
             RenderSurfaceBase* colors[] = {o.GetColorSurface()};
             RenderTexture::SetActiveMRT(1, colors, t.GetDepthSurface(), &o, 0, -1, 0, 0);
         },
         "Releasing render texture that has a target bound as an active depth surface!"},
        {"not bound", [](RenderTexture&, RenderTexture&) { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each round ends with a release, so the texture is created again before it is bound.
        ASSERT_TRUE(texture->Create());
        c.bind(*texture, *other);
        ScopedLogCapture capture;
        texture->Release();
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u);
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
            // The back buffer takes slot 0 even in the rows where that slot held the other
            // texture: the whole set of targets is given up, not just the slot concerned.
            EXPECT_EQ(Device().GetActiveRenderColorSurface(0), Device().GetBackBufferColorSurface());
        }
        EXPECT_FALSE(texture->IsCreated());
    }
    ScopedLogCapture capture;
    texture->Release();
    EXPECT_EQ(capture.Count(), 0u) << "releasing a texture that is not created does nothing";
}

TEST_F(RenderTextureTest, EveryRenderTextureIsReleasedOldestFirst)
{
    RenderTexture* older = Make(Desc(8, 8));
    RenderTexture* newer = Make(Desc(8, 8));
    // Created on the device in reverse, so the test can tell the order in which the objects were
    // made, which counts, from the order of creation.
    ASSERT_TRUE(newer->Create());
    ASSERT_TRUE(older->Create());
    // Taken before the release, since the surfaces are gone afterwards.
    const uint32_t olderColor = Device().GetOrdinal(older->GetColorSurface());
    const uint32_t newerColor = Device().GetOrdinal(newer->GetColorSurface());
    Device().ClearLog();
    RenderTexture::ReleaseEveryRenderTexture();
    const std::vector<std::string> destroyed = Lines("DestroyRenderSurfacePlatform");
    // Two textures with a colour and a depth surface each. The older one fills entries 0 and 1, so
    // the newer one's colour surface is entry 2.
    ASSERT_EQ(destroyed.size(), 4u);
    EXPECT_NE(destroyed[0].find("surface#" + std::to_string(olderColor)), std::string::npos) << destroyed[0];
    EXPECT_NE(destroyed[2].find("surface#" + std::to_string(newerColor)), std::string::npos) << destroyed[2];
}
TEST_F(RenderTextureTest, CamerasLetGoOfAReleasedTextureAndOnlyActiveOnesSaySo)
{
    // Builds a named object with a transform and a camera. The name appears in the warning, and
    // the active state decides whether there is one.
    auto makeCamera = [](const char* name, bool active) {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        Camera* camera = NewRegisteredObject<Camera>();
        go->AddComponentInternal(camera);
        go->SetSelfActive(active);
        return camera;
    };
    Camera* active = makeCamera("Main", true);
    Camera* inactive = makeCamera("Spare", false);
    RenderTexture* texture = Make(Desc(16, 16));
    ASSERT_TRUE(texture->Create());
    // Both cameras use both surfaces, which gives four uses in all but should still lead to a
    // single warning.
    for (Camera* camera : {active, inactive})
        camera->SetTargetBuffers(texture->GetColorSurface(), texture->GetDepthSurface());
    ScopedLogCapture capture;
    texture->Release();
    ASSERT_EQ(capture.Count(), 1u) << "one warning for the active camera, for the first surface it used";
    EXPECT_EQ(capture.Entry(0).message, "Releasing a render texture which is being used as a camera target (via Camera.SetTargetBuffers) "
                                        "for camera with name 'Main'.");
    EXPECT_EQ(active->GetTargetColorBuffer(), nullptr);
    // The inactive camera is silent but must let go as well, or it would keep a pointer to a
    // destroyed surface.
    EXPECT_EQ(inactive->GetTargetDepthBuffer(), nullptr);
    // Cameras that render into the texture as their target texture are told by the texture's own release.
    for (Camera* camera : {active, inactive})
        camera->SetTargetTextureInstanceID(texture->GetInstanceID());
    // A second capture, so the warning from the release above is not counted again.
    ScopedLogCapture destroyed;
    // The surfaces are already released, yet destroying the texture still has to detach the
    // cameras that refer to it by instance id.
    DestroySingleObject(texture);
    ASSERT_EQ(destroyed.Count(), 1u);
    EXPECT_EQ(destroyed.Entry(0).message, "Releasing render texture that is set as Camera.targetTexture!");
    // Checked on both cameras: the single message says nothing about the inactive one, whose
    // reference must be cleared too.
    EXPECT_EQ(active->GetTargetTexture(), nullptr);
    EXPECT_EQ(inactive->GetTargetTexture(), nullptr);
}
} // namespace RenderTextureTesting
