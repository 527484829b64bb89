// The pool of per-camera culling data: objects come back empty for reuse.
#include <gtest/gtest.h>
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCullingDataPool.h"

namespace ScriptableCullingDataPoolTests
{
TEST(ScriptableCullingDataPool, GivenBackObjectsAreReusedEmpty)
{
    const uint32_t pooledBefore = GetPooledScriptableCullingDataCount();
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
    EXPECT_EQ(GetPooledScriptableCullingDataCount(), pooledBefore + 2);

    // First in, first out.
    EXPECT_EQ(AcquireScriptableCullingData(), second);
    ScriptableCullingData* again = AcquireScriptableCullingData();
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->visibleRenderers.empty());
    EXPECT_TRUE(again->visibleLights.empty());
    EXPECT_TRUE(again->visibleReflectionProbes.empty());
    ReleaseScriptableCullingData(second);
    ReleaseScriptableCullingData(again);
}
} // namespace ScriptableCullingDataPoolTests
