#pragma once
// Numbers as the plant shows and counts them: truncated toward zero to a
// 32-bit integer. A plain cast is undefined for NaN and for values outside
// the integer range, which a runaway model can reach; these never are.
#include <cstdint>

struct KavexString;

namespace Game
{
// NaN gives 0; values beyond the range give its nearest end.
int32_t TruncateToInt32(float value);
// The decimal text of the truncated value ("-3", "0", "2").
KavexString* IntegerText(float value);
} // namespace Game
