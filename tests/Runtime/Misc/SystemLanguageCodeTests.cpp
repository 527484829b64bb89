// System language codes: the table's ends and Chinese variants, unknown values
// empty, and the fixed capability answers.
#include <gtest/gtest.h>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Misc/SystemLanguageCode.h"

namespace SystemLanguageCodeTests
{
TEST(SystemLanguageCode, MapsValuesToCodesAndUnknownValuesToEmpty)
{
    const struct
    {
        int32_t value;
        const char* code;
    } cases[] = {{0, "af"}, {6, "zh"}, {10, "en"}, {26, "no"}, {31, "hr"}, {39, "vi"}, {40, "zh-hans"},
                 {41, "zh-hant"}, {42, ""}, {-1, ""}, {1000, ""}, {INT32_MIN, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(SystemLanguageToCode(c.value).c_str(), c.code) << c.value;
}

TEST(SystemLanguageCode, BothCapabilityQueriesAnswerTrue)
{
    EXPECT_TRUE(PlatformHasDeviceCapabilityBit1());
    EXPECT_TRUE(PlatformHasDeviceCapabilityBit2());
}
} // namespace SystemLanguageCodeTests
