#pragma once
// The fixed names of a humanoid rig's bones and muscles, composed from the
// animation runtime's base names (finger parts with their side), and the
// process-wide lists of all of them that the module builds at start-up.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace HumanTrait
{
int32_t GetBodyBoneCount();
// Empty outside the range.
core::string GetBodyBoneName(int32_t index);
int32_t GetHandBoneCount();
// Side prefix, finger, a blank, phalanx; the prefix alone outside 0-14.
core::string MakeFingerBoneName(int32_t index, bool left);
core::string GetLeftHandBoneName(int32_t index);
core::string GetRightHandBoneName(int32_t index);
// Side prefix, finger, a blank, finger muscle; the prefix alone outside 0-19.
core::string MakeFingerMuscleName(int32_t index, bool left);

// The process-wide lists (empty before InitializeHumanTraitNames and after
// CleanupHumanTraitNames): 95 muscles (body, left fingers, right fingers),
// 55 bones (body, left fingers, right fingers), the bone order with
// "UpperChest" moved last, its inverse, the bone names in that order and
// each bone's value summed over its sub-hierarchy.
void InitializeHumanTraitNames();
void CleanupHumanTraitNames();
const dynamic_array<core::string>& GetMuscleNames();
const dynamic_array<core::string>& GetBoneNames();
const dynamic_array<int32_t>& GetBoneOrder();
const dynamic_array<int32_t>& GetBoneOrderInverse();
const dynamic_array<core::string>& GetBoneNamesInOrder();
const dynamic_array<float>& GetBoneValues();
} // namespace HumanTrait

// The path of each path hash of an avatar being built.
class AvatarNameTable
{
public:
    AvatarNameTable();
    // A hash already in the table keeps its first path.
    static void AddIfAbsent(AvatarNameTable& table, uint32_t pathHash, const core::string& path);
    // Null when the hash is not in the table.
    const core::string* Find(uint32_t pathHash) const;
    size_t GetCount() const { return m_Paths.size(); }

private:
    core::hash_map<uint32_t, core::string> m_Paths;
};
