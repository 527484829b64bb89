// The GPU texture updater: the format each output's destination takes, and a
// wrapper's release that frees the updater once and never the atlas pixels.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "Platform/GI/GIAllocation.h"
#include "Runtime/GI/Realtime/GIIrradianceFormat.h"
#include "Runtime/GI/Realtime/QuarnGPUTexture.h"
#include "Runtime/GI/Realtime/QuarnGPUTextureUpdater.h"

namespace QuarnGPUTextureUpdaterTests
{
// Counts the frees of each tag on top of the heap allocator.
class CountingAllocator : public GIHeapAllocator
{
public:
    // Counts by the tag's text, then hands the block on, so memory is still really released while
    // the test watches.
    void Free(void* block, const char* tag) override
    {
        // A tag that was not freed has no entry at all, which lets the test compare the whole map
        // instead of single counts.
        ++frees[tag];
        GIHeapAllocator::Free(block, tag);
    }
    std::map<std::string, int> frees;
};

TEST(QuarnGPUTextureUpdater, EachOutputTakesOnlyItsOwnFormat)
{
    struct Case
    {
        int32_t outputIndex;
        int32_t irradianceFormat;
        int32_t accepted;
    };
    // Both the output and the irradiance format decide: RGB9E5 irradiance gives directionality
    // RGBA8 all the same, and RGBM irradiance is stored in RGBA8 too.
    const Case cases[] = {{kGIOutputIrradiance, kGIIrradianceFormatRGB9E5, kGITextureFormatRGB9E5},
                          {kGIOutputDirectionality, kGIIrradianceFormatRGB9E5, kGITextureFormatRGBA8},
                          {kGIOutputIrradiance, kGIIrradianceFormatRGBM, kGITextureFormatRGBA8}};
    for (const Case& test : cases)
    {
        const int32_t format = QuarnGPUTextureUpdater::TextureFormatFor(test.outputIndex, test.irradianceFormat);
        QuarnGPUTextureUpdater* updater = QuarnGPUTextureUpdater::Create(format, 16, 2, 2, nullptr, 1, test.outputIndex);
        ASSERT_NE(updater, nullptr);
        // The candidate 0 matches no accepted value in the table, so an updater that accepts
        // everything fails here.
        for (int32_t candidate : {int32_t(kGITextureFormatRGBA8), int32_t(kGITextureFormatRGB9E5), 0})
            EXPECT_EQ(updater->IsFormatCompatible(candidate), candidate == test.accepted) << test.outputIndex << " " << candidate;
        updater->Release();
    }
}

TEST(QuarnGPUTextureUpdater, ItsTextureFreesItOnceAndLeavesTheAtlasPixels)
{
    CountingAllocator allocator;
    GIAllocator& previous = GetGIAllocator();
    // Installed before either object is created, so that both are allocated and freed through the
    // same allocator.
    SetGIAllocator(&allocator);
    std::vector<uint32_t> atlas(16, 0x12345678);
    QuarnGPUTextureUpdater* updater = QuarnGPUTextureUpdater::Create(kGITextureFormatRGB9E5, 16, 2, 2, atlas.data() + 5, 1, 0);
    ASSERT_NE(updater, nullptr);
    // The pointer lies five texels inside the vector's block, so it is borrowed memory that could
    // not be freed on its own.
    EXPECT_EQ(updater->GetTextureData(), atlas.data() + 5);
    EXPECT_EQ(updater->GetRowPitch(), 16);
    QuarnGPUTexture* texture = QuarnGPUTexture::Create(updater);
    ASSERT_NE(texture, nullptr);
    // Only the wrapper is released; the updater has to go with it.
    texture->Release();
    SetGIAllocator(&previous);
    // Equality of the whole map also rules out a free under some third tag.
    EXPECT_EQ(allocator.frees, (std::map<std::string, int>{{"QuarnGPUTexture this", 1}, {"QuarnGPUTextureUpdater this", 1}}));
    EXPECT_EQ(atlas[5], 0x12345678u) << "the pixels stay the atlas's";
}
}
