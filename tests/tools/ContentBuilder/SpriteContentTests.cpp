// Sprites built from their import settings: the format's example loads in the
// player with its quad, offset and texel transform, the texture coordinates
// generate from them, its sprite renderer finds it; faulty settings stop the
// build at their line.
#include <gtest/gtest.h>
#include <png.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace SpriteContentTests
{
// Two tests drive the content builder from a manifest and a shared.json held in memory. The first
// feeds it the JSON example of the format document, installs the result and loads it back through
// a persistent manager on a null graphics device, which holds document, builder and runtime reader
// to one another. The second stops at the failed build and compares error text. The fixture begins
// with a fresh file system and an empty sprite atlas manager, since both are shared between tests.
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json"}]})";

// Takes the first json block after the "## Sprites" heading, found relative to this source file. A
// missing document or heading gives an empty string, which the test rejects before it builds.
std::string FormatSpriteExample()
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../game/content/FORMAT.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find("## Sprites");
    const size_t open = all.find("```json\n", section);
    // The opening fence is 8 characters: three backticks, "json" and a newline. Starting at open +
    // 8 keeps this search from matching that fence again.
    const size_t close = all.find("```", open + 8);
    return section == std::string::npos || close == std::string::npos ? std::string() : all.substr(open + 8, close - open - 8);
}

class SpriteContentTest : public ContentBuilderTest
{
protected:
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
        // A loaded sprite with an atlas tag is looked up here as waiting, so an entry left by
        // another test could pass for this one's.
        GetSpriteAtlasManager().Clear();
    }
    void TearDown() override
    {
        GetSpriteAtlasManager().Clear();
        ContentBuilderTest::TearDown();
        StopContentTestPlayer(m_Manager);
    }
    void WriteLeaves() const
    {
        std::filesystem::create_directories(m_Folder.Path() + "/textures");
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.format = PNG_FORMAT_RGBA;
        png.width = 64;
        png.height = 64;
        const std::vector<uint8_t> pixels(64 * 64 * 4, 200);
        // Stride 0 tells libpng that the rows are tightly packed, here 64 * 4 = 256 bytes each.
        ASSERT_TRUE(png_image_write_to_file(&png, (m_Folder.Path() + "/textures/leaves.png").c_str(), 0, pixels.data(), 0, nullptr))
            << png.message;
    }
    Object* Load(int64_t pathID)
    {
        return m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", pathID));
    }
    // Copies the first two floats per vertex, so a position loses its z. Stepping by the stride
    // copes with interleaved channels, and an absent channel yields an empty vector instead of a
    // read through null.
    static std::vector<Vector2f> Channel2D(const Sprite& sprite, int channel)
    {
        const VertexData& vertices = sprite.GetRenderData().GetGeometry().GetVertexData();
        const StridedChannel source = vertices.GetChannelPointer(channel);
        std::vector<Vector2f> out(source.pointer ? vertices.GetVertexCount() : 0);
        for (size_t i = 0; i < out.size(); ++i)
            memcpy(&out[i], source.pointer + i * source.stride, sizeof(Vector2f));
        return out;
    }

    // Stays null in the test that ends at a failed build.
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(SpriteContentTest, TheFormatsExampleLoadsAsAnImportWouldMakeIt)
{
    WriteLeaves();
    const std::string example = FormatSpriteExample();
    ASSERT_FALSE(example.empty());
    ASSERT_TRUE(Build(kManifest, {{"shared.json", example}})) << m_Error.ToString();
    std::string error;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, error)) << error;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    // The manager must be the current one before the first load.
    SetPersistentManager(m_Manager.get());
    ScopedNullGfxDevice device;

    Object* loaded = Load(60);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->Is<Sprite>());
    Sprite& sprite = *static_cast<Sprite*>(loaded);
    EXPECT_EQ(sprite.GetRect(), Rectf(0, 32, 64, 32));
    EXPECT_EQ(sprite.GetPivot(), Vector2f(0.5f, 0.0f));
    EXPECT_EQ(sprite.GetBorder(), Vector4f(8, 4, 8, 4));
    EXPECT_EQ(sprite.GetPixelsToUnits(), 32.0f);
    // The pivot (0.5, 0) of a 64 x 32 rect is texel (32, 0) and the centre is (32, 16), so pivot
    // minus centre is (0, -16). At 32 pixels per unit the centre is 16 / 32 = 0.5 units up, as the
    // bounds show next.
    EXPECT_EQ(sprite.GetOffset(), Vector2f(0.0f, -16.0f)) << "the centre sits half the height above the pivot";
    EXPECT_EQ(sprite.GetBounds().m_Center, Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(sprite.GetAtlasTag(), core::string("Plants"));
    EXPECT_NE(sprite.GetSpriteID(), 0u);
    ASSERT_NE(GetSpriteAtlasManager().FindWaitingSprites("Plants"), nullptr) << "no atlas registered: the sprite waits";

    const SpriteRenderData& data = sprite.GetRenderData();
    ASSERT_NE(data.GetTexture(), nullptr);
    EXPECT_EQ(data.GetTexture()->GetDataWidth(), 64);
    EXPECT_EQ(data.textureRect, sprite.GetRect());
    // A position becomes a texel as position * 32 + 32: 32 pixels per unit, and a pivot at texel
    // (32, 32) of the texture because the rect starts at y 32.
    EXPECT_EQ(data.uvTransform, Vector4f(32, 32, 32, 32));
    EXPECT_EQ(data.settingsRaw & kSpriteTightMeshBit, 0u) << "a full-rectangle mesh";
    const SharedMeshData& geometry = data.GetGeometry();
    ASSERT_TRUE(data.IsValidForDrawing());
    // 64 / 32 = 2 units wide, centred on the pivot, and 32 / 32 = 1 unit high above it; the order
    // is bottom left, top left, top right, bottom right.
    EXPECT_EQ(Channel2D(sprite, kShaderChannelPosition), (std::vector<Vector2f>{{-1, 0}, {-1, 1}, {1, 1}, {1, 0}}));
    std::vector<uint16_t> indices(6);
    // Six 16-bit indices take 12 bytes. The size is asserted first because the copy reads exactly
    // that many.
    ASSERT_EQ(geometry.GetIndexBuffer().size(), 12u);
    memcpy(indices.data(), geometry.GetIndexBuffer().data(), 12);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));

    // The coordinates are read after this call, which generates them. The first vertex (-1, 0)
    // gives (-32 + 32) / 64 = 0 and (0 + 32) / 64 = 0.5.
    ASSERT_TRUE(sprite.PrepareRenderData(true));
    EXPECT_TRUE(sprite.IsRenderDataReady());
    EXPECT_EQ(Channel2D(sprite, kShaderChannelTexCoord0), (std::vector<Vector2f>{{0, 0.5f}, {0, 1}, {1, 1}, {1, 0.5f}}))
        << "the rectangle's corners in the texture";

    Object* renderer = Load(63);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->Is<SpriteRenderer>());
    // Comparing addresses shows that the reference resolved to the sprite already loaded, not to a
    // second copy.
    EXPECT_EQ(static_cast<SpriteRenderer*>(renderer)->GetSprite(), &sprite);
    EXPECT_EQ(static_cast<SpriteRenderer*>(renderer)->GetColor().a, 0.5f);
}

TEST_F(SpriteContentTest, FaultySettingsStopTheBuildAtTheirLine)
{
    const struct
    {
        const char* entry;
        const char* error;
    } cases[] = {
        {R"({"id": 2, "class": "Sprite", "sprite": {
            "texture": {"ref": 1}, "rect": [0, 0, 16, 16], "border": [8, 0, 9, 0]}})",
         "shared.json:4: a sprite's \"border\" is [left, bottom, right, top], none negative, inside its rect"},
        {R"({"id": 2, "class": "Sprite", "sprite": {
            "texture": {"ref": 1}, "rect": [0, 0, 0, 16]}})",
         "shared.json:4: a sprite's \"rect\" has a positive size and starts at 0 or above"},
        {R"({"id": 2, "class": "Sprite", "sprite": {
            "texture": {"ref": 1}, "rect": [0, 0, 16, 16], "pixelsPerUnit": 0}})",
         "shared.json:4: \"pixelsPerUnit\" takes a positive number"},
        {R"({"id": 2, "class": "Sprite", "sprite": {
            "texture": {"ref": 1}, "rect": [0, 0, 16, 16], "slices": 3}})",
         "shared.json:4: unknown member 'slices' of a sprite"},
        {R"({"id": 2, "class": "Sprite", "sprite": {
            "texture": {"ref": 2}, "rect": [0, 0, 16, 16]}})",
         "shared.json:4: \"texture\": "},
        {R"({"id": 2, "class": "Sprite", "fields": {
            "m_Rect": {"x": 1}}, "sprite": {"texture": null, "rect": [0, 0, 16, 16]}})",
         "shared.json:4: field 'm_Rect' of a Sprite comes from its \"sprite\""},
        {R"({"id": 2, "class": "Texture2D", "sprite": {
            "texture": null, "rect": [0, 0, 16, 16]}})",
         "shared.json:3: only a Sprite takes a \"sprite\", not a Texture2D"},
    };
    for (const auto& c : cases)
    {
        const std::string source = std::string("[\n{\"id\": 1, \"class\": \"Texture2D\"},\n") + c.entry + "\n]";
        EXPECT_FALSE(Build(kManifest, {{"shared.json", source}})) << c.error;
        // rfind from position 0 can match only at the start, so this is a prefix test; the
        // "texture" case uses that to leave the reason after the colon open.
        EXPECT_EQ(m_Error.ToString().rfind(c.error, 0), 0u) << m_Error.ToString();
    }
}
} // namespace SpriteContentTests
