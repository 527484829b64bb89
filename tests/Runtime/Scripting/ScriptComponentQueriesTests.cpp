/*
 * Checks the process-wide provider that answers questions about script component classes, first
 * with nothing installed and then with a provider that answers until null replaces it. Both tests
 * share that one global, so each resets it, the second before its local provider goes out of
 * scope.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"

namespace
{
// Overrides a single query; the others keep the base class's answers.
struct OneClass : ScriptComponentQueries
{
    const Type* GetScriptComponentType() const override { return type; }
    const Type* type = nullptr;
};

TEST(ScriptComponentQueries, WithoutScriptingEveryAnswerIsNoScript)
{
    ResetScriptComponentQueriesForTests();
    const ScriptComponentQueries& queries = GetScriptComponentQueries();
    EXPECT_EQ(queries.GetScriptComponentType(), nullptr);
    EXPECT_EQ(queries.FindScriptForClass(nullptr), nullptr);
    EXPECT_EQ(queries.FindScriptByClassName("Mover"), nullptr);
    EXPECT_EQ(queries.GetManagedClassForType(nullptr), nullptr);
    EXPECT_FALSE(queries.ClassIsSubclassOf(nullptr, nullptr));
    EXPECT_STREQ(queries.GetClassName(nullptr), "");
    EXPECT_FALSE(IsScriptComponentType(nullptr));
}

TEST(ScriptComponentQueries, AnInstalledProviderAnswersUntilReset)
{
    OneClass provider;
    Type scriptType{};
    scriptType.runtimeTypeIndex = 7;
    scriptType.descendantCount = 2;
    provider.type = &scriptType;
    SetScriptComponentQueries(&provider);
    EXPECT_EQ(&GetScriptComponentQueries(), &provider);
    EXPECT_TRUE(IsScriptComponentType(&scriptType));
    Type derived{};
    // The check is a range over runtime indices: index 7 with a descendant count of 2 covers 7 and
    // 8, so 9 falls outside.
    derived.runtimeTypeIndex = 8;
    EXPECT_TRUE(IsScriptComponentType(&derived));
    derived.runtimeTypeIndex = 9;
    EXPECT_FALSE(IsScriptComponentType(&derived));

    SetScriptComponentQueries(nullptr);
    EXPECT_NE(&GetScriptComponentQueries(), &provider);
    EXPECT_FALSE(IsScriptComponentType(&scriptType));
    ResetScriptComponentQueriesForTests();
}
} // namespace
