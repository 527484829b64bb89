#pragma once
// The Animator's 200 humanoid float curve attributes, by slot: motion and
// root (0-13), the four IK goals' positions and rotations (14-41), the 55
// body muscles (42-96), the finger muscles of the left then the right hand
// (97-136) and the translation channels (137-199). The names and the table
// of their CRC-32s are built once at the animation module's start-up and
// released at its shutdown.
#include <cstdint>

namespace kinora
{
inline constexpr int32_t kAnimatorAttributeCount = 200;
// Motion and root: known before the table is built.
inline constexpr int32_t kKnownAnimatorAttributeCount = 14;
inline constexpr int32_t kHumanGoalCount = 4;
inline constexpr int32_t kHumanTDoFChannelCount = 21;

// Builds the names and the hash table; run by the module's start-up.
void BuildHumanAttributeTable();
void ReleaseHumanAttributeTable();

// The name of a slot; null outside the slots (and, before the table is
// built, outside motion and root).
const char* GetAnimatorAttributeName(int32_t index);
// The slot of the attribute whose name has this CRC-32; -1 when none.
// Before the table is built only motion and root are known.
int32_t FindAnimatorAttribute(uint32_t attributeHash);

// The human bone of translation channel k (0-20); -1 for any other channel.
int32_t GetTDoFBone(int32_t channel);
// The human bone of IK goal g (0-3: left foot, right foot, left hand, right
// hand); -1 outside.
int32_t GetGoalBone(int32_t goal);

struct HumanAttributeEntry
{
    uint32_t slot;
    uint32_t hash;
};
// The 200 entries by increasing hash; empty before the table is built.
const HumanAttributeEntry* GetHumanAttributeTable(uint32_t& count);
} // namespace kinora
