// The blit: what it draws with which material, the quad it writes, its
// failures, and the device state it leaves as it found it.
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace TextureBlitTesting
{
// Scale and offset that leave the source coordinates alone. SetBlitPassProperties stores scale
// before offset, so this pair stands for (1, 1, 0, 0) in _MainTex_ST.
const Vector2f kOne(1.0f, 1.0f);
const Vector2f kZero(0.0f, 0.0f);

// Compares bytes, so even a rounding difference or a zero of the other sign counts as a change.
// That suits a restored matrix, which should come back bit for bit.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// Tests make textures with Target, blit, and then read the device log, the material or the vertex
// bytes. Built-in shaders are loaded by the tests that need them and not in SetUp, because one
// test depends on starting without them.
class TextureBlitTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderBufferManager::InitializeClass();
    }
    void TearDown() override
    {
        m_Shaders.reset();
        // The VR test registers an object on its own stack, so the pointer has to be dropped here
        // or it would outlive that object into the next test.
        SetIVRDevice(nullptr);
        RenderBufferManager::CleanupClass();
        RenderTextureTest::TearDown();
    }
    void LoadShaders()
    {
        m_Shaders = std::make_unique<ScopedBuiltinShaders>();
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(m_Shaders->IsReady()) << m_Shaders->Error();
    }
    // Makes an 8 by 4 target. The unequal sides let a test tell width from height in a logged
    // rectangle, as the grab test does with " 0 0 8 4".
    RenderTexture* Target(int32_t colorFormat = kGraphicsFormatRGBA8UNorm)
    {
        RenderTextureDesc desc = Desc(8, 4);
        desc.colorFormat = colorFormat;
        if (colorFormat == kGraphicsFormatDepthAuto)
            desc.depthFormat = kDepthFormatMin24;
        return Make(desc);
    }
    size_t Draws() { return Lines("DrawBuffers").size(); }
    // The (u, v) of the last quad's four corners.
    std::vector<float> LastQuadUVs()
    {
        const DynamicVBOChunkHandle chunk = Device().GetDynamicVBO().GetLastVertexChunk();
        // If the device has no bytes for the buffer, the result stays empty and the caller's
        // comparison fails instead of reading through null.
        const uint8_t* bytes = Device().GetBufferBytes(chunk.buffer);
        std::vector<float> uvs;
        if (!bytes)
            return uvs;
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            // A vertex is five floats, 20 bytes, with u and v at indices 3 and 4. Corner 2
            // therefore starts at chunk.offset + 40 and its v lies 16 bytes further on.
            float vertex[5];
            std::memcpy(vertex, bytes + chunk.offset + corner * sizeof(vertex), sizeof(vertex));
            uvs.push_back(vertex[3]);
            uvs.push_back(vertex[4]);
        }
        return uvs;
    }

    std::unique_ptr<ScopedBuiltinShaders> m_Shaders;
    ShaderPassContext m_Context;
};

TEST_F(TextureBlitTest, ANullSourceGrabsTheScreenAndEqualEndsDrawNothing)
{
    LoadShaders();
    RenderTexture* target = Target();
    Device().ClearLog();
    BlitTexture(m_Context, nullptr, target, -1, 0, kOne, kZero, kBlitSetTarget);
    const std::vector<std::string> grabs = Lines("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_NE(grabs[0].find(" 0 0 8 4"), std::string::npos) << grabs[0] << ": the whole destination without a camera";
    EXPECT_EQ(Draws(), 0u);

    Device().ClearLog();
    BlitTexture(m_Context, target, target, -1, 0, kOne, kZero, kBlitSetTarget);
    EXPECT_TRUE(Device().GetLoggedCalls().empty());
}

TEST_F(TextureBlitTest, TheBuiltInMaterialFollowsTheSourceAndDestination)
{
    LoadShaders();
    struct Case
    {
        const char* name;
        int32_t sourceFormat;
        int32_t expectedKind;
    } cases[] = {
        {"a colour render texture", kGraphicsFormatRGBA8UNorm, kBlitCopy},
        {"a depth render texture", kGraphicsFormatDepthAuto, kBlitCopyDepth},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* source = Target(c.sourceFormat);
        RenderTexture* destination = Target();
        Device().ClearLog();
        BlitTexture(m_Context, source, destination, -1, 0, kOne, kZero, kBlitSetTarget);
        EXPECT_EQ(Draws(), 1u);
        // The material is kept between blits, so its _MainTex still names the last source it drew;
        // that shows which built-in material the blit chose.
        Material* material = GetBlitMaterial(c.expectedKind);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetTexture(PropertyIDFromName("_MainTex")), source);
        EXPECT_EQ(material->GetHideFlags(), 61u);
        EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), destination) << "the destination stays the target";
    }
    // A 2D texture as source copies colour.
    Texture2D* plain = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(plain->InitializeStorage(4, 4, kTexFormatRGBA32, 0, 1, 1));
    BlitTexture(m_Context, plain, Target(), -1, 0, kOne, kZero, kBlitSetTarget);
    EXPECT_EQ(GetBlitMaterial(kBlitCopy)->GetTexture(PropertyIDFromName("_MainTex")), plain);
}

TEST_F(TextureBlitTest, AMissingShaderIsReportedOnEveryBlitAndNothingIsKept)
{
    RenderTexture* source = Target();
    RenderTexture* destination = Target();
    // The second attempt shows that the failure is neither reported just once nor remembered as an
    // empty material.
    for (int32_t attempt = 0; attempt < 2; ++attempt)
    {
        ScopedLogCapture capture;
        Device().ClearLog();
        BlitTexture(m_Context, source, destination, -1, 0, kOne, kZero, kBlitSetTarget);
        ASSERT_EQ(capture.Count(), 1u) << attempt;
        EXPECT_EQ(capture.Entry(0).message, "Unable to blit. Shader is not yet initialized!");
        EXPECT_EQ(Draws(), 0u);
    }
    // Once the shader is there the next blit finds it.
    LoadShaders();
    BlitTexture(m_Context, source, destination, -1, 0, kOne, kZero, kBlitSetTarget);
    Material* kept = GetBlitMaterial(kBlitCopy);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(GetBlitMaterial(kBlitCopy), kept);
    EXPECT_EQ(Draws(), 1u);
    // Cleared at shutdown: forgotten, not destroyed.
    const int32_t keptID = kept->GetInstanceID();
    ClearBlitMaterials();
    EXPECT_EQ(Object::IDToPointer(keptID), kept);
    // The old material is still alive, so its address cannot have been reused, and a different
    // pointer really shows that it was not handed out again.
    EXPECT_NE(GetBlitMaterial(kBlitCopy), kept);
    EXPECT_EQ(GetBlitMaterial(-1), nullptr);
    EXPECT_EQ(GetBlitMaterial(kBlitMaterialKindCount), nullptr);
}

TEST_F(TextureBlitTest, PassesAreCheckedAndMinusOneDrawsThemAll)
{
    // A shader made in code gives a known pass count and needs no shader files, so LoadShaders is
    // not called here.
    Material* material = Material::CreateMaterial(CreateRuntimeShader("Test/ThreePasses", 3), 0);
    material->SetName("Three");
    RenderTexture* source = Target();
    RenderTexture* destination = Target();
    // A null error marks an accepted pass. With three passes, 0 to 2 are valid, so 3 is the first
    // one too high, and -2 is the first one below the -1 that draws all three.
    struct Case
    {
        int32_t pass;
        size_t draws;
        const char* error;
    } cases[] = {
        {-1, 3, nullptr},
        {1, 1, nullptr},
        {3, 0, "Invalid pass number (3) for Graphics.Blit (Material \"Three\" with 3 passes)"},
        {-2, 0, "Invalid pass number (-2) for Graphics.Blit (Material \"Three\" with 3 passes)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        ScopedLogCapture capture;
        Device().ClearLog();
        BlitWithMaterial(m_Context, source, destination, 0, *material, c.pass, kBlitSetTarget, -1, kOne, kZero);
        EXPECT_EQ(Draws(), c.draws);
        if (!c.error)
        {
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, c.error);
        // Setting the target would already be logged, so an empty log shows that the pass is
        // checked before the destination is bound.
        EXPECT_TRUE(Device().GetLoggedCalls().empty()) << "nothing changed on the device";
    }
}

TEST_F(TextureBlitTest, TheQuadReadsUpsideDownSourcesFlipped)
{
    LoadShaders();
    RenderTexture* destination = Target();
    RenderTexture* upright = Target();
    RenderTexture* flipped = Target();
    flipped->SetTexelHeightSign(false);
    ASSERT_LT(flipped->GetTexelSize().y, 0.0f);
    struct Case
    {
        const char* name;
        Texture* source;
        // Corner pairs in the order (0, 0), (0, 1), (1, 1), (1, 0). For the flipped source each v
        // becomes 1 - v, giving (0, 1), (0, 0), (1, 0), (1, 1), while u stays.
        std::vector<float> uvs;
    } cases[] = {
        {"upright", upright, {0, 0, 0, 1, 1, 1, 1, 0}},
        {"flipped: only v exchanged", flipped, {0, 1, 0, 0, 1, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BlitTexture(m_Context, c.source, destination, -1, 0, kOne, kZero, kBlitSetTarget);
        EXPECT_EQ(LastQuadUVs(), c.uvs);
        EXPECT_EQ(NeedsBlitFlip(c.source, destination), c.source == flipped);
        // One destination serves both cases, so its flag has to be rewritten by each blit: false
        // after the upright source, true after the flipped one.
        EXPECT_EQ(destination->IsNotFlipped(), c.source == flipped) << "the destination records the decision";
    }
    EXPECT_FALSE(NeedsBlitFlip(nullptr, destination));
}

struct FlippingVRDevice : IVRDevice
{
    void BeforeSceneLoad() override {}
    bool FlipsEyeTextures() const override { return true; }
};

TEST_F(TextureBlitTest, EyeTexturesOfAFlippingVRDeviceAreDecidedAnewOnTheListedDeviceTypes)
{
    FlippingVRDevice vr;
    SetIVRDevice(&vr);
    RenderTexture* plain = Target();
    RenderTexture* bound = Target();
    // This flag is separate from the texel height: bound says true although its texel height is
    // not negative, so the rows below can tell which of the two was consulted.
    bound->SetNotFlipped(true);
    RenderTexture* boundFlipped = Target();
    boundFlipped->SetNotFlipped(false);
    RenderTexture* eye = Target();
    eye->SetEyeTexture(true);
    RenderTexture* flippedEye = Target();
    flippedEye->SetEyeTexture(true);
    flippedEye->SetTexelHeightSign(false);
    // Types 16, 18 and 21 take the eye texture rules; 8 and 3 use the sign of the texel height.
    // The same pair, bound into eye, gives true on type 21 and false on type 8, so the device type
    // alone changes the answer. On type 16 an eye texture flips onto a null destination but not
    // into a plain one.
    struct Case
    {
        int32_t deviceType;
        const Texture* source;
        const RenderTexture* destination;
        bool flip;
    } cases[] = {
        {16, eye, plain, false},        // an eye texture into a plain one
        {16, eye, nullptr, true},       // an eye texture onto the back buffer
        {21, bound, eye, true},         // the source's orientation byte decides
        {18, boundFlipped, eye, false},
        {8, flippedEye, plain, true},   // OpenGL ES: the texel height decides
        {8, bound, eye, false},
        {3, flippedEye, nullptr, true}, // type 3 is not listed either
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deviceType);
        Device().SetRendererForTests(c.deviceType);
        EXPECT_EQ(NeedsBlitFlip(c.source, c.destination), c.flip);
    }
}

TEST_F(TextureBlitTest, EveryBlitLeavesTheDeviceStateAsItFoundIt)
{
    LoadShaders();
    RenderTexture* source = Target();
    RenderTexture* plain = Target();
    RenderTextureDesc stereoDesc = Desc(8, 4);
    stereoDesc.xrUsage = 2;
    stereoDesc.dimension = kTexDim2DArray;
    stereoDesc.volumeDepth = 2;
    RenderTexture* stereo = Make(stereoDesc);
    Matrix4x4f world, view, projection;
    world.SetIdentity();
    view.SetIdentity();
    projection.SetIdentity();
    // Each matrix differs from identity in a different entry, so neither a forgotten restore nor
    // one matrix restored in another's place can pass.
    world.Get(0, 3) = 5.0f;
    view.Get(1, 3) = 2.0f;
    projection.Get(2, 2) = 0.5f;
    struct Case
    {
        const char* name;
        RenderTexture* destination;
        int32_t stereoMode;
        bool stereoOn;
    } cases[] = {
        {"a plain destination", plain, 0, false},
        {"a plain destination under single-pass stereo", plain, 1, false},
        {"a destination holding both eyes", stereo, 0, true},
        {"both eyes under another stereo mode", stereo, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDevice& device = Device();
        device.SetSinglePassStereo(c.stereoMode);
        // The context outlives the case, so the keywords of the previous one are dropped first;
        // then the keyword that goes with the mode is enabled, 27 for mode 1 and 30 for mode 3.
        m_Context.keywords.Reset();
        if (c.stereoMode != 0)
            m_Context.keywords.Enable(c.stereoMode == 1 ? 27 : 30);
        const ShaderKeywordSet keywords = m_Context.keywords;
        device.SetWireframe(true);
        device.SetStereoActiveEyeMask(1);
        device.SetInvertProjectionMatrix(true);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        // Compared after the blit: a save without its matching restore would leave a different
        // count.
        const int32_t savedConstants = device.GetStereoSupport().GetSavedConstantsCount();
        // Drops the calls logged by the setup above, so the lines checked below come from the
        // blit.
        Device().ClearLog();
        BlitTexture(m_Context, source, c.destination, -1, 0, kOne, kZero, kBlitSetTarget);
        EXPECT_GE(Draws(), 1u);
        EXPECT_TRUE(device.GetWireframe());
        EXPECT_EQ(device.GetRenderFlags().singlePassStereoMode, c.stereoMode);
        EXPECT_EQ(device.GetStereoActiveEyeMask(), 1);
        EXPECT_TRUE(device.GetRenderFlags().invertProjectionMatrix);
        EXPECT_TRUE(SameMatrix(device.GetWorldMatrix(), world));
        EXPECT_TRUE(SameMatrix(device.GetViewMatrix(), view));
        EXPECT_TRUE(SameMatrix(device.GetProjectionMatrix(), projection));
        EXPECT_TRUE(m_Context.keywords == keywords) << "stereo keywords as before";
        EXPECT_EQ(device.GetStereoSupport().GetSavedConstantsCount(), savedConstants);
        if (c.stereoOn)
        {
            // None of the cases starts in mode 2, so this line can only come from the blit, and
            // the mode check above shows that it was undone.
            EXPECT_FALSE(Lines("SetSinglePassStereo 2").empty()) << "two slices: instanced stereo while drawing";
        }
    }
}

TEST_F(TextureBlitTest, PassValuesCarryTheSourceScaleOffsetAndTheEyeScaleOffsets)
{
    Texture2D* source = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(source->InitializeStorage(4, 4, kTexFormatRGBA32, 0, 1, 1));
    ShaderPropertySheet sheet(kMemTempAlloc);
    const ShaderPropertyID mainST = PropertyIDFromName("_MainTex_ST");
    SetBlitPassProperties(sheet, source, kBlitBindSource, Vector2f(0.5f, 2.0f), Vector2f(0.25f, 0.0f), 0);
    ASSERT_NE(sheet.FindVector(mainST), nullptr);
    EXPECT_EQ(*sheet.FindVector(mainST), Vector4f(0.5f, 2.0f, 0.25f, 0.0f));
    // The same sheet is written again. 1.0000001 and 0.0000001 lie about 1e-7 from 1 and 0, well
    // inside the 1e-6 limit, so they snap to the defaults.
    SetBlitPassProperties(sheet, source, kBlitBindSource, Vector2f(1.0000001f, 1.0f), Vector2f(0.0000001f, 0.0f), 0);
    EXPECT_EQ(*sheet.FindVector(mainST), Vector4f(1.0f, 1.0f, 0.0f, 0.0f)) << "values within 1e-6 of the defaults are stored exact";
    for (const char* name : {"_CameraDepthTexture_ST", "_CameraDepthNormalsTexture_ST", "_LastCameraDepthTexture_ST",
                             "_LastCameraDepthNormalsTexture_ST"})
    {
        const Vector4f* eyeST = sheet.FindVector(PropertyIDFromName(name));
        ASSERT_NE(eyeST, nullptr) << name;
        EXPECT_EQ(*eyeST, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)) << name;
    }
    // A fresh sheet, because the first already holds _MainTex_ST. With flags 0 in place of
    // kBlitBindSource the property must stay absent, not be set to a default.
    ShaderPropertySheet unbound(kMemTempAlloc);
    SetBlitPassProperties(unbound, source, 0, kOne, kZero, 0);
    EXPECT_EQ(unbound.FindVector(PropertyIDFromName("_MainTex_ST")), nullptr);
}
} // namespace TextureBlitTesting
