#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Runtime/Containers/CommonString.h"
#include "Runtime/Containers/ConstantString.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
// The count sits in the header just before heap text.
int32_t ReferenceCount(const ConstantString& s)
{
    int32_t count;
    memcpy(&count, s.c_str() - 8, sizeof(count));
    return count;
}

TEST(ConstantString, IsOnePointer)
{
    EXPECT_EQ(sizeof(void*), sizeof(ConstantString));
}

TEST(ConstantString, DefaultIsTheBlockEmptyString)
{
    const ConstantString s;
    EXPECT_EQ(GetCommonStringEmpty(), s.c_str());
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.IsCommonString());
}

TEST(ConstantString, CommonNamesShareTheBlockWithoutAllocating)
{
    const LabelAllocationWatch watch(kMemTest);
    const std::string name("m_Name"); // not the block's own pointer
    ConstantString s(name.c_str(), kMemTest);
    EXPECT_TRUE(s.IsCommonString());
    EXPECT_EQ(GetCommonStringTable()->Lookup("m_Name"), s.c_str());
    for (const char* text : {"", "PPtr<Transform>", "unsigned long long"})
    {
        s.assign(text, kMemTest);
        EXPECT_TRUE(s.IsCommonString()) << text;
        EXPECT_STREQ(text, s.c_str());
    }
    s.assign(nullptr, kMemTest);
    EXPECT_EQ(GetCommonStringEmpty(), s.c_str());
    EXPECT_EQ(0, watch.Blocks());
}

TEST(ConstantString, HeapTextIsSharedByCopiesAndFreedOnce)
{
    const LabelAllocationWatch watch(kMemTest);
    {
        ConstantString original("Player Ship", kMemTest);
        EXPECT_FALSE(original.IsCommonString());
        EXPECT_EQ(1, watch.Blocks());
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(original.c_str() - 8) % 16);
        const ConstantString first(original);
        ConstantString second;
        second = first;
        ConstantString third("m_Name", kMemTest);
        third = second;
        EXPECT_EQ(original.c_str(), third.c_str());
        EXPECT_EQ(4, ReferenceCount(original));
        EXPECT_EQ(1, watch.Blocks());
        EXPECT_STREQ("Player Ship", third.c_str());
    }
    EXPECT_EQ(0, watch.Blocks());
    EXPECT_EQ(0, watch.Bytes());
}

TEST(ConstantString, AssignmentsKeepCountsRight)
{
    const LabelAllocationWatch watch(kMemTest);
    {
        ConstantString a("Alpha Text", kMemTest);
        ConstantString& alias = a;
        a = alias; // self-assignment keeps the only share
        EXPECT_STREQ("Alpha Text", a.c_str());
        EXPECT_EQ(1, ReferenceCount(a));

        // Assigning a value its own text copies before letting go.
        a.assign(a.c_str(), kMemTest);
        EXPECT_STREQ("Alpha Text", a.c_str());
        EXPECT_EQ(1, watch.Blocks());

        ConstantString b(a);
        b = a; // same text, already shared
        EXPECT_EQ(2, ReferenceCount(a));

        ConstantString moved(std::move(b));
        EXPECT_EQ(GetCommonStringEmpty(), b.c_str());
        EXPECT_EQ(2, ReferenceCount(a));
        moved.cleanup();
        EXPECT_EQ(GetCommonStringEmpty(), moved.c_str());
        EXPECT_EQ(1, ReferenceCount(a));

        a.assign("Beta Text", kMemTest);
        EXPECT_EQ(1, watch.Blocks());
        EXPECT_TRUE(a == "Beta Text");
        EXPECT_TRUE(a == ConstantString("Beta Text", kMemTest));
        EXPECT_FALSE(a == ConstantString("Gamma", kMemTest));
        EXPECT_FALSE(a == nullptr);
    }
    EXPECT_EQ(0, watch.Blocks());
}

TEST(ConstantString, HeapTextIsFreedUnderItsOwnLabel)
{
    const LabelAllocationWatch test(kMemTest);
    ConstantString s("Labelled Name", kMemTest);
    EXPECT_EQ(1, test.Blocks());
    s.cleanup();
    EXPECT_EQ(0, test.Blocks());
}

TEST(ConstantString, CopiesAcrossThreadsFreeExactlyOnce)
{
    const LabelAllocationWatch watch(kMemTest);
    {
        const ConstantString shared("Shared Across Threads", kMemTest);
        constexpr int kThreads = 4;
        constexpr int kRounds = 20000;
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&] {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < kRounds; ++i)
                {
                    ConstantString copy(shared);
                    ConstantString other;
                    other = copy;
                }
            });
        }
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(1, ReferenceCount(shared));
        EXPECT_EQ(1, watch.Blocks());
    }
    EXPECT_EQ(0, watch.Blocks());
}
} // namespace
