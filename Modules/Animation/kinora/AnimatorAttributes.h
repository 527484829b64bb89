#pragma once
// The Animator's float curve attributes: 200 entries, the motion curves
// ("MotionT.x" .. "MotionQ.w") at 0-6 and the root curves ("RootT.x" ..
// "RootQ.w") at 7-13; the muscles and the other attributes follow with the
// avatar's names.
#include <cstdint>

namespace kinora
{
inline constexpr int32_t kAnimatorAttributeCount = 200;
inline constexpr int32_t kKnownAnimatorAttributeCount = 14;

// The name of a known attribute; null outside them.
const char* GetAnimatorAttributeName(int32_t index);
// The index of the attribute whose name has this CRC-32; -1 when none.
int32_t FindAnimatorAttribute(uint32_t attributeHash);
} // namespace kinora
