#include <thread>
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "tests/Support/LogCapture.h"

TEST(GfxResourceIDMap, PagesAreMadeOnFirstStoreAndOutOfRangeIdsAreReported)
{
    GfxResourceIDMap map;
    int first = 0, second = 0;
    EXPECT_EQ(map.GetResource(5), nullptr);
    EXPECT_EQ(map.GetPageCountInUse(), 0u);
    map.SetResource(5, &first);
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
    std::thread first([&] { map.SetResource(2048, &records[0]); });
    std::thread second([&] { map.SetResource(2049, &records[1]); });
    first.join();
    second.join();
    EXPECT_EQ(map.GetPageCountInUse(), 1u);
    EXPECT_EQ(map.GetResource(2048), &records[0]);
    EXPECT_EQ(map.GetResource(2049), &records[1]);
}
