// Grab passes on the null device: the grab texture's description, one copy
// per declared name and camera, a copy per default grab, grabbing on the
// spot without a camera's grab state, and the temporaries given back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/GrabPasses.h"
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace GrabPassTesting
{
constexpr uint32_t kGrabLdrFormat = 8;
constexpr uint32_t kGrabHdrFormat = 48;

// Each test starts with no grabs, a camera of 320 by 200 and a device that logs its calls. Copies
// are counted from that log and temporaries from the buffer manager, so the tests can tell a new
// copy from a reused texture.
class GrabPassTest : public ShaderObjectsTest
{
protected:
    void SetUp() override
    {
        ShaderObjectsTest::SetUp();
        // The manager is created only if there is none, and the flag remembers that. TearDown then
        // cleans up only what this fixture made.
        if (!RenderBufferManager::Get())
        {
            RenderBufferManager::InitializeClass();
            m_OwnsBufferManager = true;
        }
        CreateShaderPassContext();
        GrabPasses::Reset();
        // Applying a grab pass reaches the grab code through this binder. The tests below call
        // Apply directly, so it has to be set before any of them runs.
        SetGrabPassBinder(&GrabPasses::BindGrabPass);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.defaultFormats[kDefaultFormatLDR] = kGrabLdrFormat;
        // Zero means the device offers no HDR format, so grabs use the LDR one unless a test sets
        // this entry.
        caps.defaultFormats[kDefaultFormatHDR] = 0;
        caps.hasDynamicResolution = false;
        m_Camera = NewRegisteredObject<Camera>();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 320.0f, 200.0f));
        m_Scope.Device().SetLogging(true);
    }
    // The order matters: temporaries go back while the buffer manager still exists, and the active
    // target and current camera are cleared before the objects behind them are torn down by the
    // base class.
    void TearDown() override
    {
        GrabPasses::ReleaseTemporaries();
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        GetRenderManager().SetCurrentCamera(nullptr);
        if (m_OwnsBufferManager)
            RenderBufferManager::CleanupClass();
        DestroyShaderPassContext();
        ShaderObjectsTest::TearDown();
    }

    // A null name leaves the pass without a declared texture, which makes it a default grab bound
    // as "_GrabTexture". The caller owns the pass and gives it back with Release.
    static Pass* MakeGrabPass(const char* name)
    {
        Pass* pass = Pass::Create(kPassKindGrab);
        if (name)
            pass->grabTextureName.Init(name);
        return pass;
    }
    // The grab lines logged since the last call.
    std::vector<std::string> TakeGrabs()
    {
        std::vector<std::string> grabs;
        for (const GfxDeviceCall& call : m_Scope.Device().GetLoggedCalls())
        {
            const std::string line = call.line.c_str();
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test.
            if (line.rfind("GrabIntoRenderTexture", 0) == 0)
                grabs.push_back(line);
        }
        // Clearing the log makes each call report only what happened since the one before, so a
        // test can check its steps separately.
        m_Scope.Device().ClearLog();
        return grabs;
    }
    // A name without a value gives -1, so the checks for an id above 0 fail for a missing binding
    // as well as for an empty one.
    static int32_t BoundTexture(const ShaderPassContext& context, const char* name)
    {
        const ShaderTextureProperty* value = context.properties.FindTextureValue(Id(name));
        return value ? value->textureID : -1;
    }
    static uint32_t TempCount() { return RenderBufferManager::Get()->GetInUseTextureCount(); }

    ScopedNullGfxDevice m_Scope;
    Camera* m_Camera = nullptr;
    bool m_OwnsBufferManager = false;
};

TEST_F(GrabPassTest, TheGrabTextureDescriptionFollowsTheTargetAndTheCamera)
{
    struct DescCase
    {
        const char* what;
        bool activeTexture;
        int32_t activeFormat;
        bool activeDynamic;
        bool cameraHDR;
        bool cameraDynamic;
        bool capsDynamic;
        bool capsHDR;
        int32_t width, height, samples, dimension, format, flags;
    };
    // The expected flags start from 0x82. Rows where dynamic scaling applies add 0x400, and for
    // the screen this takes both the camera and the device. An LDR camera on an HDR device adds
    // 0x4, as does a target in a format other than the default LDR one. The last row has both:
    // 0x82 + 0x400 + 0x4 = 0x486.
    const DescCase cases[] = {
        {"screen", false, 0, false, false, false, false, false, 320, 200, 1, 2, int32_t(kGrabLdrFormat), 0x82},
        {"screen, dynamic camera without caps", false, 0, false, false, true, false, false, 320, 200, 1, 2, int32_t(kGrabLdrFormat), 0x82},
        {"screen, dynamic camera", false, 0, false, false, true, true, false, 320, 200, 1, 2, int32_t(kGrabLdrFormat), 0x482},
        {"screen, HDR camera and HDR device", false, 0, false, true, false, false, true, 320, 200, 1, 2, int32_t(kGrabHdrFormat), 0x82},
        {"screen, LDR camera on an HDR device", false, 0, false, false, false, false, true, 320, 200, 1, 2, int32_t(kGrabLdrFormat), 0x86},
        {"screen, LDR camera on an HDR device, dynamic", false, 0, false, false, true, true, true, 320, 200, 1, 2, int32_t(kGrabLdrFormat),
         0x486},
        {"render texture", true, int32_t(kGrabLdrFormat), false, false, false, false, false, 512, 128, 4, 5, int32_t(kGrabLdrFormat), 0x82},
        {"render texture, other format", true, 20, false, false, false, false, false, 512, 128, 4, 5, 20, 0x86},
        {"render texture, dynamic scale", true, int32_t(kGrabLdrFormat), true, false, false, true, false, 512, 128, 4, 5,
         int32_t(kGrabLdrFormat), 0x482},
        {"render texture, dynamic scale, other format", true, 20, true, false, true, true, false, 512, 128, 4, 5, 20, 0x486},
    };
    RenderTexture* target = NewRegisteredObject<RenderTexture>();
    for (const DescCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDynamicResolution = c.capsDynamic;
        caps.defaultFormats[kDefaultFormatHDR] = c.capsHDR ? kGrabHdrFormat : 0;
        m_Camera->SetHDR(c.cameraHDR);
        m_Camera->SetAllowDynamicResolution(c.cameraDynamic);
        // The target of the previous row is deactivated first, so screen rows really see no active
        // texture and the release below does not hit a texture in use.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        if (c.activeTexture)
        {
            target->Release();
            // Render textures are made only in formats the device renders.
            caps.formatUsages[c.activeFormat] = ~0u;
            caps.hasRenderTargetsOfAnyFormat = true;
            RenderTexture* fresh = NewRegisteredObject<RenderTexture>();
            RenderTextureDesc desc;
            desc.width = 512;
            desc.height = 128;
            desc.antiAliasing = 4;
            desc.dimension = 5;
            desc.colorFormat = c.activeFormat;
            desc.flags = c.activeDynamic ? uint32_t(kRenderTextureUseDynamicScale) : 0u;
            fresh->SetRenderTextureDesc(desc);
            RenderTexture::SetActive(fresh, 0, -1, 0, 0);
            // Remembering the new texture lets the next texture row release it. The object made
            // before the loop only gives the first such row something to release.
            target = fresh;
        }
        const RenderTextureDesc desc = GrabPasses::GetGrabTextureDesc(*m_Camera);
        EXPECT_EQ(desc.width, c.width);
        EXPECT_EQ(desc.height, c.height);
        EXPECT_EQ(desc.antiAliasing, c.samples);
        EXPECT_EQ(desc.dimension, c.dimension);
        EXPECT_EQ(desc.colorFormat, c.format);
        EXPECT_EQ(desc.flags, c.flags);
        // These last four values are the same for every row, so neither the target nor the camera
        // may influence them.
        EXPECT_EQ(desc.depthFormat, 0u);
        EXPECT_EQ(desc.volumeDepth, 1);
        EXPECT_EQ(desc.mipCount, -1);
        EXPECT_EQ(desc.shadowSamplingMode, 2);
    }
}

TEST_F(GrabPassTest, ADeclaredNameIsCopiedOncePerCameraAndAgainForTheNextCamera)
{
    Pass* first = MakeGrabPass("_Refraction");
    Pass* second = MakeGrabPass("_Refraction");
    ShaderPassContext context;
    // Declared outside the blocks so that the opaque loop's texture id can be compared with what
    // the later grab states bind.
    int32_t opaqueTexture = 0;
    {
        CameraGrabState opaque(kMemShader);
        EXPECT_TRUE(GrabPasses::GrabForCamera(opaque, *first, *m_Camera));
        EXPECT_TRUE(GrabPasses::GrabForCamera(opaque, *second, *m_Camera));
        // Both passes declare the same name, so they share one record and one temporary.
        EXPECT_EQ(opaque.GetRecordCount(), 1u);
        EXPECT_EQ(TempCount(), 1u);
        // The name is bound in the global context as soon as the grab is made for the camera,
        // before either pass has been applied.
        EXPECT_GT(BoundTexture(*GetShaderPassContext(), "_Refraction"), 0) << "the global context sees the grab";
        first->Apply(0, nullptr, context, nullptr, &opaque, nullptr, nullptr);
        second->Apply(0, nullptr, context, nullptr, &opaque, nullptr, nullptr);
        // The log is read after both passes were applied. A single line means that the second pass
        // bound the existing copy and did not grab again.
        EXPECT_EQ(TakeGrabs(), std::vector<std::string>{"GrabIntoRenderTexture surface#1 null 0 0 320 200"});
        opaqueTexture = BoundTexture(context, "_Refraction");
        EXPECT_GT(opaqueTexture, 0);
    }
    {
        // This is a new grab state for the same camera. The earlier one is gone, so the copy it
        // finds must be remembered outside the state, together with the temporaries.
        CameraGrabState transparent(kMemShader);
        EXPECT_TRUE(GrabPasses::GrabForCamera(transparent, *first, *m_Camera));
        first->Apply(0, nullptr, context, nullptr, &transparent, nullptr, nullptr);
        EXPECT_TRUE(TakeGrabs().empty()) << "the transparent loop binds the opaque loop's copy";
        EXPECT_EQ(BoundTexture(context, "_Refraction"), opaqueTexture);
        EXPECT_EQ(TempCount(), 1u);
    }
    // Giving the temporaries back also ends the reuse of the copy. The next state therefore grabs
    // again, even though the test passes the same camera object.
    GrabPasses::ReleaseTemporaries();
    EXPECT_EQ(TempCount(), 0u);
    {
        CameraGrabState nextCamera(kMemShader);
        EXPECT_TRUE(GrabPasses::GrabForCamera(nextCamera, *first, *m_Camera));
        first->Apply(0, nullptr, context, nullptr, &nextCamera, nullptr, nullptr);
        EXPECT_EQ(TakeGrabs().size(), 1u);
        // The pool hands the texture given back again: a fresh copy into the same texture.
        EXPECT_EQ(BoundTexture(context, "_Refraction"), opaqueTexture);
    }
    first->Release();
    second->Release();
}

TEST_F(GrabPassTest, DefaultGrabsCopyEachTimeTheyAreDrawn)
{
    Pass* first = MakeGrabPass(nullptr);
    Pass* second = MakeGrabPass(nullptr);
    ShaderPassContext context;
    {
        CameraGrabState state(kMemShader);
        EXPECT_TRUE(GrabPasses::GrabForCamera(state, *first, *m_Camera));
        EXPECT_TRUE(GrabPasses::GrabForCamera(state, *second, *m_Camera));
        // Default grabs share one record just as equal names do; the difference shows only when
        // they are drawn.
        EXPECT_EQ(state.GetRecordCount(), 1u);
        first->Apply(0, nullptr, context, nullptr, &state, nullptr, nullptr);
        second->Apply(0, nullptr, context, nullptr, &state, nullptr, nullptr);
        first->Apply(0, nullptr, context, nullptr, &state, nullptr, nullptr);
        // Three applications give three copies, including the repeated one of the first pass,
        // while the count below stays at one temporary. Each copy overwrites the last, so a pass
        // sees what was on the target just before it was drawn.
        EXPECT_EQ(TakeGrabs().size(), 3u);
        EXPECT_EQ(TempCount(), 1u);
        EXPECT_GT(BoundTexture(context, "_GrabTexture"), 0);
    }

    // Without a camera's grab state nothing is grabbed until a camera renders;
    // then every default grab gives back the last temporary and takes one again.
    ShaderPassContext onTheSpot;
    // The texture from the block above is returned first, so the zero count after the next Apply
    // shows that nothing was taken.
    GrabPasses::ReleaseTemporaries();
    first->Apply(0, nullptr, onTheSpot, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(TakeGrabs().empty());
    EXPECT_EQ(TempCount(), 0u);
    // The null grab state stays the same; setting the current camera is the only change, and it is
    // what makes the next Apply grab.
    GetRenderManager().SetCurrentCamera(m_Camera);
    first->Apply(0, nullptr, onTheSpot, nullptr, nullptr, nullptr, nullptr);
    const int32_t firstTexture = BoundTexture(onTheSpot, "_GrabTexture");
    second->Apply(0, nullptr, onTheSpot, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(TakeGrabs().size(), 2u);
    // Two grabs leave one temporary in use because the second returns the first's texture before
    // asking for its own.
    EXPECT_EQ(TempCount(), 1u);
    // The temporary given back is the one handed out next.
    EXPECT_EQ(BoundTexture(onTheSpot, "_GrabTexture"), firstTexture);
    first->Release();
    second->Release();
}

TEST_F(GrabPassTest, TheCameraRectangleIsClampedToTheGrabTexture)
{
    // The rectangle runs from -10 to 90 across and from 5 to 55 down. Cutting the left edge at 0
    // keeps the right edge at 90, so the width shrinks from 100 to 90, and the logged copy is 0 5
    // 90 50.
    m_Camera->SetPixelRect(Rectf(-10.0f, 5.0f, 100.0f, 50.0f));
    Pass* grab = MakeGrabPass("_Clamped");
    CameraGrabState state(kMemShader);
    ASSERT_TRUE(GrabPasses::GrabForCamera(state, *grab, *m_Camera));
    ShaderPassContext context;
    grab->Apply(0, nullptr, context, nullptr, &state, nullptr, nullptr);
    EXPECT_EQ(TakeGrabs(), std::vector<std::string>{"GrabIntoRenderTexture surface#1 null 0 5 90 50"});
    grab->Release();
}

TEST_F(GrabPassTest, TemporariesAreNamedAndAllGivenBack)
{
    Pass* named = MakeGrabPass("_NamedGrab");
    Pass* other = MakeGrabPass("_OtherGrab");
    Pass* byDefault = MakeGrabPass(nullptr);
    CameraGrabState state(kMemShader);
    // Two different names and one default grab share nothing, so each takes its own temporary. The
    // count of three is reached before any pass is applied, which shows that textures are taken
    // when grabbing for the camera.
    for (Pass* pass : {named, other, byDefault})
        ASSERT_TRUE(GrabPasses::GrabForCamera(state, *pass, *m_Camera));
    ASSERT_EQ(TempCount(), 3u);
    ShaderPassContext context;
    named->Apply(0, nullptr, context, nullptr, &state, nullptr, nullptr);
    dynamic_array<RenderTexture*> inUse(kMemTempAlloc);
    // With three textures known to be in use, the loop below has something to check, and the name
    // must hold for declared and default grabs alike.
    RenderBufferManager::Get()->CollectInUseTextures(inUse);
    for (const RenderTexture* texture : inUse)
        EXPECT_STREQ(texture->GetName(), "GrabPass Temp");
    GrabPasses::ReleaseTemporaries();
    EXPECT_EQ(TempCount(), 0u);
    for (Pass* pass : {named, other, byDefault})
        pass->Release();

    // A temporary destroyed with the other objects is not given back twice.
    RenderTextureDesc strayDesc;
    RenderTexture* stray = RenderBufferManager::Get()->GetTempBufferFromDesc(strayDesc);
    // Destroying the object directly bypasses the manager's normal return. The count must still
    // drop to zero, or a later release would touch a texture that no longer exists.
    DestroySingleObject(stray);
    EXPECT_EQ(TempCount(), 0u);
}
} // namespace GrabPassTesting
