/*
 * Fills the humanoid name lists once and then hands them out by const reference.
 * InitializeHumanTraitNames works in a fixed sequence: the names first, then the bone order with
 * its inverse and the reordered names, which index the earlier lists, and last the summed values.
 * These lists live in one file-level object that CleanupHumanTraitNames empties, and no lock
 * guards it. AvatarNameTable stands apart: it maps path hashes to its own copies of the paths and
 * shares no state with the lists.
 */
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include "Modules/Animation/kinora/HumanConstants.h"

namespace HumanTrait
{
namespace
{
struct Lists
{
    dynamic_array<core::string> muscles{kMemAnimation};
    dynamic_array<core::string> bones{kMemAnimation};
    dynamic_array<int32_t> order{kMemAnimation};
    dynamic_array<int32_t> orderInverse{kMemAnimation};
    dynamic_array<core::string> bonesInOrder{kMemAnimation};
    dynamic_array<float> values{kMemAnimation};
};

// The getters return references into this object, so a reference outlives a clean-up but the
// elements behind it do not.
Lists gLists;

const char* SidePrefix(bool left)
{
    return left ? "Left " : "Right ";
}

// The index counts parts finger by finger: with 3 parts per finger, index 7 is finger 7 / 3 = 2
// and part 7 % 3 = 1. The range check comes first, so the callback only sees parts from 0 to
// partsPerFinger - 1.
core::string ComposeFingerName(int32_t index, bool left, int32_t partsPerFinger, const char* (*part)(int32_t))
{
    core::string name(SidePrefix(left), kMemAnimation);
    if (index < 0 || index >= kinora::kHumanFingerCount * partsPerFinger)
        return name;
    name.append(kinora::GetHumanFingerBaseName(index / partsPerFinger));
    name.append(" ");
    name.append(part(index % partsPerFinger));
    return name;
}
} // namespace

int32_t GetBodyBoneCount()
{
    return kinora::kHumanBodyBoneCount;
}

core::string GetBodyBoneName(int32_t index)
{
    // The lookup can answer null, which is replaced before the string is built.
    const char* name = kinora::GetHumanBodyBoneBaseName(index);
    return core::string(name ? name : "", kMemAnimation);
}

int32_t GetHandBoneCount()
{
    return kinora::kHumanHandBoneCount;
}

core::string MakeFingerBoneName(int32_t index, bool left)
{
    return ComposeFingerName(index, left, kinora::kHumanPhalanxCount, &kinora::GetHumanPhalanxBaseName);
}

core::string GetLeftHandBoneName(int32_t index)
{
    return MakeFingerBoneName(index, true);
}

core::string GetRightHandBoneName(int32_t index)
{
    return MakeFingerBoneName(index, false);
}

core::string MakeFingerMuscleName(int32_t index, bool left)
{
    return ComposeFingerName(index, left, kinora::kHumanFingerMuscleCount, &kinora::GetHumanFingerMuscleBaseName);
}

void InitializeHumanTraitNames()
{
    // The lists grow by push_back, so without this a second call would append another set behind
    // the first.
    CleanupHumanTraitNames();
    kinora::BuildHumanAttributeTable();
    Lists& lists = gLists;
    lists.muscles.reserve(kinora::kHumanBodyMuscleCount + 2 * kinora::kHumanHandMuscleCount);
    for (int32_t i = 0; i < kinora::kHumanBodyMuscleCount; ++i)
        lists.muscles.push_back(core::string(kinora::GetHumanBodyMuscleBaseName(i), kMemAnimation));
    // Left comes before right: left finger muscle i sits at kHumanBodyMuscleCount + i, its right
    // twin kHumanHandMuscleCount further on. The finger bones below are laid out the same way.
    for (bool left : {true, false})
        for (int32_t i = 0; i < kinora::kHumanHandMuscleCount; ++i)
            lists.muscles.push_back(MakeFingerMuscleName(i, left));

    lists.bones.reserve(kinora::kHumanBoneCount);
    for (int32_t i = 0; i < kinora::kHumanBodyBoneCount; ++i)
        lists.bones.push_back(GetBodyBoneName(i));
    for (bool left : {true, false})
        for (int32_t i = 0; i < kinora::kHumanHandBoneCount; ++i)
            lists.bones.push_back(MakeFingerBoneName(i, left));

    // "UpperChest" (9) goes last; the others keep their order.
    constexpr int32_t kUpperChest = 9;
    lists.order.reserve(kinora::kHumanBoneCount);
    lists.orderInverse.resize_uninitialized(kinora::kHumanBoneCount);
    lists.bonesInOrder.reserve(kinora::kHumanBoneCount);
    // With 55 bones, order[8] is 8, order[9] is 10 and order[54], the last, is 9.
    for (int32_t i = 0; i < kinora::kHumanBoneCount; ++i)
        if (i != kUpperChest)
            lists.order.push_back(i);
    lists.order.push_back(kUpperChest);
    for (int32_t position = 0; position < kinora::kHumanBoneCount; ++position)
    {
        // Bone 10 stands at position 9, so orderInverse[10] is 9, while orderInverse[9] is 54. The
        // array starts uninitialized; each slot gets written because order holds each bone index
        // exactly once.
        lists.orderInverse[uint64_t(lists.order[uint64_t(position)])] = position;
        lists.bonesInOrder.push_back(lists.bones[uint64_t(lists.order[uint64_t(position)])]);
    }

    // Every parent precedes its children, so one backward walk sums each sub-hierarchy.
    lists.values.resize_uninitialized(kinora::kHumanBoneCount);
    for (int32_t i = 0; i < kinora::kHumanBoneCount; ++i)
        lists.values[uint64_t(i)] = kinora::GetHumanBoneConstantValue(i);
    // For a chain 0-1-2 with values 1, 2 and 3, bone 1 becomes 5 and then bone 0 becomes 6. A
    // forward walk would add bone 1 to bone 0 before bone 2 had reached it.
    for (int32_t i = kinora::kHumanBoneCount - 1; i > 0; --i)
        if (const int32_t parent = kinora::GetHumanBoneParent(i); parent >= 0)
            lists.values[uint64_t(parent)] += lists.values[uint64_t(i)];
}

void CleanupHumanTraitNames()
{
    kinora::ReleaseHumanAttributeTable();
    Lists& lists = gLists;
    lists.muscles.clear_dealloc();
    lists.bones.clear_dealloc();
    lists.order.clear_dealloc();
    lists.orderInverse.clear_dealloc();
    lists.bonesInOrder.clear_dealloc();
    lists.values.clear_dealloc();
}

const dynamic_array<core::string>& GetMuscleNames()
{
    return gLists.muscles;
}

const dynamic_array<core::string>& GetBoneNames()
{
    return gLists.bones;
}

const dynamic_array<int32_t>& GetBoneOrder()
{
    return gLists.order;
}

const dynamic_array<int32_t>& GetBoneOrderInverse()
{
    return gLists.orderInverse;
}

const dynamic_array<core::string>& GetBoneNamesInOrder()
{
    return gLists.bonesInOrder;
}

const dynamic_array<float>& GetBoneValues()
{
    return gLists.values;
}
} // namespace HumanTrait

AvatarNameTable::AvatarNameTable() : m_Paths(kMemAnimation)
{
}

// The stored copy uses the animation memory label, whatever label the caller's string has.
void AvatarNameTable::AddIfAbsent(AvatarNameTable& table, uint32_t pathHash, const core::string& path)
{
    if (table.m_Paths.find(pathHash) == table.m_Paths.end())
        table.m_Paths.insert(pathHash, core::string(path.c_str(), path.size(), kMemAnimation));
}

// The pointer leads to the table's own string, so it must not be kept longer than the table.
const core::string* AvatarNameTable::Find(uint32_t pathHash) const
{
    auto found = m_Paths.find(pathHash);
    return found == m_Paths.end() ? nullptr : &found->second;
}
