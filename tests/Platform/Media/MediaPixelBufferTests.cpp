// A pixel buffer's backing: a lock fills the rows from it, an unlock after a
// write hands them back, a read-only unlock does not, and a detached backing
// is not called again.
#include <gtest/gtest.h>
#include "Platform/Media/MediaPixelBuffer.h"

namespace
{
// Filled by both callbacks through the backing's context pointer, so it has to stay alive while
// the backing is attached.
struct BackingLog
{
    int reads = 0;
    int writes = 0;
    uint8_t written = 0;
};

void ReadSeven(void* context, MediaPixelBuffer& buffer)
{
    ++static_cast<BackingLog*>(context)->reads;
    // Marks the first byte, so a test can see whether a lock refilled the rows.
    buffer.GetBaseAddress()[0] = 7;
}

void NoteWrite(void* context, const MediaPixelBuffer& buffer)
{
    BackingLog& log = *static_cast<BackingLog*>(context);
    ++log.writes;
    log.written = buffer.GetBaseAddress()[0];
}

TEST(MediaPixelBufferTest, LocksReadTheBackingAndWritingUnlocksHandTheRowsBack)
{
    MediaPixelBuffer* buffer = MediaPixelBuffer::Create(2, 2, kMediaPixelFormat32BGRA);
    ASSERT_NE(buffer, nullptr);
    BackingLog log;
    MediaPixelBufferBacking backing;
    backing.read = &ReadSeven;
    backing.write = &NoteWrite;
    backing.context = &log;
    buffer->SetBacking(backing);
    EXPECT_TRUE(buffer->HasBacking());

    buffer->LockBaseAddress(kMediaPixelBufferLockReadOnly);
    EXPECT_EQ(buffer->GetBaseAddress()[0], 7);
    buffer->UnlockBaseAddress(kMediaPixelBufferLockReadOnly);
    EXPECT_EQ(log.writes, 0) << "a read-only lock leaves the backing alone";

    // Locking reads again and puts 7 back in the first byte, so the 42 has to be written after the
    // lock to survive.
    buffer->LockBaseAddress(0);
    buffer->GetBaseAddress()[0] = 42;
    buffer->UnlockBaseAddress(0);
    EXPECT_EQ(log.reads, 2);
    EXPECT_EQ(log.writes, 1);
    EXPECT_EQ(log.written, 42);

    // An empty backing detaches the old one. The counts then stay at 2 reads and 1 write, and a
    // read that still happened would show as 7 in place of 42.
    buffer->SetBacking(MediaPixelBufferBacking());
    EXPECT_FALSE(buffer->HasBacking());
    buffer->LockBaseAddress(0);
    buffer->UnlockBaseAddress(0);
    EXPECT_EQ(log.reads, 2);
    EXPECT_EQ(log.writes, 1);
    EXPECT_EQ(buffer->GetBaseAddress()[0], 42) << "the rows keep what they last held";
    buffer->Release();
}
} // namespace
