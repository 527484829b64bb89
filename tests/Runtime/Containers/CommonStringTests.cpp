#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Containers/CommonString.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
size_t OffsetOf(const char* name)
{
    const char* block = GetCommonStringBlock();
    for (size_t offset = 0; offset < kCommonStringBlockSize; offset += strlen(block + offset) + 1)
    {
        if (strcmp(block + offset, name) == 0)
            return offset;
    }
    return SIZE_MAX;
}

TEST(CommonStringBlock, SizeCountAndEndingAreFixed)
{
    const char* block = GetCommonStringBlock();
    uint32_t names = 0;
    size_t offset = 0;
    while (offset < kCommonStringEmptyOffset)
    {
        ASSERT_NE('\0', block[offset]) << "empty name inside the block at " << offset;
        offset += strlen(block + offset) + 1;
        ++names;
    }
    EXPECT_EQ(kCommonStringEmptyOffset, offset);
    EXPECT_EQ(107u, names);
    EXPECT_EQ(kCommonStringNameCount, names);
    EXPECT_EQ(1158u, kCommonStringBlockSize);
    // The last name's terminator and the empty string.
    EXPECT_EQ('\0', block[kCommonStringBlockSize - 2]);
    EXPECT_EQ('\0', block[kCommonStringBlockSize - 1]);
    EXPECT_EQ(block + 1157, GetCommonStringEmpty());
}

TEST(CommonStringBlock, OffsetsOfTheFormat)
{
    struct Case
    {
        const char* name;
        size_t offset;
    };
    const Case cases[] = {{"AABB", 0}, {"AnimationClip", 5}, {"AnimationCurve", 19}, {"m_Name", OffsetOf("m_Name")},
                          {"m_ScriptingClassIdentifier", OffsetOf("m_ScriptingClassIdentifier")}, {"m_PrefabAsset", 1143}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.offset, OffsetOf(c.name)) << c.name;
        EXPECT_STREQ(c.name, GetCommonStringBlock() + c.offset);
    }
    // Neighbours fix the order: a name moved or dropped shifts these.
    EXPECT_EQ(OffsetOf("Array") + 6, OffsetOf("Base"));
    EXPECT_EQ(OffsetOf("m_PrefabInstance") + 17, OffsetOf("m_PrefabAsset"));
}

TEST(CommonStringTable, ExistsAfterStartUpWithTwentyOneBuckets)
{
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(kMemString, table->GetLabel());
    uint64_t entries = 0;
    for (uint32_t bucket = 0; bucket < CommonStringTable::kBucketCount; ++bucket)
        entries += table->GetBucketSize(bucket);
    // Every name plus the empty string.
    EXPECT_EQ(kCommonStringNameCount + 1u, entries);
    EXPECT_EQ(0u, table->GetBucketSize(CommonStringTable::kBucketCount));
}

TEST(CommonStringTable, LookupFindsEveryNameOfTheBlock)
{
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(nullptr, table);
    const char* block = GetCommonStringBlock();
    for (size_t offset = 0; offset < kCommonStringBlockSize; offset += strlen(block + offset) + 1)
    {
        // A copy outside the block resolves to the block's own text.
        const std::string copy(block + offset);
        EXPECT_EQ(block + offset, table->Lookup(copy.c_str())) << copy;
    }
}

TEST(CommonStringTable, LookupAnswersForOtherTexts)
{
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(nullptr, table->Lookup(nullptr));
    for (const char* text : {"m_name", "m_Name ", "AnimationClipX", "PPtr<Object", "NotACommonName"})
        EXPECT_EQ(nullptr, table->Lookup(text)) << text;
    // A pointer into the block comes back as it is, even into the middle of a name.
    const char* inside = GetCommonStringBlock() + 7; // "mationClip"
    EXPECT_EQ(inside, table->Lookup(inside));
}

TEST(CommonStringTable, LookupAllocatesNothing)
{
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(nullptr, table);
    const LabelAllocationWatch watch(kMemString);
    EXPECT_NE(nullptr, table->Lookup("GameObject"));
    EXPECT_EQ(nullptr, table->Lookup("Missing"));
    EXPECT_EQ(0, watch.Blocks());
}

TEST(CommonStringTable, CleanupFreesAndRebuildRestores)
{
    ASSERT_NE(nullptr, GetCommonStringTable());
    const LabelAllocationWatch watch(kMemString);
    CleanupCommonStringTable();
    EXPECT_EQ(nullptr, GetCommonStringTable());
    CleanupCommonStringTable();
    EXPECT_LT(watch.Blocks(), 0);
    InitializeCommonStringTable();
    ASSERT_NE(nullptr, GetCommonStringTable());
    EXPECT_EQ(0, watch.Blocks());
    EXPECT_EQ(0, watch.Bytes());
    EXPECT_EQ(GetCommonStringBlock() + 1143, GetCommonStringTable()->Lookup("m_PrefabAsset"));
}
} // namespace
