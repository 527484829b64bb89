// QuarnEngine.Graphics: its static constructor stores the engine's maximum
// instance count before the class's first use.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexApi.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace GraphicsScriptTests
{
TEST(GraphicsScript, TheStaticConstructorStoresTheMaximumInstanceCount)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    KavexClass* graphics = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "Graphics");
    ASSERT_NE(graphics, nullptr);
    auto* count = static_cast<int32_t*>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(graphics, "kMaxDrawMeshInstanceCount")));
    ASSERT_NE(count, nullptr);
    KavexClassRunStaticConstructor(graphics);
    EXPECT_EQ(*count, 1023);
}
} // namespace GraphicsScriptTests
