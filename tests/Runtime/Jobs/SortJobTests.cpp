/*
 * Sorts ranges through ScheduleSortJob and compares them with the standard algorithms. The data
 * belongs to the test, which leaves it alone between scheduling and SyncFence. Ranges of zero or
 * one element must give a fence that names no group.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Jobs/SortJob.h"

namespace
{
struct Record
{
    int32_t key;
    int32_t order;
};

// Three words of state: which field, its direction and a modulus.
struct ByKeyModulo
{
    // Held by pointer, so the modulus must stay alive until the job has finished; the test uses a
    // static.
    const int32_t* modulus;
    int64_t descending;
    int64_t unused;
    bool operator()(const Record& a, const Record& b) const
    {
        const int32_t ka = a.key % *modulus;
        const int32_t kb = b.key % *modulus;
        if (ka != kb)
            return descending ? ka > kb : ka < kb;
        // The order values are unique, so no two records compare equal and only one sorted result
        // exists. That allows an element by element comparison with std::sort.
        return a.order < b.order;
    }
};
}

TEST(SortJob, SortsWithTheComparatorsStateOnAJob)
{
    ASSERT_NE(GetJobQueue(), nullptr);
    std::vector<Record> records;
    // The keys repeat every 1000 records and then shrink to at most 97 remainders, so ties are
    // plentiful.
    for (int32_t i = 0; i < 5000; ++i)
        records.push_back(Record{(i * 7919) % 1000, i});
    std::vector<Record> expected = records;
    static const int32_t kModulus = 97;
    const ByKeyModulo less{&kModulus, 1, 0};
    std::sort(expected.begin(), expected.end(), less);

    JobFence fence = ScheduleSortJob(records.data(), records.data() + records.size(), less);
    SyncFence(fence);
    for (size_t i = 0; i < records.size(); ++i)
    {
        ASSERT_EQ(records[i].key, expected[i].key) << i;
        ASSERT_EQ(records[i].order, expected[i].order) << i;
    }
}

TEST(SortJob, ShortRangesScheduleNothing)
{
    int32_t one[1] = {5};
    const auto less = [](int32_t a, int32_t b) { return a < b; };
    EXPECT_FALSE(ScheduleSortJob(one, one, less).NamesGroup());
    EXPECT_FALSE(ScheduleSortJob(one, one + 1, less).NamesGroup());
    EXPECT_EQ(one[0], 5);
}

TEST(SortJob, ManyJobsAtOnceEachSortTheirOwnRange)
{
    constexpr int kJobs = 16;
    std::vector<std::vector<int32_t>> ranges(kJobs);
    std::vector<JobFence> fences(kJobs);
    for (int j = 0; j < kJobs; ++j)
    {
        // 31 and 301 share no factor, so the 300 values within one range are distinct.
        for (int32_t i = 0; i < 300; ++i)
            ranges[j].push_back((i * 31 + j * 17) % 301);
        fences[j] = ScheduleSortJob(ranges[j].data(), ranges[j].data() + ranges[j].size(), [](int32_t a, int32_t b) { return a > b; });
    }
    for (int j = 0; j < kJobs; ++j)
    {
        SyncFence(fences[j]);
        EXPECT_TRUE(std::is_sorted(ranges[j].begin(), ranges[j].end(), [](int32_t a, int32_t b) { return a > b; })) << j;
    }
}
