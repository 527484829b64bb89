// The Crunch layer on its own: which blobs it begins on, that it has no
// information for any of them, and how a decoder is put behind it.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/TextureCodecs/CrunchDecoder.h"

namespace CrunchDecoderTests
{
TEST(CrunchDecoder, BeginsOnBlobsLargerThan61BytesAndKnowsNothingOfThem)
{
    std::vector<uint8_t> blob(1024, 0xC3);
    EXPECT_EQ(CrunchUnpackBegin(nullptr, 1024), nullptr);
    // 61 bytes is the largest size refused, and the loop below starts at 62, the smallest
    // accepted.
    EXPECT_EQ(CrunchUnpackBegin(blob.data(), 61), nullptr);
    for (uint32_t size : {62u, 1024u})
    {
        CrunchContext* context = CrunchUnpackBegin(blob.data(), size);
        ASSERT_NE(context, nullptr) << size;
        CrunchTextureInfo info;
        EXPECT_FALSE(CrunchGetTextureInfo(context, &info));
        void* destinations[1] = {blob.data()};
        EXPECT_FALSE(CrunchUnpackLevel(context, destinations, 1, 1024, 16, 0));
        // Ending succeeds even though no information or level could be had from the context.
        EXPECT_TRUE(CrunchUnpackEnd(context));
    }
    EXPECT_FALSE(CrunchUnpackEnd(nullptr));
    CrunchTextureInfo info;
    EXPECT_FALSE(CrunchGetTextureInfo(nullptr, &info));
}

int32_t gCrunchDecoderTestInfos = 0;

TEST(CrunchDecoder, ADecoderPutInPlaceAnswersUntilTheBuiltInOneReturns)
{
    // The counter's address serves as an opaque handle: it is only passed around and compared,
    // never read as a context. Being static, it can be returned by a lambda without a capture.
    static CrunchContext* const kContext = reinterpret_cast<CrunchContext*>(&gCrunchDecoderTestInfos);
    const CrunchDecoder answering{[](const void*, uint32_t) { return kContext; },
                                  [](CrunchContext*, CrunchTextureInfo* info) {
                                      ++gCrunchDecoderTestInfos;
                                      info->width = 32;
                                      return true;
                                  },
                                  [](CrunchContext*, void**, uint32_t, uint32_t, uint32_t, uint32_t) { return true; },
                                  [](CrunchContext*) { return true; }};
    std::vector<uint8_t> blob(64);
    gCrunchDecoderTestInfos = 0;
    // The layer keeps the pointer and not a copy, as the later exchange returns the same address.
    // The decoder is a local, so it has to be replaced before this test ends.
    const CrunchDecoder* builtIn = SetCrunchDecoder(&answering);
    CrunchTextureInfo info;
    EXPECT_EQ(CrunchUnpackBegin(blob.data(), 64), kContext);
    // The layer checks the record's size before asking.
    info.structSize = 36;
    EXPECT_FALSE(CrunchGetTextureInfo(kContext, &info));
    info.structSize = sizeof(CrunchTextureInfo);
    EXPECT_TRUE(CrunchGetTextureInfo(kContext, &info));
    EXPECT_EQ(info.width, 32u);
    // Two requests but one call: the record with size 36 was turned away before the decoder saw
    // it.
    EXPECT_EQ(gCrunchDecoderTestInfos, 1);
    EXPECT_TRUE(CrunchUnpackEnd(kContext));
    // Null puts the built-in decoder back, and each exchange returns the one that was in place, so
    // the second call returns the built-in one.
    EXPECT_EQ(SetCrunchDecoder(nullptr), &answering);
    EXPECT_EQ(SetCrunchDecoder(nullptr), builtIn);
}
} // namespace CrunchDecoderTests
