/*
 * Checks that the scripting string built for the engine's version, turned back into a native
 * string, holds the same text as the native version call.
 */
#include <gtest/gtest.h>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Export/VersionString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
TEST(VersionStringTest, IsTheEnginesVersionText)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(NewQuarnVersionString()), core::string(GetQuarnVersionText()));
}
} // namespace
