#include "game/NumberText.h"
#include <cmath>
#include <limits>
#include <string>
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in a float; every float below it truncates into range.
    constexpr float kLimit = 2147483648.0f;
    if (value >= kLimit)
        return std::numeric_limits<int32_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

KavexString* IntegerText(float value)
{
    return KavexStringNew(std::to_string(TruncateToInt32(value)).c_str());
}
} // namespace Game
