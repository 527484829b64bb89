// The null solver's albedo side: buffers laid out with their kind and count,
// images turned into every sample point's mean colour, a material's emission
// made dynamic and coloured, and the refusals that leave a buffer untouched.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Platform/GI/GIAlbedoOperations.h"
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GISolverBuffers.h"
#include "Runtime/Math/Half.h"

namespace GIAlbedoOperationsTests
{
// Three sample points over two clusters.
struct AlbedoFixture
{
    AlbedoFixture()
    {
        // Both counts must be set before the Calc calls below, which derive their sizes from them.
        // Three sample points give 4 + 3 * 4 = 16 floats for the albedo, and two clusters give 4 +
        // 2 * 4 = 12 for the materials.
        workspace.firstParameter = 3;
        material.firstParameter = 2;
        materials.resize(CalcGIDynamicMaterialWorkspaceSize(material) / sizeof(float));
        albedo.resize(CalcGIAlbedoBufferSize(workspace) / sizeof(float));
        emissive.resize(CalcGIEmissiveBufferSize(workspace) / sizeof(float));
        // The size is in bytes and so is the vector, so nothing is divided here, unlike for the
        // float buffers above.
        lookup.resize(CalcGIMaterialGuidsLookupWorkspaceSize(material));
        // The buffers only become usable once the Create calls have filled in their headers, so
        // every test starts from buffers that were accepted.
        EXPECT_TRUE(CreateGIDynamicMaterialWorkspace(material, materials.data()));
        EXPECT_TRUE(CreateGIAlbedoBuffer(workspace, albedo.data()));
        EXPECT_TRUE(CreateGIEmissiveBuffer(workspace, emissive.data()));
    }
    // Skips the four floats of the header, then four floats per record: point 2 begins at float 4
    // + 2 * 4 = 12.
    const float* Point(const std::vector<float>& buffer, uint32_t point) const { return buffer.data() + 4 + point * 4; }

    GIInputWorkspace workspace;
    GIMaterialData material;
    std::vector<float> materials, albedo, emissive;
    std::vector<uint8_t> lookup;
};

TEST(GIAlbedoOperations, BuffersCarryTheirKindAndCountAndRefuseAnotherOfEither)
{
    AlbedoFixture fixture;
    EXPECT_EQ(fixture.albedo.size(), 4u + 3u * 4u) << "a 16-byte header, then a float record per sample point";
    EXPECT_EQ(fixture.materials.size(), 4u + 2u * 4u) << "one per cluster";
    EXPECT_EQ(GetGISolverBufferCount(fixture.albedo.data()), 3u);
    // The right kind and count give the entries. Each of the next three calls spoils one thing:
    // the count, the kind, then the buffer itself.
    EXPECT_NE(GetGISolverBufferEntries(fixture.albedo.data(), kGIBufferAlbedo, 3), nullptr);
    EXPECT_EQ(GetGISolverBufferEntries(fixture.albedo.data(), kGIBufferAlbedo, 2), nullptr);
    EXPECT_EQ(GetGISolverBufferEntries(fixture.albedo.data(), kGIBufferEmissive), nullptr);
    EXPECT_EQ(GetGISolverBufferEntries(static_cast<void*>(nullptr), kGIBufferAlbedo), nullptr);
    EXPECT_FALSE(CreateGIAlbedoBuffer(fixture.workspace, nullptr));
    // The copy starts behind the header, so only the records are checked: a new buffer has to hold
    // zeros there.
    for (float value : std::vector<float>(fixture.albedo.begin() + 4, fixture.albedo.end()))
        EXPECT_EQ(value, 0.0f);
}

TEST(GIAlbedoOperations, AnImageGivesEverySamplePointItsMeanColourScaled)
{
    AlbedoFixture fixture;
    // Two texels in a row of 12 bytes: (255, 0, 51, 255) and (0, 0, 153, 255).
    const uint8_t texels[12] = {255, 0, 51, 255, 0, 0, 153, 255, 7, 7, 7, 7};
    // A row of two texels takes 8 of its 12 bytes, and the four sevens behind them are padding
    // that must not enter the mean. Red is (255 + 0) / 2 / 255 = 0.5, scaled by 2 to 1.0. Blue is
    // (51 + 153) / 2 / 255 = 0.4, scaled to 0.8.
    const GIBufferTextureDesc image{2, 1, 12, kGITexelRGBA8, texels};
    ASSERT_TRUE(InitialiseGIAlbedoBufferFromTexture(fixture.materials.data(), fixture.material, image, 2.0f, fixture.albedo.data()));
    for (uint32_t point = 0; point < 3; ++point)
    {
        EXPECT_FLOAT_EQ(fixture.Point(fixture.albedo, point)[0], 1.0f) << point;
        EXPECT_FLOAT_EQ(fixture.Point(fixture.albedo, point)[1], 0.0f) << point;
        EXPECT_FLOAT_EQ(fixture.Point(fixture.albedo, point)[2], 0.8f) << point;
        EXPECT_FLOAT_EQ(fixture.Point(fixture.albedo, point)[3], 1.0f) << "alpha is not scaled";
    }

    // Refusals write nothing.
    const std::vector<float> before = fixture.albedo;
    struct Case
    {
        GIBufferTextureDesc image;
        void* buffer;
        const char* what;
    };
    // Each row spoils one argument of a call that would otherwise pass. The pitch of 7 is one byte
    // less than the 8 that two RGBA8 texels need.
    const Case refused[] = {
        {{2, 1, 7, kGITexelRGBA8, texels}, fixture.albedo.data(), "a row pitch shorter than a row"},
        {{2, 1, 12, kGITexelRGBAHalf, texels}, fixture.albedo.data(), "half floats into the albedo"},
        {{2, 1, 12, kGITexelRGBA8, nullptr}, fixture.albedo.data(), "no texels"},
        {{-1, 1, 12, kGITexelRGBA8, texels}, fixture.albedo.data(), "a negative size"},
        {{2, 1, 12, kGITexelRGBA8, texels}, fixture.emissive.data(), "the emissive buffer"},
    };
    // The scale is 1 here and was 2 above, so a call that wrongly got through would leave red at
    // 0.5 instead of 1.0 and show up in the comparison with the copy.
    for (const Case& test : refused)
        EXPECT_FALSE(InitialiseGIAlbedoBufferFromTexture(fixture.materials.data(), fixture.material, test.image, 1.0f, test.buffer))
            << test.what;
    // The workspace was created for two clusters, so material data with a count of 5 does not
    // belong to it.
    GIMaterialData otherMaterial;
    otherMaterial.firstParameter = 5;
    EXPECT_FALSE(InitialiseGIAlbedoBufferFromTexture(fixture.materials.data(), otherMaterial, image, 1.0f, fixture.albedo.data()))
        << "a workspace of other material data";
    EXPECT_EQ(fixture.albedo, before);
}

TEST(GIAlbedoOperations, ADynamicEmissiveColourStandsInForTheImagesEmissionOfItsClusters)
{
    AlbedoFixture fixture;
    // These values are exact in half precision, so the conversion adds no error to the comparisons
    // below.
    const uint16_t half[4] = {FloatToHalf(0.5f), FloatToHalf(0.25f), FloatToHalf(0.0f), FloatToHalf(1.0f)};
    const GIBufferTextureDesc image{1, 1, 8, kGITexelRGBAHalf, half};
    ASSERT_TRUE(InitialiseGIEmissiveBufferFromTexture(fixture.materials.data(), fixture.material, image, 1.0f, fixture.emissive.data()));
    EXPECT_FLOAT_EQ(fixture.Point(fixture.emissive, 2)[0], 0.5f);

    const GIMaterialGuid guid{Hash128(1, 2), Hash128(3, 4)};
    const float red[3] = {1.0f, 0.0f, 0.0f};
    // The same call succeeds three lines further down. Only making the material dynamic lies
    // between, so that is what it depends on.
    EXPECT_FALSE(SetGIMaterialEmissiveColour(fixture.material, fixture.materials.data(), fixture.lookup.data(), guid, red))
        << "not dynamic yet";
    ASSERT_TRUE(InitialiseGIMaterialEmissiveAsDynamic(fixture.material, fixture.materials.data(), fixture.lookup.data(), guid));
    ASSERT_TRUE(SetGIMaterialEmissiveColour(fixture.material, fixture.materials.data(), fixture.lookup.data(), guid, red));
    // Setting the colour is given the material workspace but not the emissive buffer, so the
    // points change only with this update.
    ASSERT_TRUE(UpdateGIEmissiveBuffer(fixture.materials.data(), fixture.emissive.data()));
    for (uint32_t point = 0; point < 3; ++point)
    {
        // Red was 0.5 and green 0.25 from the image. Exactly 1 and 0 show that the colour replaces
        // the image's emission and is not added to it.
        EXPECT_FLOAT_EQ(fixture.Point(fixture.emissive, point)[0], 1.0f) << point;
        EXPECT_FLOAT_EQ(fixture.Point(fixture.emissive, point)[1], 0.0f) << point;
    }
    EXPECT_TRUE(UpdateGIAlbedoBuffer(fixture.materials.data(), fixture.albedo.data()));
    EXPECT_FALSE(UpdateGIEmissiveBuffer(fixture.materials.data(), fixture.albedo.data())) << "the albedo buffer is no emissive one";

    // A workspace without clusters can still be created, but no material can be made dynamic in
    // it.
    GIMaterialData noClusters;
    std::vector<float> empty(CalcGIDynamicMaterialWorkspaceSize(noClusters) / sizeof(float));
    ASSERT_TRUE(CreateGIDynamicMaterialWorkspace(noClusters, empty.data()));
    EXPECT_FALSE(InitialiseGIMaterialEmissiveAsDynamic(noClusters, empty.data(), fixture.lookup.data(), guid)) << "no cluster to find";
    EXPECT_FALSE(InitialiseGIMaterialEmissiveAsDynamic(fixture.material, fixture.materials.data(), nullptr, guid));
}
}
