/*
 * Checks a map from resource ids to pointers that is split into pages of 1024 ids, each made when
 * an id in it is first stored. The first test walks the id range and its limits on one thread. The
 * other two race threads against each other, first on making a page and then on replacing records
 * while they are read.
 */
#include <thread>
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "tests/Support/LogCapture.h"

TEST(GfxResourceIDMap, PagesAreMadeOnFirstStoreAndOutOfRangeIdsAreReported)
{
    GfxResourceIDMap map;
    // The map stores bare pointers and does not own them, so locals can serve as resources.
    int first = 0, second = 0;
    EXPECT_EQ(map.GetResource(5), nullptr);
    EXPECT_EQ(map.GetPageCountInUse(), 0u);
    map.SetResource(5, &first);
    // 1029 is 1024 + 5: the same slot as id 5 but in the second page, so mixing up the two would
    // show.
    map.SetResource(1029, &second);
    EXPECT_EQ(map.GetPageCountInUse(), 2u);
    map.SetResource(6, &second);
    EXPECT_EQ(map.GetPageCountInUse(), 2u);
    EXPECT_EQ(map.GetResource(5), &first);
    EXPECT_EQ(map.GetResource(1029), &second);
    map.SetResource(GfxResourceIDMap::kMaxID, &first);
    EXPECT_EQ(map.GetResource(GfxResourceIDMap::kMaxID), &first);
    map.SetResource(0, &first);
    EXPECT_EQ(map.GetResource(0), &first);

    // Starts after the valid calls, so only the two out-of-range ids are counted.
    ScopedLogCapture capture;
    EXPECT_EQ(map.GetResource(1048576), nullptr);
    map.SetResource(1048577, &first);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
    EXPECT_EQ(capture.Entry(1).message, "Resource ID out of range in SetResource: 1048577 (max is 1048575)");
    EXPECT_EQ(capture.Entry(0).file, "Runtime/GfxDevice/GfxResourceIDMap");

    map.FreeAllPages();
    EXPECT_EQ(map.GetResource(5), nullptr);
    EXPECT_EQ(map.GetPageCountInUse(), 0u);
}

TEST(GfxResourceIDMap, TwoThreadsStoringIntoOneNewPageMakeItOnce)
{
    GfxResourceIDMap map;
    int records[2] = {};
    // Ids 2048 and 2049 are slots 0 and 1 of one page. If each thread kept a page of its own, one
    // record would be lost.
    std::thread first([&] { map.SetResource(2048, &records[0]); });
    std::thread second([&] { map.SetResource(2049, &records[1]); });
    first.join();
    second.join();
    EXPECT_EQ(map.GetPageCountInUse(), 1u);
    EXPECT_EQ(map.GetResource(2048), &records[0]);
    EXPECT_EQ(map.GetResource(2049), &records[1]);
}

namespace
{
// A reader on another thread sees either no record or a whole one: the
// record's contents are written before it is stored and read after it is
// loaded (the thread sanitizer build checks the ordering).
TEST(GfxResourceIDMap, AReaderSeesWholeRecordsWhileAWriterReplacesThem)
{
    struct Record
    {
        uint32_t id;
        // Holds the complement of id, so a half-written record does not match.
        uint32_t check;
    };
    constexpr uint32_t kIdMapRaceIds = 64;
    constexpr uint32_t kIdMapRaceRounds = 200;
    GfxResourceIDMap map;
    // A separate record for each id and round, 12800 in all, so the writer never changes one the
    // reader may still hold.
    std::vector<Record> records(kIdMapRaceIds * kIdMapRaceRounds);
    std::atomic<bool> done{false};
    std::atomic<uint32_t> torn{0};
    std::thread reader([&] {
        while (!done.load(std::memory_order_relaxed))
        {
            for (uint32_t id = 0; id < kIdMapRaceIds; ++id)
            {
                // Slot 7 of a different page for each id, so the reader also meets pages while
                // they are being made.
                const Record* record = static_cast<const Record*>(map.GetResource(id * 1024 + 7));
                if (record && (record->id != id || record->check != ~id))
                    ++torn;
            }
        }
    });
    for (uint32_t round = 0; round < kIdMapRaceRounds; ++round)
    {
        for (uint32_t id = 0; id < kIdMapRaceIds; ++id)
        {
            Record& record = records[round * kIdMapRaceIds + id];
            // Must be filled before SetResource publishes the pointer.
            record = Record{id, ~id};
            map.SetResource(id * 1024 + 7, &record);
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0u);
    EXPECT_EQ(map.GetPageCountInUse(), kIdMapRaceIds);
}
} // namespace
