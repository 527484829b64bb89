/*
 * Tests in-memory files from the storage up: first the two kinds of MemoryFileData, then
 * MemoryFile, which adds a mode and a position, then entries made by CreateMemoryFileEntry and
 * opened through a FileAccessor. The storage is reference counted: each creator or cloner calls
 * Release on its own reference, and a MemoryFile holds a further one. Reads and writes report how
 * many bytes they moved, and much of the checking concerns counts that are cut short at an end or
 * a capacity.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/SingleBlockMemoryFileData.h"

namespace
{
TEST(MultiBlocksMemoryFileData, SparseWriteAllocatesOnlyTheWrittenBlock)
{
    MultiBlocksMemoryFileData* data = static_cast<MultiBlocksMemoryFileData*>(CreateMultiBlocksMemoryFileData(kMemTest, 8192));
    const uint8_t one = 0x5A;
    // With blocks of 8192 bytes, offset 20000 falls in block 2, which starts at 16384. The size
    // becomes 20001, which needs 3 blocks, but only the one written to gets memory.
    EXPECT_EQ(data->Write(20000, 1, &one), 1u);
    EXPECT_EQ(data->GetSize(), 20001u);
    EXPECT_EQ(data->BlockCount(), 3u);
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));

    uint8_t buffer[10];
    memset(buffer, 0xFF, sizeof(buffer));
    // Block 0 has no memory, so the read has to fill in zeros itself. The buffer starts as 0xFF to
    // show that it really does.
    EXPECT_EQ(data->Read(0, 10, buffer), 10u);
    for (uint8_t byte : buffer)
        EXPECT_EQ(byte, 0);
    uint8_t last[4] = {};
    // Only offsets 19999 and 20000 lie below the size of 20001, so 2 of the 4 bytes are read.
    EXPECT_EQ(data->Read(19999, 4, last), 2u);
    EXPECT_EQ(last[1], 0x5A);
    EXPECT_EQ(data->Read(20001, 4, last), 0u);

    // A copy across block borders, then a contiguous view of it.
    std::string text(9000, 'q');
    // The range 8000 to 16999 crosses the borders at 8192 and 16384 and so touches all three
    // blocks. It ends below 20001, so the size does not change.
    EXPECT_EQ(data->Write(8000, text.size(), text.data()), text.size());
    void* view = nullptr;
    EXPECT_TRUE(data->Lock(&view));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(memcmp(static_cast<uint8_t*>(view) + 8000, text.data(), text.size()), 0);
    // The view spans blocks that are stored apart, so the pointer from Lock has to be handed back
    // through Unlock.
    data->Unlock(view);

    // The clone is taken before the shrink. Its size of 20001 and its last byte afterwards show
    // that it does not follow later changes to the source.
    MemoryFileData* clone = data->Clone();
    data->SetSize(100);
    EXPECT_EQ(data->GetSize(), 100u);
    EXPECT_EQ(data->BlockCount(), 1u);
    EXPECT_EQ(clone->GetSize(), 20001u);
    EXPECT_EQ(clone->Read(19999, 4, last), 2u);
    EXPECT_EQ(last[1], 0x5A);
    clone->Release();
    data->Release();
}

TEST(SingleBlockMemoryFileData, BorrowedBufferTakesOnlyWhatFits)
{
    uint8_t buffer[16] = {};
    // The last argument, false, leaves ownership of the buffer with the caller, which is why a
    // stack array can be used here.
    MemoryFileData* data = CreateSingleBlockMemoryFileData(kMemTest, buffer, sizeof(buffer), false);
    const char text[] = "0123456789";
    // From offset 10 only 6 of the 16 bytes remain, so 6 of the 10 are written and '5' lands in
    // buffer[15]. A borrowed buffer does not grow on Write; SetSize below is what moves the data
    // to other storage.
    EXPECT_EQ(data->Write(10, 10, text), 6u);
    EXPECT_EQ(memcmp(buffer + 10, "012345", 6), 0);
    EXPECT_EQ(data->Write(16, 1, text), 0u);
    EXPECT_EQ(data->Write(0, 0, text), 0u);
    EXPECT_EQ(data->GetSize(), 16u);
    // Growing copies out of the borrowed buffer, which stays untouched afterwards.
    data->SetSize(32);
    EXPECT_EQ(data->Write(20, 4, "wxyz"), 4u);
    EXPECT_EQ(buffer[15], '5');
    data->Release();

    // With a null buffer the given size of 8 is ignored and the data starts empty. It can then
    // grow on Write: 40 bytes at offset 4 give a size of 44, and the skipped first 4 bytes read as
    // zero.
    MemoryFileData* empty = CreateSingleBlockMemoryFileData(kMemTest, nullptr, 8, false);
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_EQ(empty->Write(4, 40, std::string(40, 'a').data()), 40u);
    EXPECT_EQ(empty->GetSize(), 44u);
    uint8_t head[4] = {1, 1, 1, 1};
    EXPECT_EQ(empty->Read(0, 4, head), 4u);
    EXPECT_EQ(head[0], 0);
    MemoryFileData* copy = empty->Clone();
    EXPECT_EQ(copy->GetSize(), 44u);
    copy->Release();
    empty->Release();
}

TEST(MemoryFile, ModesPositionsAndTheEnd)
{
    MemoryFileData* data = CreateMultiBlocksMemoryFileData(kMemTest);
    data->Write(0, 10, "0123456789");
    MemoryFile reader(kMemTest, data, kFileRead);
    data->Release(); // the file keeps it
    uint64_t bytes = 99;
    EXPECT_FALSE(reader.Write(1, "x", &bytes));
    EXPECT_EQ(bytes, 0u);
    char buffer[16];
    // Reading exactly at the end succeeds with 0 bytes, while starting beyond it, at 11 of 10, is
    // an error.
    EXPECT_TRUE(reader.ReadAt(10, 4, buffer, &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_FALSE(reader.ReadAt(11, 4, buffer, &bytes));
    // Seeking 4 back from the end of 10 gives position 6, so a request for 16 bytes returns the
    // remaining 4.
    EXPECT_TRUE(reader.Seek(-4, kSeekEnd));
    EXPECT_EQ(reader.Position(), 6u);
    EXPECT_TRUE(reader.Read(16, buffer, &bytes));
    EXPECT_EQ(std::string(buffer, bytes), "6789");
    EXPECT_TRUE(reader.Seek(0, kSeekEnd));
    EXPECT_EQ(reader.Position(), 10u);
    // Targets past the end or before the start are refused, as is an origin of 0, and a refused
    // seek leaves the position at 10.
    EXPECT_FALSE(reader.Seek(1, kSeekEnd));
    EXPECT_FALSE(reader.Seek(-11, kSeekEnd));
    EXPECT_FALSE(reader.Seek(0, 0));
    EXPECT_EQ(reader.Position(), 10u);
    EXPECT_FALSE(reader.Truncate(0));
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Read(1, buffer, &bytes));

    MemoryFile writer(kMemTest, nullptr, kFileWrite);
    EXPECT_TRUE(writer.Write(3, "abc", &bytes));
    EXPECT_EQ(writer.Position(), 3u);
    EXPECT_FALSE(writer.Read(1, buffer, &bytes)); // write-only
    EXPECT_TRUE(writer.Truncate(1));
    EXPECT_EQ(writer.Size(), 1u);
}

TEST(MemoryFile, WriteCutAtABorrowedCapacityFails)
{
    uint8_t buffer[16] = {};
    FileEntryData entry = CreateMemoryFileEntry(kMemTest, kFileReadWrite, buffer, sizeof(buffer), false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileReadWrite));
    uint64_t bytes = 0;
    // Only 6 bytes fit between offset 10 and the capacity of 16. The call reports failure because
    // the write is incomplete, yet those 6 bytes are stored and counted.
    EXPECT_FALSE(accessor.WriteAt(10, 10, "0123456789", &bytes));
    EXPECT_EQ(bytes, 6u);
    EXPECT_TRUE(accessor.WriteAt(0, 4, "head", &bytes));
    EXPECT_EQ(memcmp(buffer, "head", 4), 0);
    EXPECT_TRUE(accessor.Close());
}

TEST(MemoryFile, EntryForABufferReadsItAndDisposesOfEverythingOnClose)
{
    // The inner scope makes the accessor and the entry go away before the total is read again, so
    // memory still held by any of them would show up as a difference.
    const uint64_t before = GetMemoryManager()->GetTotalAllocatedMemory();
    {
        uint8_t* owned = static_cast<uint8_t*>(AllocateMemory(12, 16, kMemTest, kAllocateOptionNone, __FILE__, __LINE__));
        memcpy(owned, "hello memory", 12);
        // Passing true hands the buffer to the entry, so the test itself does not free it.
        FileEntryData entry = CreateMemoryFileEntry(kMemTest, kFileRead, owned, 12, true);
        EXPECT_EQ(entry.m_Handler, nullptr);
        EXPECT_STREQ(entry.Path(), "");
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileRead));
        EXPECT_EQ(accessor.Size(), 12u);
        char text[16];
        uint64_t bytes = 0;
        // Of the 12 bytes, 6 are left after offset 6, so the request for 16 yields "memory".
        EXPECT_TRUE(accessor.ReadAt(6, 16, text, &bytes));
        EXPECT_EQ(std::string(text, bytes), "memory");
        EXPECT_TRUE(accessor.Seek(-6, kSeekEnd));
        EXPECT_EQ(accessor.Position(), 6u);
    } // the accessor's close frees the adapter, the file and the buffer
    EXPECT_EQ(GetMemoryManager()->GetTotalAllocatedMemory(), before);
}
}
