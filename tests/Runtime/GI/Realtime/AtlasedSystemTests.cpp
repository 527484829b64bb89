// Output wrappers and atlased systems: an updater released once, atlas flags
// from the solution space, two atlas references given back.
#include <gtest/gtest.h>
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/QuarnGPUTexture.h"

namespace AtlasedSystemTests
{
// Counts releases instead of freeing anything, so the updater can live on the stack and a second
// release would show as 2.
class CountingUpdater : public GITextureUpdater
{
public:
    void Release() override { ++releases; }
    void* GetTextureData() override { return nullptr; }
    int32_t GetRowPitch() const override { return 0; }
    int32_t GetColorSpace() const override { return 1; }
    bool IsFormatCompatible(int32_t) const override { return true; }
    int releases = 0;
};

// Lets a test switch new output on and count how often it is handed over. Only irradiance is
// reported as valid, so dirty and valid can be told apart.
class FakeSolutionSpace : public GISolutionSpace
{
public:
    bool HasNewOutput() const override { return hasNew; }
    void HandOutput() override { ++handed; }
    bool IsOutputValid(GIOutputKind kind) const override { return kind == kGIOutputIrradiance; }
    bool hasNew = false;
    int handed = 0;
};

// Without an updater no wrapper is created. Otherwise releasing the wrapper passes exactly one
// release on to its updater.
TEST(QuarnGPUTexture, ReleasesItsUpdaterOnce)
{
    EXPECT_EQ(QuarnGPUTexture::Create(nullptr), nullptr);
    CountingUpdater updater;
    QuarnGPUTexture* texture = QuarnGPUTexture::Create(&updater);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureUpdater(), &updater);
    texture->Release();
    EXPECT_EQ(updater.releases, 1);
}

// The system lives in an inner block, because the references and updaters are given back when it
// is destroyed; the last three checks must come after that block.
TEST(AtlasedSystem, FlagsTheAtlasFromItsSolutionSpaceAndGivesBackTwoReferences)
{
    AtlasTextureRecord atlas;
    // Starts at 4 so that the two references given back leave 2 and the count does not reach zero.
    atlas.referenceCount = 4;
    CountingUpdater irradiance, directionality;
    FakeSolutionSpace space;
    {
        AtlasedSystem system;
        system.atlas = &atlas;
        system.outputs[0] = QuarnGPUTexture::Create(&irradiance);
        system.outputs[1] = QuarnGPUTexture::Create(&directionality);
        system.SetSolutionSpace(&space);

        system.UpdateTextures(); // no new output: nothing marked
        EXPECT_EQ(space.handed, 0);
        EXPECT_EQ(atlas.dirty[0].load(), 0);

        space.hasNew = true;
        system.UpdateTextures();
        EXPECT_EQ(space.handed, 1);
        EXPECT_EQ(atlas.dirty[0].load(), 1);
        EXPECT_EQ(atlas.dirty[1].load(), 1);
        EXPECT_EQ(atlas.valid[0].load(), 1);
        // Output 1 is dirty but not valid: new output marks both outputs, while validity is asked
        // for each kind.
        EXPECT_EQ(atlas.valid[1].load(), 0);
        // No third output was set, so its flag stays clear even with new output.
        EXPECT_EQ(atlas.dirty[2].load(), 0);
    }
    EXPECT_EQ(atlas.referenceCount.load(), 2);
    EXPECT_EQ(irradiance.releases, 1);
    EXPECT_EQ(directionality.releases, 1);
}
}
