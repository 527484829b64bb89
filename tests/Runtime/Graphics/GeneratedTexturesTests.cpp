// The built-in generated textures: the table of names, sizes, formats and
// pixels in both colour spaces, the random sequence, the lookups and the
// defaults per dimension.
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/LayeredTexture.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace GeneratedTexturesTesting
{
// Looks a generated texture up by name and reads it through one of two classes. Whatever is not a
// Texture2D is cast to LayeredTexture without a further test, so a name passed to the helpers must
// belong to one of these two.
class GeneratedTexturesTest : public RenderTextureTest
{
protected:
    // Reset runs before the base teardown, while the base fixture's world is still in place. The
    // next test then starts with no generated textures, which the zero expected before Init in the
    // dimension test relies on.
    void TearDown() override
    {
        GeneratedTextures::Reset();
        RenderTextureTest::TearDown();
    }
    // Returns null only for an unknown name. The pointer leads into the texture's own storage, so
    // it has to be fetched again after another Init.
    static const uint8_t* Pixels(const char* name)
    {
        Texture* texture = FindGeneratedTexture(name);
        if (!texture)
            return nullptr;
        if (texture->Is<Texture2D>())
            return static_cast<Texture2D*>(texture)->GetPixelData()->data.data();
        return static_cast<LayeredTexture*>(texture)->GetPixelData();
    }
    // Unlike Pixels this does not check the lookup, so the name must already be known to exist.
    static uint32_t FormatOf(const char* name)
    {
        Texture* texture = FindGeneratedTexture(name);
        if (texture->Is<Texture2D>())
            return static_cast<Texture2D*>(texture)->GetGraphicsFormat();
        return static_cast<LayeredTexture*>(texture)->GetGraphicsFormat();
    }
};

// Init runs once per colour space with no Reset between the rounds. The second round therefore
// also shows that a repeated Init does not keep the formats of the first: QuarnWhite has to go
// from 4 to 8.
TEST_F(GeneratedTexturesTest, InitMakesEveryTextureWithItsSizeFormatPixelsAndSampler)
{
    struct Row
    {
        const char* name;
        int32_t width, height;
        uint32_t linearFormat, gammaFormat;
        bool mips, clamp;
        uint32_t hideFlags;
        // The leading bytes to compare, as many as the list holds. An empty list compares nothing,
        // as for QuarnRandomRotation, whose bytes depend on how far the random sequence has run.
        std::vector<int> firstTexel;
    };
    // Some lists are not exactly one texel. The ramp's eight bytes cover two texels, 0 and then 1;
    // the attenuation's two bytes form one 16-bit value; the cube array's fifth byte lies beyond
    // the single four-byte texel of its first face.
    const Row rows[] = {
        {"QuarnNormalMap", 4, 4, 8, 8, false, false, 125, {127, 127, 255, 255}},
        {"QuarnWhite", 4, 4, 4, 8, false, false, 125, {255, 255, 255, 255}},
        {"QuarnBlack", 4, 4, 4, 8, false, false, 125, {0, 0, 0, 0}},
        {"QuarnRandomRotation", 16, 16, 8, 8, false, false, 125, {}},
        {"QuarnRed", 4, 4, 4, 8, true, false, 125, {255, 0, 0, 0}},
        {"QuarnGrey", 4, 4, 4, 8, false, false, 125, {127, 127, 127, 127}},
        {"QuarnLinearGrey", 4, 4, 8, 8, false, false, 125, {127, 127, 127, 127}},
        {"QuarnGrayscaleRamp", 256, 2, 8, 8, false, true, 125, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"QuarnHalo", 64, 64, 54, 54, false, true, 125, {0}},
        {"QuarnAttenuation", 1024, 1, 21, 21, false, true, 125, {255, 255}},
        {"QuarnBlackCube", 1, 1, 4, 8, false, true, 61, {0, 0, 0, 0}},
        {"QuarnDefault2D", 16, 16, 4, 8, false, false, 125, {128, 128, 128, 128}},
        {"QuarnDefault3D", 1, 1, 4, 8, false, false, 61, {128, 128, 128, 128}},
        {"QuarnDefault2DArray", 1, 1, 4, 8, false, false, 61, {128, 128, 128, 128}},
        {"QuarnDefaultCubeArray", 1, 1, 4, 8, false, false, 61, {128, 128, 128, 128, 128}},
        {"QuarnDefaultCube", 1, 1, 4, 8, false, true, 61, {128, 128, 128, 128}},
        {"QuarnNHxRoughness", 256, 64, 21, 21, false, true, 125, {0, 0}},
    };
    for (int32_t space : {1, 0})
    {
        // The colour space has to be set before Init, because the formats are chosen while the
        // textures are made.
        SetColorSpace(space);
        GeneratedTextures::Init();
        for (const Row& row : rows)
        {
            Texture* texture = FindGeneratedTexture(row.name);
            // A fatal check, since the lines below and FormatOf dereference the texture.
            ASSERT_NE(texture, nullptr) << row.name;
            EXPECT_EQ(texture->GetDataWidth(), row.width) << row.name;
            EXPECT_EQ(texture->GetDataHeight(), row.height) << row.name;
            EXPECT_EQ(FormatOf(row.name), space == 1 ? row.linearFormat : row.gammaFormat) << row.name << " in space " << space;
            EXPECT_EQ(texture->HasMipLevels(), row.mips) << row.name;
            // A row counts as clamped only when both wrapU and wrapW are 1; with either one
            // different the left side is false and matches a row whose clamp is false.
            EXPECT_EQ(texture->GetTextureSettings().wrapU == 1 && texture->GetTextureSettings().wrapW == 1, row.clamp) << row.name;
            EXPECT_EQ(texture->GetHideFlags(), row.hideFlags) << row.name;
            EXPECT_EQ(texture->GetMemoryLabel().identifier, 56) << row.name;
            const uint8_t* pixels = Pixels(row.name);
            ASSERT_NE(pixels, nullptr) << row.name;
            EXPECT_EQ(std::vector<int>(pixels, pixels + row.firstTexel.size()), row.firstTexel) << row.name;
        }
    }
    // The accessors must hand out the textures of the latest Init, here the one made in space 0,
    // and not those of the first round.
    EXPECT_EQ(GetBuiltinBlackTextureID(), FindGeneratedTexture("QuarnBlack")->GetTextureID());
    EXPECT_EQ(GetBuiltinBlackCubeTexture(), FindGeneratedTexture("QuarnBlackCube"));
}

TEST_F(GeneratedTexturesTest, TheRandomRotationFollowsTheSequenceAcrossInits)
{
    // Puts the sequence back to its start. Without it the four expected bytes would depend on how
    // many times earlier tests had called Init.
    GeneratedTextures::RestartRandomForTests();
    GeneratedTextures::Init();
    const uint8_t* first = Pixels("QuarnRandomRotation");
    // The first and last bytes agree and the middle two add up to 255, as the cosine and the two
    // opposite sines of a 2 x 2 rotation do once mapped from -1..1 to bytes.
    EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{17, 192, 63, 17}));
    // All 1024 bytes are copied out before the second Init, because the pointer belongs to the
    // texture made by the first one.
    const std::vector<int> before(first, first + 16 * 16 * 4);
    GeneratedTextures::Init();
    const uint8_t* again = Pixels("QuarnRandomRotation");
    EXPECT_NE(std::vector<int>(again, again + 16 * 16 * 4), before) << "the second Init continues the sequence";
}

TEST_F(GeneratedTexturesTest, LookupsFollowTheirEndRulesAndAnUnusableAttenuationFormatFallsBack)
{
    GeneratedTextures::Init();
    // The table holds 1024 values of 16 bits. It starts at the full 65535 and is exactly 0 in its
    // last entry, while the entry just before that is still above 0.
    const uint16_t* attenuation = reinterpret_cast<const uint16_t*>(Pixels("QuarnAttenuation"));
    EXPECT_EQ(attenuation[0], 65535);
    EXPECT_EQ(attenuation[1023], 0);
    EXPECT_GT(attenuation[1022], 0);
    // Also 16-bit values, 256 to a row, so row r and column c are at r * 256 + c. Index 4 * 256 +
    // 255 is the last column of row 4.
    const uint16_t* lookup = reinterpret_cast<const uint16_t*>(Pixels("QuarnNHxRoughness"));
    // The last column fades out towards roughness 0 (rows 0-3), unscaled from row 4.
    EXPECT_EQ(lookup[255], 0);
    // Row 1 is already above 0 but still below row 2, so the fade rises row by row instead of
    // switching on at once.
    EXPECT_GT(lookup[256 + 255], 0);
    EXPECT_LT(lookup[256 + 255], lookup[2 * 256 + 255]);
    // With the fade over, the last column is higher than its left neighbour.
    EXPECT_GT(lookup[4 * 256 + 255], lookup[4 * 256 + 254]);

    // Init reads this capability when it makes the attenuation texture, so the change needs
    // another Init to show. The capture starts after the first Init and so counts only what the
    // second one logs.
    GetGraphicsCaps().attenuationFormat = 8;
    ScopedLogCapture capture;
    GeneratedTextures::Init();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_EQ(capture.Entry(0).message, "TextureFormat 8 is not supported as attenuation texture, falling back to Alpha8");
    EXPECT_EQ(FormatOf("QuarnAttenuation"), 54u);
}

TEST_F(GeneratedTexturesTest, DefaultsPerDimensionFollowTheDeviceFeatures)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Cleared before Init, which makes the 3D, 2D array and cube array defaults only for a device
    // that has the matching feature.
    caps.has3DTexture = caps.hasTextureArrays = caps.hasCubeArrayTextures = false;
    EXPECT_EQ(GetDefaultTextureIDForDimension(2), 0u) << "nothing before Init";
    GeneratedTextures::Init();
    for (const char* name : {"QuarnDefault3D", "QuarnDefault2DArray", "QuarnDefaultCubeArray"})
        EXPECT_EQ(FindGeneratedTexture(name), nullptr) << name;
    const TextureID default2D = FindGeneratedTexture("QuarnDefault2D")->GetTextureID();
    EXPECT_EQ(GetDefaultTextureIDForDimension(0), 0u);
    // Dimension 1 shares the 2D default, whereas dimension 0 has none and gives 0.
    EXPECT_EQ(GetDefaultTextureIDForDimension(1), default2D);
    EXPECT_EQ(GetDefaultTextureIDForDimension(3), 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(4), FindGeneratedTexture("QuarnDefaultCube")->GetTextureID());
    const ShaderTextureProperty& alternate = GetDefaultTexturePropertyValue(3, true);
    EXPECT_EQ(&alternate, &GetDefaultTexturePropertyValue(2, true));
    EXPECT_EQ(alternate.textureID, int32_t(default2D));
    EXPECT_EQ(alternate.flag, 1);
    EXPECT_EQ(GetDefaultTexturePropertyValue(5, true).textureID, 0);
    EXPECT_EQ(GetDefaultTexturePropertyValue(1, false).textureID, 0) << "dimension 1 is assigned before its default is set";
    EXPECT_EQ(GetDefaultTexturePropertyValue(4, false).textureID, int32_t(FindGeneratedTexture("QuarnDefaultCube")->GetTextureID()));
}
// A global because the listener is a plain function and has no other place to leave its result.
std::vector<BuiltinTextureServiceCall> gCallsAtLookupUpload;

// Called for each device call while it is set. The upload is recognised by its line's first word
// and by its size; the spaces around 256 64 keep the 256 x 2 ramp and the 64 x 64 halo from
// matching.
void RecordAtLookupUpload(const GfxDeviceCall& call)
{
    // The specular lookup, 256 x 64, is the one texture made after the dither masks.
    const std::string line = call.line.c_str();
    if (line.rfind("UploadTexture2D", 0) == 0 && line.find(" 256 64 ") != std::string::npos)
    {
        const dynamic_array<BuiltinTextureServiceCall>& calls = GetRecordedBuiltinTextureServiceCalls();
        // Copied rather than referenced, since the recorded list goes on growing and would hold
        // the publishing call as well by the time it is checked.
        gCallsAtLookupUpload.assign(calls.begin(), calls.end());
    }
}

TEST_F(GeneratedTexturesTest, TheDitherMasksComeBeforeTheSpecularLookupAndThePublishingLast)
{
    // Calls recorded by earlier tests would otherwise appear in both comparisons.
    ClearRecordedBuiltinTextureServiceCalls();
    gCallsAtLookupUpload.clear();
    Device().SetCallListener(&RecordAtLookupUpload);
    GeneratedTextures::Init();
    // Taken off before the checks so that no later device call can reach the function and replace
    // the snapshot.
    Device().SetCallListener(nullptr);
    // Exactly one call at this moment proves both halves of the order: the masks have been made,
    // and nothing has been published yet.
    EXPECT_EQ(gCallsAtLookupUpload, std::vector<BuiltinTextureServiceCall>{BuiltinTextureServiceCall::kCreateDitherMasks});
    const dynamic_array<BuiltinTextureServiceCall>& calls = GetRecordedBuiltinTextureServiceCalls();
    EXPECT_EQ(std::vector<BuiltinTextureServiceCall>(calls.begin(), calls.end()),
              (std::vector<BuiltinTextureServiceCall>{BuiltinTextureServiceCall::kCreateDitherMasks,
                                                      BuiltinTextureServiceCall::kPublishBuiltinTextures}));
    ClearRecordedBuiltinTextureServiceCalls();
}

TEST_F(GeneratedTexturesTest, TheRenderSettingsClassCallbacksMakeAndForgetThem)
{
    RenderSettings::PostInitializeClass();
    Texture2D* white = GetBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_STREQ(white->GetName(), "QuarnWhite");
    RenderSettings::CleanupClass();
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(GetDefaultTextureIDForDimension(2), 0u);
    // The white pointer is still used after CleanupClass. That holds only because the cleanup
    // drops the references and leaves the object alive.
    EXPECT_NE(Object::IDToPointer(white->GetInstanceID()), nullptr) << "forgotten, not destroyed";
    ClearRecordedBuiltinTextureServiceCalls();
}
} // namespace GeneratedTexturesTesting
