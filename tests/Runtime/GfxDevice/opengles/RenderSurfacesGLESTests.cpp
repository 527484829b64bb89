// Render-surface storage of the OpenGL ES device on the recording GL: a
// texture or a renderbuffer by texture id, samples within the device's
// limit, shared storage, placeholders and the shell's GL formats.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"

namespace gles_fake_device
{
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
    RenderSurfaceGLES* Make(TextureID texture, int32_t samples, GraphicsFormat format = 8, uint32_t flags = 0)
    {
        RenderSurfaceHandle handle = Device().CreateRenderColorSurface(texture, 16, 8, samples, 1, -1, 2, format, flags);
        return static_cast<RenderSurfaceGLES*>(handle.object);
    }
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

    m_Fake.ClearCalls();
    RenderSurfaceGLES* sampled = Make(41, 1);
    ASSERT_NE(sampled, nullptr);
    EXPECT_EQ(sampled->renderbufferName, 0u);
    const GLESTexture* texture = TextureIdMapGLES::Find(41);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(sampled->textureName, texture->name);
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 8);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), 0u);
    Destroy(rendered);
    Destroy(sampled);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteRenderbuffers"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 1u);
    EXPECT_EQ(TextureIdMapGLES::Find(41), nullptr);
}

TEST_F(RenderSurfacesGLESTest, SamplesAboveTheMaximumAreLowered)
{
    GetGraphicsCapsGLES().maxAASamples = 4;
    RenderSurfaceGLES* surface = Make(0, 8);
    EXPECT_EQ(surface->samples, 4);
    EXPECT_EQ(m_Fake.CallsTo("glRenderbufferStorageMultisample").size(), 1u);
    EXPECT_NE(m_Fake.CallsTo("glRenderbufferStorageMultisample")[0].find("(36161, 4, "), std::string::npos);
    Destroy(surface);
}

TEST_F(RenderSurfacesGLESTest, OneOfTwoReferencesDestroyedKeepsTheGLObjects)
{
    RenderSurfaceGLES* surface = Make(42, 1);
    const uint32_t name = TextureIdMapGLES::Find(42)->name;
    // A second surface over the same storage, as an alias holds it.
    RenderSurfaceGLES alias;
    static_cast<RenderSurfaceBase&>(alias) = *surface;
    alias.sharedReferences = surface->sharedReferences;
    alias.textureName = name;
    ++*alias.sharedReferences;
    DestroyRenderSurfaceGLES(Device(), alias);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 0u);
    EXPECT_EQ(TextureIdMapGLES::Find(42), nullptr);
    EXPECT_EQ(*surface->sharedReferences, 1);
    // The last reference frees the storage.
    TextureIdMapGLES::GetOrCreateRecord(42)->name = name;
    Destroy(surface);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 1u);
}

TEST_F(RenderSurfacesGLESTest, DepthFormatsTakeASeparateStencilRenderbufferUnlessTheCapsRuleItOut)
{
    struct StencilCase
    {
        bool noWithDepth, noRenderbuffers;
        size_t renderbuffers;
    };
    const uint32_t depthFormat = 92;
    ASSERT_TRUE(IsDepthFormat(depthFormat) || IsStencilFormat(depthFormat));
    const StencilCase cases[] = {{false, false, 2}, {true, false, 1}, {false, true, 1}};
    for (const StencilCase& stencil : cases)
    {
        GetGraphicsCapsGLES().noStencilWithDepthSurfaces = stencil.noWithDepth;
        GetGraphicsCapsGLES().noStencilRenderbuffers = stencil.noRenderbuffers;
        m_Fake.ClearCalls();
        RenderSurfaceGLES* surface = Make(0, 1, static_cast<GraphicsFormat>(depthFormat));
        EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), stencil.renderbuffers);
        EXPECT_EQ(surface->stencilRenderbufferName != 0, stencil.renderbuffers == 2);
        Destroy(surface);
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
    ASSERT_NE(placeholder->sharedReferences, nullptr);
    Device().DestroyRenderSurface(placeholder);

    RenderSurfaceGLES* engine = Make(43, 1, 8, kSurfaceNoStorage);
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);
    EXPECT_EQ(m_Fake.CountCalls("glGenRenderbuffers"), 0u);
    Destroy(engine);
    EXPECT_TRUE(m_Fake.CallsTo("glRenderbufferStorage").empty());
}

TEST_F(RenderSurfacesGLESTest, TheShellsGLFormatsMapToGraphicsFormats)
{
    const TranslateGLES& translate = Device().GetApi().translate;
    EXPECT_EQ(GraphicsFormatFromGLInternalFormat(translate, translate.GetFormat(8).internalFormat), 8u);
    // The shell's formats that no table row has.
    struct ShellFormat
    {
        uint32_t internalFormat, format;
    };
    const ShellFormat cases[] = {{GL_SRGB_ALPHA_EXT, 4}, {GL_ETC1_RGB8_OES, 120}, {GL_BGRA8_EXT, 59}, {0x12345, 8}};
    for (const ShellFormat& shell : cases)
    {
        uint32_t expected = shell.format;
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
    const uint32_t alone = RegisterExternalTexture(Device(), nullptr, 700);
    ASSERT_NE(alone, 0u);
    const GLESTexture* texture = TextureIdMapGLES::Find(alone);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->name, 700u);
    EXPECT_EQ(texture->target, static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(texture->format, 8u);
    EXPECT_EQ(texture->width, 1);
    EXPECT_EQ(RegisterExternalTexture(Device(), nullptr, 0), 0u);

    RenderSurfaceDesc desc;
    desc.width = 20;
    desc.height = 10;
    RenderSurfaceGLES* surface = Device().CreateRenderSurface(nullptr, true, 701, 0, GL_BGRA8_EXT, desc);
    surface->textureID = alone;
    EXPECT_EQ(RegisterExternalTexture(Device(), surface, 701), alone);
    EXPECT_EQ(texture->name, 701u);
    EXPECT_EQ(texture->width, 20);
    EXPECT_EQ(texture->format, surface->graphicsFormat);
    // Name 0 detaches the texture, keeping the id.
    EXPECT_EQ(RegisterExternalTexture(Device(), surface, 0), alone);
    EXPECT_EQ(texture->name, 0u);
    Device().DestroyRenderSurface(surface);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 0u);
    TextureIdMapGLES::Release(alone);
    Device().FreeTextureID(alone);
}
} // namespace gles_fake_device
