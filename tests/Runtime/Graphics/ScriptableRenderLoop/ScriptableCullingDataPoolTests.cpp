// The pool of per-camera culling data: objects come back empty for reuse.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCullingDataPool.h"

namespace ScriptableCullingDataPoolTests
{
TEST(ScriptableCullingDataPool, GivenBackObjectsAreReusedEmpty)
{
    // What an earlier run left in the pool is taken out first: the two below
    // must be the only objects in it, new or not.
    std::vector<ScriptableCullingData*> held;
    while (GetPooledScriptableCullingDataCount() > 0)
        held.push_back(AcquireScriptableCullingData());
    ScriptableCullingData* first = AcquireScriptableCullingData();
    ASSERT_NE(first, nullptr);
    ScriptableCullingData* second = AcquireScriptableCullingData();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    first->visibleRenderers.push_back(4);
    first->visibleLights.push_back(1);
    first->visibleReflectionProbes.push_back(0);
    ReleaseScriptableCullingData(nullptr);
    ReleaseScriptableCullingData(second);
    ReleaseScriptableCullingData(first);
    EXPECT_EQ(GetPooledScriptableCullingDataCount(), 2u);

    // First in, first out.
    EXPECT_EQ(AcquireScriptableCullingData(), second);
    ScriptableCullingData* again = AcquireScriptableCullingData();
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->visibleRenderers.empty());
    EXPECT_TRUE(again->visibleLights.empty());
    EXPECT_TRUE(again->visibleReflectionProbes.empty());
    ReleaseScriptableCullingData(second);
    ReleaseScriptableCullingData(again);
    for (ScriptableCullingData* data : held)
        ReleaseScriptableCullingData(data);
}
} // namespace ScriptableCullingDataPoolTests
