// Content-built textures loaded by the player onto the OpenGL ES device on
// Mesa's software rasteriser: an RGBA32 Texture2D with mips, an RGB24 one and
// a cubemap with mips read back, through a framebuffer, the pixels they were
// built with, level by level and face by face.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <png.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/ImageSizes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace TextureDeviceUploadTests
{
// Six small pictures are written as PNGs, built into two 2D textures and a cubemap, and loaded by
// the player while a real GL context is running. The check has two links: level 0 read from the
// GPU must equal the source picture, and each level read from the GPU must equal the CPU copy,
// since the smaller levels have no picture of their own. The device is a second fixture held as a
// member, started by hand after the build and stopped after the player.
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json"}]})";
// A side of 4 gives a full chain of three levels: 4, 2 and 1.
constexpr int32_t kSide = 4;

// The OpenGL ES device of the GL fixture, started inside a content test.
class ContentGLESDevice : public GLESDeviceTest
{
public:
    // SetUp and TearDown are protected in a gtest fixture, so these wrappers let another fixture
    // run the device as a plain member. The empty TestBody is needed because it is pure virtual in
    // the base, and the class could not be instantiated without it.
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    void TestBody() override {}
};

std::vector<uint8_t> ReadLevel(uint32_t name, uint32_t target, int32_t level, int32_t size)
{
    return GLESDeviceTest::ReadTextureLevel(name, target, level, size, size);
}

// One level of the texture's CPU data as RGBA8 (RGB24 gains an opaque alpha).
std::vector<uint8_t> CpuLevel(const SharedTextureData& data, int32_t image, int32_t level)
{
    const int32_t size = std::max(kSide >> level, 1);
    const int32_t bytesPerPixel = GetBytesPerPixel(data.format);
    // Images lie one after another, imageSize apart, with their levels inside from largest to
    // smallest. In RGBA32 level 2 starts 64 + 16 = 80 bytes into its image.
    uint64_t offset = uint64_t(image) * data.imageSize;
    for (int32_t mip = 0; mip < level; ++mip)
        offset += GetImageByteSize(std::max(kSide >> mip, 1), std::max(kSide >> mip, 1), data.format);
    std::vector<uint8_t> rgba;
    for (int32_t pixel = 0; pixel < size * size; ++pixel)
    {
        const uint8_t* source = data.data.data() + offset + uint64_t(pixel * bytesPerPixel);
        // Widening to four channels gives the same layout as the pixels read from the framebuffer.
        rgba.insert(rgba.end(), {source[0], source[1], source[2], bytesPerPixel == 4 ? source[3] : uint8_t(255)});
    }
    return rgba;
}

class TextureDeviceUploadTest : public ContentBuilderTest
{
protected:
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
        std::filesystem::create_directories(m_Folder.Path() + "/faces");
        for (int32_t face = 0; face < 6; ++face)
        {
            std::vector<uint8_t> rgba;
            // Blue is constant within a face (5, 35, 65 up to 155), so swapped faces show, while
            // red, green and alpha change from pixel to pixel, so moved pixels show. Red passes
            // 255 on later faces and wraps in the cast, which does no harm to the comparison.
            for (int32_t i = 0; i < kSide * kSide; ++i)
                rgba.insert(rgba.end(), {uint8_t(i * 13 + face * 40), uint8_t(200 - i * 7), uint8_t(face * 30 + 5), uint8_t(255 - i)});
            m_Faces.push_back(rgba);
            png_image png{};
            png.version = PNG_IMAGE_VERSION;
            png.format = PNG_FORMAT_RGBA;
            png.width = png.height = kSide;
            const std::string path = m_Folder.Path() + "/faces/" + std::to_string(face) + ".png";
            ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr)) << png.message;
        }
    }
    void TearDown() override
    {
        // The player stops while the device is still up, because the loaded textures were created
        // on that device.
        StopContentTestPlayer(m_Manager);
        m_Device.Stop();
        ContentBuilderTest::TearDown();
    }
    template <class T>
    T* Load(int64_t pathID)
    {
        Object* object = m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", pathID));
        // The cubemap is also loaded as a Texture2D below, so the class test has to accept derived
        // classes.
        return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }

    // Face n's picture as the texture stores it: rows bottom-up, RGBA32 or RGB24.
    std::vector<uint8_t> Source(int32_t face, int32_t format) const
    {
        std::vector<uint8_t> stored;
        for (int32_t row = kSide - 1; row >= 0; --row)
            for (int32_t x = 0; x < kSide; ++x)
            {
                // The picture is kept top row first, so the walk starts at row 3, byte 3 * 4 * 4 =
                // 48. RGB24 drops alpha, hence the 255 that a read back then returns.
                const uint8_t* pixel = m_Faces[size_t(face)].data() + (row * kSide + x) * 4;
                stored.insert(stored.end(), {pixel[0], pixel[1], pixel[2], format == kTexFormatRGB24 ? uint8_t(255) : pixel[3]});
            }
        return stored;
    }

    std::vector<std::vector<uint8_t>> m_Faces;
    ContentGLESDevice m_Device;
    // Declared after the device, so it is destroyed before it.
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(TextureDeviceUploadTest, BuiltTexturesAndACubemapReadBackTheirPixelsPerLevelAndFace)
{
    const std::string faces = R"(["faces/0.png", "faces/1.png", "faces/2.png", "faces/3.png", "faces/4.png", "faces/5.png"])";
    ASSERT_TRUE(Build(kManifest, {{"shared.json", R"([
        {"id": 1, "class": "Texture2D", "image": "faces/0.png", "mipmaps": true},
        {"id": 2, "class": "Texture2D", "image": "faces/1.png", "fields": {"m_TextureFormat": 3}},
        {"id": 3, "class": "Cubemap", "images": )" + faces + R"(, "mipmaps": true}
    ])"}}))
        << m_Error.ToString();
    std::string error;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, error)) << error;
    // Started before the first load, since the textures are uploaded to the current device.
    m_Device.Start();
    // A skip inside Start leaves only that call, so the test has to return by itself when no
    // device is available.
    if (IsSkipped())
        return;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    SetPersistentManager(m_Manager.get());

    struct Expected
    {
        int64_t id;
        int32_t format, mipCount, faces;
    };
    // Texture 2 asks for no mipmaps and has one level; the other two go down from 4 to 1 in three.
    for (const Expected& expected : {Expected{1, kTexFormatRGBA32, 3, 1}, Expected{2, kTexFormatRGB24, 1, 1}, Expected{3, kTexFormatRGBA32, 3, 6}})
    {
        Texture2D* texture = Load<Texture2D>(expected.id);
        ASSERT_NE(texture, nullptr) << expected.id;
        ASSERT_NE(texture->GetPixelData(), nullptr) << expected.id;
        const SharedTextureData& data = *texture->GetPixelData();
        EXPECT_EQ(data.format, expected.format) << expected.id;
        ASSERT_EQ(data.mipCount, expected.mipCount) << expected.id;
        const GLESTexture* uploaded = TextureIdMapGLES::Find(texture->GetTextureID());
        ASSERT_NE(uploaded, nullptr) << "texture " << expected.id << " reached the device";
        for (int32_t face = 0; face < expected.faces; ++face)
        {
            // The six cube face targets are consecutive GL constants, so face n is the first plus
            // n.
            const uint32_t target = expected.faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face) : GL_TEXTURE_2D;
            // The 2D textures 1 and 2 were built from pictures 0 and 1, hence id - 1.
            const int32_t sourceFace = expected.faces == 6 ? face : int32_t(expected.id) - 1;
            EXPECT_EQ(ReadLevel(uploaded->name, target, 0, kSide), Source(sourceFace, expected.format)) << "texture " << expected.id << " face " << face;
            for (int32_t level = 0; level < expected.mipCount; ++level)
                EXPECT_EQ(ReadLevel(uploaded->name, target, level, std::max(kSide >> level, 1)), CpuLevel(data, face, level))
                    << "texture " << expected.id << " face " << face << " level " << level;
        }
    }
    // A GL error raised during upload or reading stays pending until queried, so one check at the
    // end covers the loop.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace TextureDeviceUploadTests
