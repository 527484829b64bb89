#include <gtest/gtest.h>
#include "Runtime/Shaders/ShaderKeywordMap.h"

namespace
{
TEST(ShaderKeywordMap, NamesGetIndicesInOrderOfFirstUse)
{
    ResetGlobalKeywordMap();
    EXPECT_EQ(-1, FindGlobalKeywordIndex("FOG_LINEAR"));
    EXPECT_EQ(0, GetOrCreateGlobalKeywordIndex("FOG_LINEAR"));
    EXPECT_EQ(1, GetOrCreateGlobalKeywordIndex("SHADOWS_SCREEN"));
    EXPECT_EQ(0, GetOrCreateGlobalKeywordIndex("FOG_LINEAR"));
    EXPECT_EQ(1, FindGlobalKeywordIndex("SHADOWS_SCREEN"));
    EXPECT_EQ(-1, GetOrCreateGlobalKeywordIndex(""));
    EXPECT_EQ(-1, GetOrCreateGlobalKeywordIndex(nullptr));
    EXPECT_EQ(2u, GetGlobalKeywordCount());
    ResetGlobalKeywordMap();
    EXPECT_EQ(0u, GetGlobalKeywordCount());
    EXPECT_EQ(0, GetOrCreateGlobalKeywordIndex("SHADOWS_SCREEN"));
    ResetGlobalKeywordMap();
}
}
