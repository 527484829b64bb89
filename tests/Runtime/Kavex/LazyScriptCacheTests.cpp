// Method lookups by name with memory, including two names whose hashes collide.
#include <gtest/gtest.h>
#include "Runtime/Kavex/LazyScriptCache.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"

namespace
{
class LazyScriptCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // The cache is static and outlives a test, so it is emptied before and after; the exact
        // entry counts below hold only from an empty cache.
        LazyScriptCache::Clear();
    }
    void TearDown() override { LazyScriptCache::Clear(); }

    static ScriptingClassPtr Class(const char* name)
    {
        return Scripting::GetClassFromName(Scripting::OpenAssembly(KavexTests::kImage), "KavexTests", name);
    }
};

TEST_F(LazyScriptCacheTest, FindsInBasesAndRemembersHitsAndMisses)
{
    ScriptingClassPtr derived = Class("DerivedScript");
    ScriptingMethodPtr onEnable = LazyScriptCache::FindMethod(derived, "OnEnable");
    ASSERT_NE(onEnable, nullptr);
    // The lookup started at DerivedScript but the method's owner is BaseScript, so the search
    // climbs to base classes.
    EXPECT_EQ(Scripting::GetMethodClass(onEnable), Class("BaseScript"));
    EXPECT_EQ(LazyScriptCache::FindMethod(derived, "Missing"), nullptr);
    // One entry for the hit and one for the miss: a failed lookup is remembered too, and the
    // repeats below add nothing.
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 2u);
    EXPECT_EQ(LazyScriptCache::FindMethod(derived, "OnEnable"), onEnable);
    EXPECT_EQ(LazyScriptCache::FindMethod(derived, "Missing"), nullptr);
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 2u);
    EXPECT_EQ(LazyScriptCache::FindMethod(nullptr, "OnEnable"), nullptr);
    EXPECT_EQ(LazyScriptCache::FindMethod(derived, nullptr), nullptr);
}

TEST_F(LazyScriptCacheTest, NamesWithCollidingHashesNeverShareAMethod)
{
    ScriptingClassPtr klass = Class("Colliding");
    // "Method16992" and "Method120989" have the same XXH32 with the engine's seed.
    ScriptingMethodPtr method = LazyScriptCache::FindMethod(klass, "Method16992");
    ASSERT_NE(method, nullptr);
    // The entry for Method16992 already sits under the shared hash. An answer by hash alone would
    // return that method here, so the names themselves must be compared.
    EXPECT_EQ(LazyScriptCache::FindMethod(klass, "Method120989"), nullptr);
    EXPECT_EQ(LazyScriptCache::FindMethod(klass, "Method16992"), method);
    EXPECT_EQ(LazyScriptCache::FindMethod(klass, "Method120989"), nullptr);
}
} // namespace
