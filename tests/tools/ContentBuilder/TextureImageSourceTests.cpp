// Texture2D sources with PNG images: the player reads a built Data folder on
// the null device and gets the source pixels, inline and streamed from the
// file's resource node in the archive; faulty images, formats, sizes and
// entries stop the build with their file and line.
#include <gtest/gtest.h>
#include <png.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace TextureImageSourceTests
{
// A 3 x 2 picture goes through the builder three times, inline and streamed and in three pixel
// formats, and the loaded texture's top level is compared with bytes derived from the same picture
// in memory. The player side needs a fixed order: build, install, set the persistent manager, open
// the null device, load. The second test never gets that far: it hands the builder one faulty
// entry at a time and compares the error's position and text. The sides differ in length, so
// swapped width and height would show.
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json"}]})";

// A 3 x 2 picture, top row first as PNG stores it: pixel (x, y) is (10x + y, 100 + y, 200, 255 - x).
std::vector<uint8_t> Picture()
{
    // For example, pixel (2, 1) is (21, 101, 200, 253). Red tells columns and rows apart, and the
    // channels differ within a pixel, so a wrong channel order cannot go unnoticed.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 3; ++x)
        {
            for (int value : {10 * x + y, 100 + y, 200, 255 - x})
                rgba.push_back(uint8_t(value));
        }
    }
    return rgba;
}

class TextureImageSourceTest : public ContentBuilderTest
{
protected:
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        ContentBuilderTest::TearDown();
        // Also reached with a null manager, after the test that only builds.
        StopContentTestPlayer(m_Manager);
    }
    void WritePng(const std::string& name, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) const
    {
        std::filesystem::create_directories(m_Folder.Path() + "/textures");
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.format = PNG_FORMAT_RGBA;
        png.width = width;
        png.height = height;
        // Stride 0 means tightly packed rows, so rgba must hold width * height * 4 bytes.
        ASSERT_TRUE(png_image_write_to_file(&png, (m_Folder.Path() + "/textures/" + name).c_str(), 0, rgba.data(), 0, nullptr)) << png.message;
    }
    Texture2D* Load(int64_t pathID)
    {
        Object* object = m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", pathID));
        // A missing object and one of another class both come back as null, which the tests assert
        // on before they use it.
        return object && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
    }
    // Texture row r holds picture row 1 - r: rows are stored bottom-up.
    static std::vector<uint8_t> Level0(const Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetPixelData();
        // Cuts off smaller levels that may follow: 24 bytes at four per pixel, 18 in RGB24. The
        // caller must have checked that the pixel data is not null.
        const size_t bytes = size_t(3 * 2 * GetBytesPerPixel(data->format));
        return std::vector<uint8_t>(data->data.begin(), data->data.begin() + ptrdiff_t(bytes));
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(TextureImageSourceTest, ThePlayerGetsTheSourcePixelsInlineAndStreamedThroughTheArchive)
{
    WritePng("picture.png", 3, 2, Picture());
    // Texture 1 takes the default format and stays inline. Texture 2 combines streaming, mipmaps
    // and overridden fields, and texture 3 streams without mipmaps, so the resource data holds the
    // pixels of two textures.
    ASSERT_TRUE(Build(kManifest, {{"shared.json", R"([
        {"id": 1, "class": "Texture2D", "image": "textures/picture.png", "fields": {"m_Name": "inline"}},
        {"id": 2, "class": "Texture2D", "image": "textures/picture.png", "stream": true, "mipmaps": true,
         "fields": {"m_Name": "streamed", "m_TextureFormat": 5, "m_TextureSettings": {"m_FilterMode": 0}}},
        {"id": 3, "class": "Texture2D", "image": "textures/picture.png", "stream": true, "fields": {"m_TextureFormat": 3}}
    ])"}}))
        << m_Error.ToString();
    const BuiltSerializedFile* shared = FindFile(m_Result, "sharedassets0.assets");
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->resource.empty());

    std::string error;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, error)) << error;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    SetPersistentManager(m_Manager.get());
    ScopedNullGfxDevice device;
    // Opened before the first load, so that a message logged while loading counts in the check at
    // the end.
    ScopedLogCapture capture;

    Texture2D* inlined = Load(1);
    ASSERT_NE(inlined, nullptr);
    EXPECT_STREQ(inlined->GetName(), "inline");
    EXPECT_EQ(inlined->GetDataWidth(), 3);
    EXPECT_EQ(inlined->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(inlined->GetStreamData().path.empty());
    const std::vector<uint8_t> picture = Picture();
    // A row is 3 * 4 = 12 bytes; putting the second row in front of the first gives the bottom-up
    // order of the texture.
    std::vector<uint8_t> bottomUp(picture.begin() + 12, picture.end());
    bottomUp.insert(bottomUp.end(), picture.begin(), picture.begin() + 12);
    ASSERT_NE(inlined->GetPixelData(), nullptr);
    EXPECT_EQ(Level0(*inlined), bottomUp);

    Texture2D* streamed = Load(2);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->GetStreamData().path, "sharedassets0.assets.resS");
    // 3 x 2 halves to 1 x 1, so a mipmapped texture has more than the top level.
    EXPECT_GT(streamed->GetStoredMipCount(), 1);
    // Shows that a nested field set in the entry survives next to the values taken from the image.
    EXPECT_EQ(streamed->GetTextureSettings().filterMode, 0);
    ASSERT_NE(streamed->GetPixelData(), nullptr) << "a readable texture reads its streamed pixels at load";
    std::vector<uint8_t> argb;
    // Alpha moves to the front: the first stored pixel (1, 101, 200, 255) becomes (255, 1, 101,
    // 200).
    for (size_t i = 0; i < bottomUp.size(); i += 4)
        argb.insert(argb.end(), {bottomUp[i + 3], bottomUp[i], bottomUp[i + 1], bottomUp[i + 2]});
    EXPECT_EQ(Level0(*streamed), argb);

    Texture2D* rgb = Load(3);
    ASSERT_NE(rgb, nullptr);
    ASSERT_NE(rgb->GetPixelData(), nullptr);
    std::vector<uint8_t> rgb24;
    for (size_t i = 0; i < bottomUp.size(); i += 4)
        rgb24.insert(rgb24.end(), {bottomUp[i], bottomUp[i + 1], bottomUp[i + 2]});
    EXPECT_EQ(Level0(*rgb), rgb24);
    // Texture 2 streams 24 bytes for 3 x 2 and 4 for 1 x 1. That is 28, not a multiple of 16, so
    // placing the two textures back to back without padding would break the alignment of whichever
    // came second.
    EXPECT_EQ(rgb->GetStreamData().offset % 16, 0u) << "each texture's pixels start 16-aligned";
    // The first message is printed only if there is one, because Entry(0) needs an entry.
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
}

TEST_F(TextureImageSourceTest, FaultyImagesFormatsSizesAndEntriesStopTheBuildAtTheirLine)
{
    // One pixel over the limit of 16384, with a height of 1 to keep the file small.
    WritePng("wide.png", 16385, 1, std::vector<uint8_t>(16385 * 4, 9));
    WritePng("small.png", 1, 1, {1, 2, 3, 4});
    // Exists but cannot be decoded, unlike none.png in the cases, which is never written; both
    // must be reported as unreadable.
    m_Folder.Write("textures/broken.png", "not a PNG");
    struct Case
    {
        const char* entry;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"id": 1, "class": "Texture2D", "image": "textures/broken.png"})", "shared.json:2: cannot read the image 'textures/broken.png': "},
        {R"({"id": 1, "class": "Texture2D", "image": "textures/none.png"})", "shared.json:2: cannot read the image 'textures/none.png': "},
        {R"({"id": 1, "class": "Texture2D", "image": "textures/wide.png"})",
         "shared.json:2: cannot read the image 'textures/wide.png': it is 16385x1; a texture takes 1 to 16384 pixels a side"},
        {R"({"id": 1, "class": "Texture2D", "image": "textures/small.png", "fields": {"m_TextureFormat": 12}})",
         "shared.json:2: texture format 12 cannot be built from the image 'textures/small.png'"},
        {R"({"id": 1, "class": "Texture2D", "image": "textures/small.png", "fields": {"m_Width": 4}})",
         "shared.json:2: field 'm_Width' of a Texture2D comes from its image"},
        {R"({"id": 1, "class": "Texture2D", "stream": true})", "shared.json:2: a Texture2D's \"image\" names a PNG inside the content folder"},
        {R"({"id": 1, "class": "Texture2D", "image": "../small.png"})", "shared.json:2: a Texture2D's \"image\" names a PNG inside the content folder"},
        {R"({"id": 1, "class": "Texture2D", "image": "textures/small.png", "mipmaps": 1})", "shared.json:2: \"stream\" and \"mipmaps\" take a boolean"},
        {R"({"id": 1, "class": "ContentProbe", "image": "textures/small.png"})", "shared.json:2: only a Texture2D takes an image, not a ContentProbe"},
    };
    for (const Case& c : cases)
    {
        // EXPECT, not ASSERT, so that one failing case does not hide the ones after it.
        EXPECT_FALSE(Build(kManifest, {{"shared.json", std::string("[\n") + c.entry + "\n]"}})) << c.entry;
        // Checks the position on its own, so a wrong line shows apart from a wrong message.
        EXPECT_EQ(m_Error.ToString().rfind(std::string("shared.json:2: "), 0), 0u) << m_Error.ToString();
        EXPECT_NE(m_Error.ToString().find(c.expected), std::string::npos) << m_Error.ToString();
    }
}
} // namespace TextureImageSourceTests
