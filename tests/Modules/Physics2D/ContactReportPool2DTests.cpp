// The contact report pool: the first report takes a small chunk, not a
// megabyte; chunks double up to the pool's limit; freed records are reused
// without new chunks.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/Physics2D/ContactReportPool2D.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace ContactReportPool2DTests
{
TEST(ContactReportPool2D, TheFirstReportTakesAFewRecordsChunksDoubleUpToTheLimitAndFreedRecordsAreReused)
{
    ContactReportPool2D pool(kMemPhysics2D, ContactReportPool2D::kMaximumRecordsPerChunk);
    const uint64_t before = GetMemoryManager()->GetTotalAllocatedMemory();
    std::vector<ContactReport2D*> reports = {pool.Allocate()};
    EXPECT_LT(GetMemoryManager()->GetTotalAllocatedMemory() - before, 64u * 1024u) << "one touching pair";
    EXPECT_EQ(pool.GetRecordCapacity(), 4u);

    while (reports.size() < 600)
        reports.push_back(pool.Allocate());
    // 4, 8, 16, 32, 64, 128, then chunks of the limit.
    EXPECT_EQ(pool.GetChunkCount(), 8u);
    EXPECT_EQ(pool.GetRecordCapacity(), 4u + 8u + 16u + 32u + 64u + 128u + 255u + 255u);
    for (ContactReport2D* report : reports)
        pool.Free(report);
    for (size_t i = 0; i < 600; ++i)
        reports[i] = pool.Allocate();
    EXPECT_EQ(pool.GetChunkCount(), 8u) << "freed records are reused";
    for (ContactReport2D* report : reports)
        pool.Free(report);
}
} // namespace ContactReportPool2DTests
