// The property-name table on its own instance: numbering, built-in kinds,
// names recorded before start-up and two threads racing on one new text.
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/PropertyNameTable.h"

namespace
{
// Every test gets a fresh table, so the expected ids do not depend on names that other code has
// interned.
class PropertyNameTableTest : public ::testing::Test
{
protected:
    void TearDown() override { m_Table->Cleanup(); }

    std::unique_ptr<PropertyNameTable> m_Table = std::make_unique<PropertyNameTable>();
};

TEST_F(PropertyNameTableTest, TextsGetDenseIdsAndBuiltinTextsTheirKind)
{
    m_Table->Initialize();
    struct Case
    {
        const char* text;
        int32_t id;
    };
    // The rows run in order on one table, so a dynamic id depends on the rows above it, and a
    // repeated text takes no new one. Built-in ids are a base for their kind plus an index; the
    // bases from 0x80000000 up need the cast because they do not fit a positive int32_t.
    const Case cases[] = {
        {"", 0},
        {"_Color", 1},
        {"_MainTex", 2},
        {"_Color", 1},
        {"_color", 3}, // case matters
        {"<noninit>", -1},
        {"_Time", 0x40000000 + 75},
        {"glstate_light1_diffuse", 0x40000000 + 1},
        {"quarn_LightColor", 0x40000000 + 0},
        {"quarn_SHAr", 0x40000000 + 68},
        {"quarn_SHC", 0x40000000 + 74},
        {"quarn_MatrixV", static_cast<int32_t>(0x80000000u + 1)},
        {"_World2Shadow2", static_cast<int32_t>(0x80000000u + 8)},
        {"bump", static_cast<int32_t>(0xC0000000u + 9)},
        // The per-object matrices are in none of the built-in tables.
        {"quarn_ObjectToWorld", 4},
        {"_Object2World", 5},
        {"_Time", 0x40000000 + 75},
        {"_NextDynamic", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Table->Intern(c.text), c.id) << c.text;
    EXPECT_EQ(m_Table->GetDynamicCount(), 7u) << "built-in texts and <noninit> take no dynamic id";
    EXPECT_STREQ(m_Table->GetDynamicName(3), "_color");
    // The seven dynamic ids are 0 to 6, so 7 is the first one past the end.
    EXPECT_STREQ(m_Table->GetDynamicName(7), "<noninit>");
    EXPECT_STREQ(m_Table->GetDynamicName(-1), "<noninit>");
    EXPECT_EQ(m_Table->Intern(nullptr), -1);
}

TEST_F(PropertyNameTableTest, NamesRecordedBeforeStartUpAreFilledInOrderAfterTheEmptyText)
{
    FastPropertyName first, builtin, second, again;
    // A preset value shows that recording a name leaves its index alone until Initialize.
    again.index = 77;
    // Before Initialize the table keeps track of the name objects themselves and fills them in
    // later, so they must stay alive and in place until then.
    m_Table->Init(first, "_DeferredFirst");
    m_Table->Init(builtin, "_Time");
    m_Table->Init(second, "_DeferredSecond");
    m_Table->Init(again, "_DeferredFirst");
    EXPECT_EQ(m_Table->Intern("_TooEarly"), -1) << "a temporary name is not recorded";
    EXPECT_EQ(first.index, -1);
    EXPECT_EQ(again.index, 77) << "the id waits for start-up";
    // The built-in text and the repeated text are recorded too; they are sorted out when the table
    // starts.
    EXPECT_EQ(m_Table->GetDeferredCount(), 4u);

    m_Table->Initialize();
    // The empty text takes id 0 ahead of the recorded names, which is why those begin at 1.
    EXPECT_EQ(m_Table->Intern(""), 0);
    EXPECT_EQ(first.index, 1);
    EXPECT_EQ(builtin.index, 0x40000000 + 75);
    EXPECT_EQ(second.index, 2);
    EXPECT_EQ(again.index, 1);
    EXPECT_EQ(m_Table->Intern("_TooEarly"), 3);
}

TEST_F(PropertyNameTableTest, MoreRecordsThanTheFixedArrayGrowTheList)
{
    const uint32_t count = PropertyNameTable::kFixedDeferredCount * 2 + 37;
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < count; ++i)
        texts.push_back("_Deferred" + std::to_string(i));
    // Sized once and not grown afterward, because the table fills in these elements later and a
    // reallocation would move them.
    std::vector<FastPropertyName> names(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Table->Init(names[i], texts[i].c_str());
    EXPECT_EQ(m_Table->GetDeferredCount(), count);
    m_Table->Initialize();
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(names[i].index, static_cast<int32_t>(i + 1)) << texts[i];
    EXPECT_STREQ(m_Table->GetDynamicName(static_cast<int32_t>(count)), texts.back().c_str());
}

TEST_F(PropertyNameTableTest, TwoThreadsInterningOneNewTextShareOneId)
{
    m_Table->Initialize();
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        const std::string text = "_Race" + std::to_string(round);
        // Dynamic ids are dense, so the current count is the id that the next new text must get.
        const uint32_t before = m_Table->GetDynamicCount();
        std::atomic<int> ready{0};
        int32_t ids[2] = {-2, -2};
        auto intern = [&](int slot) {
            ready.fetch_add(1);
            // Both threads wait here until the other has arrived, so that their calls to Intern
            // overlap as closely as possible.
            while (ready.load() < 2)
            {
            }
            ids[slot] = m_Table->Intern(text.c_str());
        };
        std::thread other(intern, 1);
        intern(0);
        other.join();
        ASSERT_EQ(ids[0], ids[1]) << text;
        ASSERT_EQ(ids[0], static_cast<int32_t>(before));
        // Equal ids alone would not rule out a second entry for the same text, so the count has to
        // grow by exactly one.
        ASSERT_EQ(m_Table->GetDynamicCount(), before + 1);
    }
}

// A table that was shut down differs from one not yet started: names are recorded before the first
// start, but not between Cleanup and the next Initialize.
TEST_F(PropertyNameTableTest, TheTableStartsAgainAfterCleanup)
{
    m_Table->Initialize();
    EXPECT_EQ(m_Table->Intern("_BeforeCleanup"), 1);
    m_Table->Cleanup();
    EXPECT_FALSE(m_Table->IsInitialized());
    EXPECT_EQ(m_Table->Intern("_BeforeCleanup"), -1);
    FastPropertyName late;
    m_Table->Init(late, "_LateName");
    EXPECT_EQ(m_Table->GetDeferredCount(), 0u) << "a name made after shut-down is not recorded";
    m_Table->Initialize();
    // The name was not recorded, so starting again does not fill it in.
    EXPECT_EQ(late.index, -1);
    // Numbering begins afresh, with 0 for the empty text and 1 for the first new name.
    EXPECT_EQ(m_Table->Intern("_AfterCleanup"), 1);
}
} // namespace
