// Fonts built with an embedded face: the builder finds the installed family,
// embeds its file as the font's data and ships its licence beside the Data
// folder; the loaded font is dynamic and renders the face's glyphs. Faulty
// "font" members stop the build at their line.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Platform/Fonts/FontMatcher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace FontContentTests
{
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json"}]})";
// Serves both as the licence to embed and, in SetUp, as a sign that the font package is installed.
const char* const kLicence = "/usr/share/doc/fonts-dejavu-core/copyright";

class FontContentTest : public ContentBuilderTest
{
protected:
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        // The faulty cases need the face too: without it, those that name DejaVu Sans could stop
        // at the missing family instead of the fault they test. A skip here leaves out the test
        // body, but TearDown still runs.
        if (!MatchFont("DejaVu Sans", false, false, m_Face) || !std::filesystem::exists(kLicence))
            GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    }
    void TearDown() override
    {
        ContentBuilderTest::TearDown();
        // Null when the test was skipped or built nothing it could load.
        if (m_Manager)
            StopContentTestPlayer(m_Manager);
    }

    FontMatch m_Face;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(FontContentTest, TheInstalledFaceIsEmbeddedAndItsLicenceShipsBesideData)
{
    // The font's own name and its m_FontNames say Arial while "family" picks the face to embed, so
    // the two are independent. The texture is there for the font's {"ref": 1}.
    const std::string source = std::string(R"([
        {"id": 1, "class": "Texture2D", "fields": {"m_Name": "Font Texture", "m_TextureFormat": 1}},
        {"id": 2, "class": "Font", "font": {"family": "DejaVu Sans", "licence": ")") + kLicence + R"("},
         "fields": {"m_Name": "Arial", "m_FontSize": 16, "m_ConvertCase": -2, "m_Texture": {"ref": 1},
                    "m_FontNames": ["Arial"]}}
    ])";
    ASSERT_TRUE(Build(kManifest, {{"shared.json", source}})) << m_Error.ToString();
    // Four files are expected though the manifest names two. The shared assets keep their place as
    // its second entry, hence index 1.
    ASSERT_EQ(m_Result.files.size(), 4u);
    const BuiltSerializedFile& shared = m_Result.files[1];
    ASSERT_EQ(shared.notices.size(), 1u);
    // The notice is named after the family with its space removed: "DejaVu Sans" gives
    // DejaVuSans.txt.
    EXPECT_EQ(shared.notices[0].path, "Licences/DejaVuSans.txt");
    EXPECT_NE(shared.notices[0].bytes.find("DejaVu"), std::string::npos);

    std::string error;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, error)) << error;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    // Only a raw pointer is handed over; m_Manager stays the owner until TearDown.
    SetPersistentManager(m_Manager.get());
    // In place before the font and its texture load. As a local it goes at the end of the test
    // body, before TearDown stops the player.
    ScopedNullGfxDevice device;
    Object* loaded = m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->Is<TextRendering::Font>());
    TextRendering::Font& font = *static_cast<TextRendering::Font*>(loaded);
    EXPECT_TRUE(font.IsDynamic());
    // Equal sizes show that the matched file was embedded whole.
    EXPECT_EQ(font.GetImpl().m_FontData.size(), std::filesystem::file_size(m_Face.path.c_str()));
    // The source sets no ascent, so a positive one has to come from the face.
    EXPECT_GT(font.GetImpl().m_Ascent, 0.0f) << "the embedded face gives the metrics";
}

TEST_F(FontContentTest, FaultyFontMembersStopTheBuildAtTheirLine)
{
    const struct
    {
        // One line of JSON with a single fault, so the expected message does not hang on the order
        // of the builder's checks.
        const char* entry;
        const char* error;
    } cases[] = {
        {R"({"id": 2, "class": "Font", "font": {"family": "No Such Family Anywhere", "licence": "/etc/hostname"}})",
         "shared.json:3: font family 'No Such Family Anywhere' is not installed on this machine"},
        {R"({"id": 2, "class": "Font", "font": {"family": "DejaVu Sans", "licence": "/nonexistent/licence"}})",
         "shared.json:3: licence file '/nonexistent/licence' cannot be read"},
        {R"({"id": 2, "class": "Font", "font": {"family": "DejaVu Sans"}})", "shared.json:3: \"font\" needs \"licence\""},
        {R"({"id": 2, "class": "Font", "font": {"family": "DejaVu Sans", "licence": "/etc/hostname", "size": 3}})",
         "shared.json:3: unknown member 'size' of \"font\""},
        {R"({"id": 2, "class": "Font", "fields": {"m_FontData": [0]}, "font": {"family": "DejaVu Sans", "licence": "/etc/hostname"}})",
         "shared.json:3: field 'm_FontData' of a Font comes from its \"font\""},
        {R"({"id": 2, "class": "Texture2D", "font": {"family": "DejaVu Sans", "licence": "/etc/hostname"}})",
         "shared.json:3: only a Font takes a \"font\", not a Texture2D"},
    };
    for (const auto& c : cases)
    {
        const std::string source = std::string("[\n{\"id\": 1, \"class\": \"Texture2D\"},\n") + c.entry + "\n]";
        EXPECT_FALSE(Build(kManifest, {{"shared.json", source}})) << c.error;
        // Compares just the start of the message, so an expected text may stop early.
        EXPECT_EQ(m_Error.ToString().rfind(c.error, 0), 0u) << m_Error.ToString();
    }
}
} // namespace FontContentTests
