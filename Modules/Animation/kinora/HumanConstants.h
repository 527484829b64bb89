#pragma once
// The animation runtime's constant humanoid tables: the base names of the
// body bones and muscles, the bone hierarchy (fingers below their hands) and
// each bone's constant value.
#include <cstdint>

namespace kinora
{
inline constexpr int32_t kHumanBodyBoneCount = 25;
inline constexpr int32_t kHumanBodyMuscleCount = 55;
inline constexpr int32_t kHumanFingerCount = 5;
inline constexpr int32_t kHumanPhalanxCount = 3;
inline constexpr int32_t kHumanFingerMuscleCount = 4;
inline constexpr int32_t kHumanHandBoneCount = kHumanFingerCount * kHumanPhalanxCount;
inline constexpr int32_t kHumanHandMuscleCount = kHumanFingerCount * kHumanFingerMuscleCount;
// Body bones, then the left hand's finger bones, then the right hand's.
inline constexpr int32_t kHumanBoneCount = kHumanBodyBoneCount + 2 * kHumanHandBoneCount;

// Null outside the range.
const char* GetHumanBodyBoneBaseName(int32_t index);
const char* GetHumanBodyMuscleBaseName(int32_t index);
const char* GetHumanFingerBaseName(int32_t finger);
const char* GetHumanPhalanxBaseName(int32_t phalanx);
const char* GetHumanFingerMuscleBaseName(int32_t muscle);
// The parent of a bone of the full 55-bone list (every parent precedes its
// child); -1 for the hips and outside the range.
int32_t GetHumanBoneParent(int32_t bone);
// The bone's own constant value; 0 outside the range.
float GetHumanBoneConstantValue(int32_t bone);
} // namespace kinora
