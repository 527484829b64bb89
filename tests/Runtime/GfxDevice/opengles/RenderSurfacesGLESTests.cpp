// Render-surface storage of the OpenGL ES device on the recording GL: a
// texture or a renderbuffer by texture id, samples within the device's
// limit, shared storage, placeholders and the shell's GL formats.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"

namespace gles_fake_device
{
// Each test starts with a live device and an empty call record. Surfaces are not tracked, so a
// test hands what it makes to Destroy itself.
class RenderSurfacesGLESTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFakeTest::SetUp();
        ASSERT_NE(Create(), nullptr);
        m_Fake.ClearCalls();
    }
    GfxDeviceGLES& Device() { return *m_Device; }
    // The size is always 16 x 8, which the tests count on when they check sizes and mip levels.
    // Texture id 0 asks for a renderbuffer. The static_cast relies on the GLES device making
    // RenderSurfaceGLES objects.
    RenderSurfaceGLES* Make(TextureID texture, int32_t samples, GraphicsFormat format = 8, uint32_t flags = 0)
    {
        RenderSurfaceHandle handle = Device().CreateRenderColorSurface(texture, 16, 8, samples, 1, -1, 2, format, flags);
        return static_cast<RenderSurfaceGLES*>(handle.object);
    }
    // Puts the surface back into a handle, the form the device's call takes. This name hides the
    // base fixture's Destroy, so a test that wants to end the device has to name the base class.
    void Destroy(RenderSurfaceGLES* surface)
    {
        RenderSurfaceHandle handle;
        handle.object = surface;
        Device().DestroyRenderSurface(handle);
    }
};

TEST_F(RenderSurfacesGLESTest, ATextureIdGetsTextureStorageAndNoIdARenderbuffer)
{
    RenderSurfaceGLES* rendered = Make(0, 1);
    ASSERT_NE(rendered, nullptr);
    EXPECT_NE(rendered->renderbufferName, 0u);
    EXPECT_EQ(rendered->textureName, 0u);
    EXPECT_EQ(m_Fake.CountCalls("glRenderbufferStorage"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);

    // Cleared between the two surfaces, so the zero count for glGenRenderbuffers speaks of the
    // textured one alone.
    m_Fake.ClearCalls();
    RenderSurfaceGLES* sampled = Make(41, 1);
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(sampled->renderbufferName, 0u);
    const GLESTexture* texture = TextureIdMapGLES::Find(41);
    ASSERT_NE(texture, nullptr);
    // The surface and the id's record name the same GL texture, so sampling by id reads what was
    // rendered.
    EXPECT_EQ(sampled->textureName, texture->name);
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 8);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), 0u);
    Destroy(rendered);
    Destroy(sampled);
    // The record was cleared after the first surface was made, yet both deletions fall behind that
    // point: one renderbuffer and one texture.
    EXPECT_EQ(m_Fake.CountCalls("glDeleteRenderbuffers"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 1u);
    // Destroying the surface removes the id's record along with the GL texture.
    EXPECT_EQ(TextureIdMapGLES::Find(41), nullptr);
}

TEST_F(RenderSurfacesGLESTest, SamplesAboveTheMaximumAreLowered)
{
    // Changed on the live caps, as the limit is read when a surface is made, not when the device
    // is.
    GetGraphicsCapsGLES().maxAASamples = 4;
    RenderSurfaceGLES* surface = Make(0, 8);
    EXPECT_EQ(surface->samples, 4);
    EXPECT_EQ(m_Fake.CallsTo("glRenderbufferStorageMultisample").size(), 1u);
    // 36161 is GL_RENDERBUFFER and the 4 behind it the lowered sample count.
    EXPECT_NE(m_Fake.CallsTo("glRenderbufferStorageMultisample")[0].find("(36161, 4, "), std::string::npos);
    Destroy(surface);
}

TEST_F(RenderSurfacesGLESTest, OneOfTwoReferencesDestroyedKeepsTheGLObjects)
{
    RenderSurfaceGLES* surface = Make(42, 1);
    // Copied out now, because the record is gone after the first destroy.
    const uint32_t name = TextureIdMapGLES::Find(42)->name;
    // A second surface over the same storage, as an alias holds it.
    RenderSurfaceGLES alias;
    // Copies only the base part. The GL members, the shared count and the texture name, are then
    // set by hand.
    static_cast<RenderSurfaceBase&>(alias) = *surface;
    alias.sharedReferences = surface->sharedReferences;
    alias.textureName = name;
    // Nothing counts the alias by itself, so the count goes from 1 to 2 here. Without this step
    // the first destroy would already delete the texture.
    ++*alias.sharedReferences;
    // The alias is a local object, so it is passed by reference to the function that releases the
    // GL side.
    DestroyRenderSurfaceGLES(Device(), alias);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 0u);
    // The id's record goes with the first surface destroyed, although the GL texture lives on. The
    // test therefore makes the record again under the same name before the last destroy.
    EXPECT_EQ(TextureIdMapGLES::Find(42), nullptr);
    EXPECT_EQ(*surface->sharedReferences, 1);
    // The last reference frees the storage.
    TextureIdMapGLES::GetOrCreateRecord(42)->name = name;
    Destroy(surface);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 1u);
}

TEST_F(RenderSurfacesGLESTest, DepthFormatsTakeASeparateStencilRenderbufferUnlessTheCapsRuleItOut)
{
    // Two caps, each able to rule the stencil buffer out, and the number of renderbuffers that
    // leaves.
    struct StencilCase
    {
        bool noWithDepth, noRenderbuffers;
        size_t renderbuffers;
    };
    const uint32_t depthFormat = 92;
    // Makes sure the chosen format number really is a depth or stencil format, or the counts below
    // would say nothing.
    ASSERT_TRUE(IsDepthFormat(depthFormat) || IsStencilFormat(depthFormat));
    // Two renderbuffers hold depth and stencil separately; either cap alone brings it down to one.
    const StencilCase cases[] = {{false, false, 2}, {true, false, 1}, {false, true, 1}};
    for (const StencilCase& stencil : cases)
    {
        GetGraphicsCapsGLES().noStencilWithDepthSurfaces = stencil.noWithDepth;
        GetGraphicsCapsGLES().noStencilRenderbuffers = stencil.noRenderbuffers;
        m_Fake.ClearCalls();
        RenderSurfaceGLES* surface = Make(0, 1, static_cast<GraphicsFormat>(depthFormat));
        EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), stencil.renderbuffers);
        // The stencil name stays 0 where no second buffer was made.
        EXPECT_EQ(surface->stencilRenderbufferName != 0, stencil.renderbuffers == 2);
        Destroy(surface);
        // Destroying deletes as many as were generated, so the separate stencil buffer is not
        // leaked.
        EXPECT_EQ(m_Fake.CountCalls("glDeleteRenderbuffers"), stencil.renderbuffers);
    }
    m_Fake.ClearCalls();
    Destroy(Make(0, 1, 8));
    EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), 1u);
}

TEST_F(RenderSurfacesGLESTest, PlaceholdersHaveASizeAndNoStorage)
{
    RenderSurfaceDesc desc;
    desc.width = 32;
    desc.height = 16;
    RenderSurfaceGLES* placeholder = Device().CreateDummySurface(true, desc);
    EXPECT_EQ(placeholder->flags, kSurfaceNoStorage);
    EXPECT_EQ(placeholder->scaledWidth, 32);
    EXPECT_EQ(placeholder->scaledHeight, 16);
    // A placeholder has a reference count although it owns no storage, as the other surfaces do.
    ASSERT_NE(placeholder->sharedReferences, nullptr);
    Device().DestroyRenderSurface(placeholder);

    // The flag outranks the texture id: id 43 is given, yet neither a texture nor a renderbuffer
    // is allocated.
    RenderSurfaceGLES* engine = Make(43, 1, 8, kSurfaceNoStorage);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);
    EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), 0u);
    Destroy(engine);
    EXPECT_TRUE(m_Fake.CallsTo("glRenderbufferStorage").empty());
}

TEST_F(RenderSurfacesGLESTest, TheShellsGLFormatsMapToGraphicsFormats)
{
    const TranslateGLES& translate = Device().GetApi().translate;
    // There and back: the GL format the table gives for 8 has to lead to 8 again.
    EXPECT_EQ(GraphicsFormatFromGLInternalFormat(translate, translate.GetFormat(8).internalFormat), 8u);
    // The shell's formats that no table row has.
    struct ShellFormat
    {
        uint32_t internalFormat, format;
    };
    // Expected results for when the table has no such row; the last, an unknown value, falls back
    // to 8.
    const ShellFormat cases[] = {{GL_SRGB_ALPHA_EXT, 4}, {GL_ETC1_RGB8_OES, 120}, {GL_BGRA8_EXT, 59}, {0x12345, 8}};
    for (const ShellFormat& shell : cases)
    {
        uint32_t expected = shell.format;
        // A table row wins over the fallback, and if several formats share one GL format the
        // lowest number counts. The loop covers 0 to 150.
        for (uint32_t format = 0; format < 151; ++format)
            if (translate.GetFormat(format).internalFormat == shell.internalFormat)
            {
                expected = format;
                break;
            }
        EXPECT_EQ(GraphicsFormatFromGLInternalFormat(translate, shell.internalFormat), expected) << shell.internalFormat;
    }
}
TEST_F(RenderSurfacesGLESTest, TheShellsTexturesGetIdsWithTheSurfacesSize)
{
    // Without a surface nothing tells the size, so the new record reads 1 x 1 with format 8.
    const uint32_t alone = RegisterExternalTexture(Device(), nullptr, 700);
    ASSERT_NE(alone, 0u);
    const GLESTexture* texture = TextureIdMapGLES::Find(alone);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->name, 700u);
    EXPECT_EQ(texture->target, static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(texture->format, 8u);
    EXPECT_EQ(texture->width, 1);
    // Name 0 with no surface registers nothing and gives id 0.
    EXPECT_EQ(RegisterExternalTexture(Device(), nullptr, 0), 0u);

    RenderSurfaceDesc desc;
    desc.width = 20;
    desc.height = 10;
    RenderSurfaceGLES* surface = Device().CreateRenderSurface(nullptr, true, 701, 0, GL_BGRA8_EXT, desc);
    // With the id stored in the surface, registering again updates that id's record in place of
    // making a new one.
    surface->textureID = alone;
    EXPECT_EQ(RegisterExternalTexture(Device(), surface, 701), alone);
    // The pointer found earlier is still good, because the record was changed where it stands.
    EXPECT_EQ(texture->name, 701u);
    EXPECT_EQ(texture->width, 20);
    EXPECT_EQ(texture->format, surface->graphicsFormat);
    // Name 0 detaches the texture, keeping the id.
    EXPECT_EQ(RegisterExternalTexture(Device(), surface, 0), alone);
    EXPECT_EQ(texture->name, 0u);
    Device().DestroyRenderSurface(surface);
    // Textures 700 and 701 were made by the shell, so destroying the surface must not delete them.
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 0u);
    // Nothing else gives this id back: its record is released first, then the id itself.
    TextureIdMapGLES::Release(alone);
    Device().FreeTextureID(alone);
}
TEST_F(RenderSurfacesGLESTest, AMultisampledTextureGetsMultisampleStorageAndNoSampler)
{
    // Multisample textures come with OpenGL ES 3.1.
    GfxDeviceGLESFakeTest::Destroy();
    // Set between the end of the old device and Create, since it takes effect when a device is
    // made.
    gRecordingShellAPI = 4;
    ASSERT_NE(Create(), nullptr);
    m_Fake.ClearCalls();
    // Caps are set after Create, which fills them in. A limit of four lets the four samples asked
    // for below through unlowered.
    GetGraphicsCapsGLES().hasMultisampleTexture = true;
    GetGraphicsCapsGLES().maxAASamples = 4;
    RenderSurfaceGLES* surface = Make(44, 4, 8, 0x4000);
    const GLESTexture* texture = TextureIdMapGLES::Find(44);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->target, static_cast<uint32_t>(GL_TEXTURE_2D_MULTISAMPLE));
    // The final 1 asks for fixed sample locations.
    EXPECT_EQ(m_Fake.CallsTo("glTexStorage2DMultisample"),
              (std::vector<std::string>{FakeGLCall("glTexStorage2DMultisample", {GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA8, 16, 8, 1})}));
    // GL rejects sampler parameters on a multisample target with an error, so none may be sent.
    EXPECT_EQ(m_Fake.CountCalls("glTexParameteri"), 0u);
    EXPECT_EQ(texture->mipCount, 1);
    Destroy(surface);
}

TEST_F(RenderSurfacesGLESTest, TextureStorageLimitsItsLevelsAndRenderTexturesSampleBilinearOrByPoint)
{
    GetGraphicsCapsGLES().hasTextureBaseLevel = true;
    GetGraphicsCapsGLES().hasTextureMaxLevel = true;
    struct SamplerCase
    {
        GraphicsFormat format;
        uint32_t flags;
        bool linearUsage;
        // The highest level is an index: sizes 16, 8, 4, 2 and 1 make five levels, so it is 4, and
        // it is 0 without mips.
        int32_t minFilter, magFilter, maxLevel;
    };
    // 16 x 8 has five levels.
    const SamplerCase cases[] = {
        {8, 0, true, GL_LINEAR, GL_LINEAR, 0},
        {8, kSurfaceHasMips, true, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 4},
        {52, 0, false, GL_NEAREST, GL_NEAREST, 0},
    };
    for (const SamplerCase& c : cases)
    {
        // Takes linear filtering away from the last row's format, which must then fall back to
        // point sampling.
        if (!c.linearUsage)
            GetGraphicsCaps().formatUsages[c.format] &= ~(1u << FormatUsage::kLinear);
        m_Fake.ClearCalls();
        RenderSurfaceGLES* surface = Make(45, 1, c.format, c.flags);
        const std::vector<std::string> parameters = m_Fake.CallsTo("glTexParameteri");
        // Compares the complete recorded call, so target, name and value all have to match.
        auto has = [&](uint32_t pname, int32_t value) {
            const std::string call = FakeGLCall("glTexParameteri", {GL_TEXTURE_2D, pname, value});
            return std::find(parameters.begin(), parameters.end(), call) != parameters.end();
        };
        EXPECT_TRUE(has(GL_TEXTURE_BASE_LEVEL, 0)) << c.format;
        EXPECT_TRUE(has(GL_TEXTURE_MAX_LEVEL, c.maxLevel)) << c.format;
        EXPECT_TRUE(has(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)) << c.format;
        // The render-texture filter is the last word.
        EXPECT_EQ(parameters.back(), FakeGLCall("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, c.minFilter})) << c.format;
        EXPECT_TRUE(has(GL_TEXTURE_MAG_FILTER, c.magFilter)) << c.format;
        Destroy(surface);
    }
}

TEST_F(RenderSurfacesGLESTest, DepthSurfacesTakeTheFirstDepthFormatTheContextRendersTo)
{
    // The last argument of the lambda picks the kind of depth buffer, and the device chooses the
    // format for it. A texture id of 0 again means a renderbuffer.
    auto makeDepth = [&](TextureID texture, DepthBufferFormat kind) {
        RenderSurfaceHandle handle = Device().CreateRenderDepthSurface(texture, 16, 8, 1, 1, 2, kind, 0);
        return static_cast<RenderSurfaceGLES*>(handle.object);
    };
    // Kind 0 asks for no depth buffer and gives a surface without storage.
    RenderSurfaceGLES* none = makeDepth(0, 0);
    EXPECT_TRUE(none->flags & kSurfaceNoStorage);
    EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), 0u);
    Destroy(none);

    // Without packed depth-stencil the deeper kind takes 32-bit float depth with stencil.
    GetGraphicsCaps().formatUsages[92] &= ~(1u << FormatUsage::kRender);
    RenderSurfaceGLES* deeper = makeDepth(0, 2);
    EXPECT_EQ(deeper->graphicsFormat, 94u);
    // The first entry is the right one, as the surface without storage before it recorded no such
    // call.
    EXPECT_NE(m_Fake.CallsTo("glRenderbufferStorage")[0].find(std::to_string(GL_DEPTH32F_STENCIL8)), std::string::npos);
    Destroy(deeper);

    m_Fake.ClearCalls();
    // Kind 1 with a texture id gets 16-bit depth in texture storage, so it can be sampled.
    RenderSurfaceGLES* sampled = makeDepth(46, 1);
    EXPECT_EQ(sampled->graphicsFormat, 90u);
    EXPECT_EQ(m_Fake.CallsTo("glTexStorage2D"),
              (std::vector<std::string>{FakeGLCall("glTexStorage2D", {GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT16, 16, 8})}));
    EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), 0u);
    Destroy(sampled);
}

TEST_F(RenderSurfacesGLESTest, ExternalSurfacesWrapTheShellsObjects)
{
    GetGraphicsCapsGLES().maxAASamples = 2;
    RenderSurfaceDesc desc;
    desc.width = 64;
    desc.height = 32;
    desc.samples = 8;
    // Registered first, because the surface finds the shell's GL name through this id.
    const TextureID texture = RegisterExternalTexture(Device(), nullptr, 800);
    RenderSurfaceGLES* surface =
        CreateExternalRenderSurfaceFromGLFormat(Device(), nullptr, true, 2, texture, 0, GL_RGBA8, 0x2000 | kSurfaceHasMips, &desc);
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->colorSurface);
    EXPECT_EQ(surface->graphicsFormat, 8u);
    EXPECT_EQ(surface->textureName, 800u);
    // The description asks for 8 samples, and the cap of 2 applies to wrapped surfaces too.
    EXPECT_EQ(surface->samples, 2);
    EXPECT_EQ(surface->loadAction, kLoadActionDontCare);
    EXPECT_EQ(surface->storeAction, kStoreActionDontCare);
    // 64 x 32 halves down to 1 x 1 in seven levels.
    EXPECT_EQ(surface->mipCount, 7);
    ASSERT_NE(surface->sharedReferences, nullptr);
    const GLESTexture* record = TextureIdMapGLES::Find(texture);
    // The record started at 1 x 1 when the texture was registered and takes its size from the
    // description.
    EXPECT_EQ(record->width, 64);
    EXPECT_EQ(record->height, 32);
    // Where levels can be limited, a surface made again keeps its count.
    GetGraphicsCaps().hasMipMaxLevel = true;
    // A count that differs from the 7 the size would give, so a recomputed value would show.
    surface->mipCount = 3;
    // Passing an existing surface reuses it: the same pointer comes back and no second object is
    // made.
    EXPECT_EQ(CreateExternalRenderSurface(Device(), surface, true, 2, texture, 0, 8, kSurfaceHasMips, &desc), surface);
    EXPECT_EQ(surface->mipCount, 3);
    // Without a description the texture's record reads 1 x 1.
    EXPECT_EQ(CreateExternalRenderSurface(Device(), surface, true, 2, texture, 0, 8, 0, nullptr), surface);
    EXPECT_EQ(record->width, 1);
    EXPECT_EQ(record->height, 1);
    // Wrapping allocates no texture storage at any point above, since the objects belong to the
    // shell.
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);

    // The placeholder flag makes a surface without storage; so does the shell's own entry.
    RenderSurfaceGLES* placeholder = CreateExternalRenderSurface(Device(), nullptr, false, 2, 0, 0, 0, kSurfaceNoStorage, &desc);
    EXPECT_FALSE(placeholder->colorSurface);
    EXPECT_EQ(placeholder->flags, kSurfaceNoStorage);
    EXPECT_EQ(placeholder->width, 64);
    Destroy(placeholder);
    RenderSurfaceGLES* made = CreatePlaceholderSurface(Device(), true, desc);
    EXPECT_EQ(made->flags, kSurfaceNoStorage);
    Destroy(made);
    Destroy(surface);
    // The id is freed last, once no surface refers to it.
    Device().FreeTextureID(texture);
}
} // namespace gles_fake_device
