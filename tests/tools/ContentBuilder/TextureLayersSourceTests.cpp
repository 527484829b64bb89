// Sources of textures with several images (a cubemap's faces, a volume's
// and an array's slices, a cube array's faces): the player reads the built
// Data folder on the null device and finds every layer's source pixels;
// wrong counts, sizes and entries stop the build at their line.
#include <gtest/gtest.h>
#include <png.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace TextureLayersSourceTests
{
// Twelve numbered 2 x 2 pictures serve as faces and slices for five textures of four classes,
// which the player loads back to compare the top level of every layer. What varies is the distance
// between layers: it is 16 bytes for a single level in RGBA and 20 with a 1 x 1 level behind it,
// so a wrong layout shows from the second layer on. Helpers produce the picture, its stored form
// and the JSON list from the same layer number, which keeps input and expectation in step. The
// second test covers entries the builder must refuse.
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json"}]})";

// Layer n's 2 × 2 picture, top row first as PNG stores it.
std::vector<uint8_t> Picture(int32_t layer)
{
    // Blue holds the layer number and red moves by 20 per layer. The largest red, layer 11 at
    // pixel (1, 1), is 10 + 1 + 220 = 231, so nothing wraps and no two layers are alike.
    std::vector<uint8_t> rgba;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            for (int32_t value : {10 * x + y + 20 * layer, 100 + y, layer, 255 - x})
                rgba.push_back(uint8_t(value));
    return rgba;
}

// The texture's top level of layer n: the picture's rows bottom-up.
std::vector<uint8_t> StoredLevel(int32_t layer)
{
    // A row is 2 * 4 = 8 bytes, so the bottom row is the second half of the picture and goes
    // first.
    const std::vector<uint8_t> picture = Picture(layer);
    std::vector<uint8_t> bottomUp(picture.begin() + 8, picture.end());
    bottomUp.insert(bottomUp.end(), picture.begin(), picture.begin() + 8);
    return bottomUp;
}

std::string ImageList(int32_t count)
{
    // A count of 2 gives ["layers/0.png", "layers/1.png"], and the separator is left out before
    // the first name. The numbers match the files that SetUp writes, which allows up to 12.
    std::string list = "[";
    for (int32_t layer = 0; layer < count; ++layer)
        list += std::string(layer ? ", " : "") + "\"layers/" + std::to_string(layer) + ".png\"";
    return list + "]";
}

std::vector<uint8_t> Bytes(const uint8_t* data, uint64_t offset)
{
    // One top level is 2 * 2 * 4 = 16 bytes; the data must reach at least that far past the
    // offset.
    return std::vector<uint8_t>(data + offset, data + offset + 16);
}

class TextureLayersSourceTest : public ContentBuilderTest
{
protected:
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
        std::filesystem::create_directories(m_Folder.Path() + "/layers");
        // Twelve pictures are enough for two cubes, the largest list that is built successfully.
        for (int32_t layer = 0; layer < 12; ++layer)
            WritePng(std::to_string(layer) + ".png", 2, 2, Picture(layer));
        // Neither square nor the size of the others, for the two cases about sizes.
        WritePng("wide.png", 4, 2, std::vector<uint8_t>(4 * 2 * 4, 9));
    }
    void TearDown() override
    {
        ContentBuilderTest::TearDown();
        StopContentTestPlayer(m_Manager);
    }
    void WritePng(const std::string& name, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) const
    {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.format = PNG_FORMAT_RGBA;
        png.width = width;
        png.height = height;
        // The folder has to exist already, since libpng does not create it. A failed write here is
        // fatal within SetUp, so gtest does not run the test body.
        ASSERT_TRUE(png_image_write_to_file(&png, (m_Folder.Path() + "/layers/" + name).c_str(), 0, rgba.data(), 0, nullptr)) << png.message;
    }
    template <class T>
    T* Load(int64_t pathID)
    {
        Object* object = m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", pathID));
        // Yields null for a wrong class as well as for a missing object, so the null checks in the
        // test cover both.
        return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(TextureLayersSourceTest, EveryKindReachesThePlayerWithEachLayersPixels)
{
    // The raw strings are joined with generated lists, so the text is one JSON array of five
    // entries. Cubemaps appear twice, once with mipmaps and once streamed, because they are the
    // one kind here tested both inline and streamed.
    ASSERT_TRUE(Build(kManifest, {{"shared.json", "[\n"
                                                  R"({"id": 1, "class": "Cubemap", "images": )" + ImageList(6) + R"(, "mipmaps": true},
        {"id": 2, "class": "Cubemap", "images": )" + ImageList(6) + R"(, "stream": true},
        {"id": 3, "class": "Texture3D", "images": )" + ImageList(4) + R"(},
        {"id": 4, "class": "Texture2DArray", "images": )" + ImageList(3) + R"(, "mipmaps": true},
        {"id": 5, "class": "CubemapArray", "images": )" + ImageList(12) + R"(}
    ])"}}))
        << m_Error.ToString();
    std::string error;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, error)) << error;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    SetPersistentManager(m_Manager.get());
    ScopedNullGfxDevice device;
    // In place before the loads, so the final count includes what they log.
    ScopedLogCapture capture;

    for (int64_t id : {1, 2})
    {
        Cubemap* cube = Load<Cubemap>(id);
        ASSERT_NE(cube, nullptr) << id;
        ASSERT_NE(cube->GetPixelData(), nullptr) << id;
        const SharedTextureData& data = *cube->GetPixelData();
        EXPECT_EQ(data.imageCount, 6) << id;
        // 2 x 2 with mipmaps has the levels 2 and 1; without them there is the top level alone.
        EXPECT_EQ(cube->GetStoredMipCount(), id == 1 ? 2 : 1);
        EXPECT_EQ(cube->GetStreamData().path.empty(), id == 1);
        // imageSize covers a whole face with its levels, so the same step suits both the mipmapped
        // cube and the streamed one.
        for (int32_t face = 0; face < 6; ++face)
            EXPECT_EQ(Bytes(data.data.data(), uint64_t(face) * data.imageSize), StoredLevel(face)) << id << " face " << face;
    }

    Texture3D* volume = Load<Texture3D>(3);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->GetPixelData(), nullptr);
    EXPECT_EQ(volume->GetDepth(), 4);
    // Without mipmaps the slices follow one another directly, 16 bytes apart, so slice 3 starts at
    // 48.
    for (int32_t slice = 0; slice < 4; ++slice)
        EXPECT_EQ(Bytes(volume->GetPixelData(), uint64_t(slice) * 16), StoredLevel(slice)) << "slice " << slice;

    Texture2DArray* array = Load<Texture2DArray>(4);
    ASSERT_NE(array, nullptr);
    ASSERT_NE(array->GetPixelData(), nullptr);
    EXPECT_EQ(array->GetDepth(), 3);
    EXPECT_EQ(array->GetStoredMipCount(), 2);
    // 16 bytes for the 2 x 2 level and 4 for the 1 x 1 level; slice 2 therefore starts at 40 in
    // the loop below.
    EXPECT_EQ(array->GetSliceSize(), 20u);
    for (int32_t slice = 0; slice < 3; ++slice)
        EXPECT_EQ(Bytes(array->GetPixelData(), uint64_t(slice) * 20), StoredLevel(slice)) << "slice " << slice;

    CubemapArray* cubes = Load<CubemapArray>(5);
    ASSERT_NE(cubes, nullptr);
    ASSERT_NE(cubes->GetPixelData(), nullptr);
    // 12 images at six faces per cube make two cubes.
    EXPECT_EQ(cubes->GetCubemapCount(), 2);
    // Runs through both cubes, so face 6 is the first face of the second one and must hold picture
    // 6.
    for (int32_t face = 0; face < 12; ++face)
        EXPECT_EQ(Bytes(cubes->GetPixelData(), uint64_t(face) * cubes->GetFaceDataSize()), StoredLevel(face)) << "face " << face;
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
}

TEST_F(TextureLayersSourceTest, WrongCountsSizesAndEntriesStopTheBuildAtTheirLine)
{
    struct Case
    {
        // Owns its text, because entries are put together at run time from ImageList; a pointer
        // into such a temporary would dangle.
        std::string entry;
        const char* expected;
    };
    // The counts probe the rules from both sides: 5 is one short of a cube, 7 is one more than a
    // cube, and an empty list leaves a volume without slices. The wide picture is used twice: as
    // second layer its 4 x 2 differs from the first layer's 2 x 2, and as all six faces it agrees
    // with itself but is not square.
    const Case cases[] = {
        {R"({"id": 1, "class": "Cubemap", "images": )" + ImageList(5) + "}", "a Cubemap takes six \"images\", one per face"},
        {R"({"id": 1, "class": "CubemapArray", "images": )" + ImageList(7) + "}", "a CubemapArray takes six \"images\" per cube"},
        {R"({"id": 1, "class": "Texture3D", "images": []})", "a Texture3D takes at least one of its \"images\""},
        {R"({"id": 1, "class": "Texture2DArray", "image": "layers/0.png"})", "a Texture2DArray's \"images\" lists PNGs inside the content folder"},
        {R"({"id": 1, "class": "Texture2DArray", "images": ["../0.png"]})", "a Texture2DArray's \"images\" lists PNGs inside the content folder"},
        {R"({"id": 1, "class": "Texture3D", "images": ["layers/0.png"], "stream": true})", "a Texture3D keeps its pixels inline"},
        {R"({"id": 1, "class": "Texture3D", "images": ["layers/0.png"], "fields": {"m_Depth": 3}})", "field 'm_Depth' of a Texture3D comes from its image"},
        {R"({"id": 1, "class": "Texture2DArray", "images": ["layers/0.png", "layers/wide.png"]})",
         "the image 'layers/wide.png' is 4x2, the first layer 2x2"},
        {R"({"id": 1, "class": "Texture3D", "images": ["layers/none.png"]})", "cannot read the image 'layers/none.png'"},
        {R"({"id": 1, "class": "Cubemap", "images": ["layers/wide.png", "layers/wide.png", "layers/wide.png", "layers/wide.png", "layers/wide.png", "layers/wide.png"]})",
         "the faces of 'layers/wide.png' do not fit a cubemap of format 4"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(Build(kManifest, {{"shared.json", "[\n" + c.entry + "\n]"}})) << c.entry;
        EXPECT_EQ(m_Error.ToString().rfind(std::string("shared.json:2: "), 0), 0u) << m_Error.ToString();
        // The expected texts carry no position here, so this looks for them anywhere in the
        // message, while the check before it pins file and line.
        EXPECT_NE(m_Error.ToString().find(c.expected), std::string::npos) << m_Error.ToString();
    }
}
} // namespace TextureLayersSourceTests
