// The raw upload handler: its private copy drained by chunks or reads.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"

namespace
{
TEST(UploadHandlerRaw, AnEmptyBodyHasNothingToSendAndIsComplete)
{
    UploadHandlerRaw* handler = UploadHandlerRaw::Create(nullptr, nullptr, 0);
    // The size goes in as the room asked for and comes back as what the chunk holds. Starting at
    // 1024 shows that an empty body writes 0 there and does not just leave it alone.
    uint64_t size = 1024;
    EXPECT_EQ(handler->GetChunk(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    uint8_t destination[4];
    // An empty body answers 0xFFFFFFFF, while a drained one answers 0, as the read test below
    // shows. A caller must tell the two apart.
    EXPECT_EQ(handler->Read(destination, 1, sizeof(destination)), 0xFFFFFFFFu);
    EXPECT_EQ(handler->GetData(), nullptr);
    EXPECT_EQ(handler->GetRemaining(), 0u);
    handler->Release();
}

TEST(UploadHandlerRaw, ChunksGiveWhatIsLeftAndRewindGivesItAllAgain)
{
    std::vector<uint8_t> body(100);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = uint8_t(i);
    UploadHandlerRaw* handler = UploadHandlerRaw::Create(nullptr, body.data(), body.size());
    body[0] = 99; // the handler keeps a copy
    uint64_t size = 1024;
    const uint8_t* chunk = handler->GetChunk(&size);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(chunk[0], 0);
    EXPECT_EQ(handler->GetPosition(), 0u) << "a chunk does not move the position";
    // Advance is what consumes: 100 - 40 leaves 60, and the next chunk starts at byte 40, whose
    // value equals its index.
    handler->Advance(40);
    size = 1024;
    chunk = handler->GetChunk(&size);
    EXPECT_EQ(size, 60u);
    EXPECT_EQ(chunk[0], 40);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.4f);
    handler->Advance(60);
    size = 1024;
    EXPECT_EQ(handler->GetChunk(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(handler->GetRemaining(), 0u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);

    handler->Rewind();
    EXPECT_EQ(handler->GetRemaining(), 100u);
    size = 10;
    chunk = handler->GetChunk(&size);
    EXPECT_EQ(size, 10u) << "a smaller ask stays";
    handler->Release();
}

TEST(UploadHandlerRaw, ReadCopiesAtMostWhatIsLeftAndThenNothing)
{
    const char text[] = "0123456789";
    UploadHandlerRaw handler(reinterpret_cast<const uint8_t*>(text), 10);
    char destination[16] = {};
    // The ask is element size times count, 2 * 3 = 6 bytes, and the result counts bytes.
    EXPECT_EQ(handler.Read(destination, 2, 3), 6u);
    EXPECT_EQ(memcmp(destination, "012345", 6), 0);
    EXPECT_EQ(handler.Read(destination, 1, 16), 4u);
    EXPECT_EQ(memcmp(destination, "6789", 4), 0);
    EXPECT_EQ(handler.Read(destination, 1, 16), 0u);
    handler.Rewind();
    // 2 * (2^64 - 1) does not fit 64 bits. The copy must still stop at the ten bytes left, which
    // the 16-byte destination can hold.
    EXPECT_EQ(handler.Read(destination, ~uint64_t(0), 2), 10u) << "an overflowing ask takes what is left";
    handler.SetContentType("text/plain");
    EXPECT_EQ(handler.GetContentType(), "text/plain");
}
} // namespace
