/*
 * Numbers the animator's attributes by name and finds them by the CRC-32 of that name.
 * BuildHumanAttributeTable fills one global table of names and hash-sorted entries, which the
 * lookups read until ReleaseHumanAttributeTable empties it. Without the table, lookups still
 * answer for the fixed motion and root names, under the same slot numbers.
 */
#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include <algorithm>
#include "Modules/Animation/kinora/HumanConstants.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace kinora
{
namespace
{
const char* const kKnownNames[kKnownAnimatorAttributeCount] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w",
};

// Indexed by channel, giving a body bone index: channel 0 is bone 7. The order also fixes the
// slots of the TDOF names.
const int8_t kTDoFBones[kHumanTDoFChannelCount] = {7, 8, 9, 10, 11, 1, 3, 5, 20, 2, 4, 6, 21, 12, 14, 16, 18, 13, 15, 17, 19};
const int8_t kGoalBones[kHumanGoalCount] = {5, 6, 18, 19};

uint32_t Crc32Of(const core::string& name)
{
    uint32_t state = Crc32Init();
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(name.c_str());
    Crc32Update(state, begin, begin + name.size());
    return Crc32Finish(state);
}

struct AttributeTable
{
    dynamic_array<core::string> names{kMemAnimation};
    dynamic_array<HumanAttributeEntry> entries{kMemAnimation};
};

AttributeTable gTable;

struct KnownHashes
{
    uint32_t hashes[kKnownAnimatorAttributeCount];
    KnownHashes()
    {
        for (int32_t i = 0; i < kKnownAnimatorAttributeCount; ++i)
            hashes[i] = Crc32Of(core::string(kKnownNames[i], kMemTempAlloc));
    }
};

void AddWithAxes(dynamic_array<core::string>& names, const char* base, const char* kind, bool withW)
{
    // The w axis must stay last, because leaving it out ends the loop.
    for (const char* axis : {".x", ".y", ".z", ".w"})
    {
        if (!withW && axis[1] == 'w')
            break;
        core::string name(base, kMemAnimation);
        name += kind;
        name += axis;
        names.push_back(name);
    }
}
} // namespace

void BuildHumanAttributeTable()
{
    // Emptying first keeps a rebuild from appending a second set of names. Pointers handed out
    // earlier do not survive it.
    ReleaseHumanAttributeTable();
    dynamic_array<core::string>& names = gTable.names;
    names.reserve(kAnimatorAttributeCount);
    for (const char* known : kKnownNames)
        names.push_back(core::string(known, kMemAnimation));
    // The order of these blocks defines the slot numbers. Each goal bone takes seven, three for T
    // and four for Q, so after the 14 fixed names the first goal has slots 14 to 20.
    for (int8_t bone : kGoalBones)
    {
        AddWithAxes(names, GetHumanBodyBoneBaseName(bone), "T", false);
        AddWithAxes(names, GetHumanBodyBoneBaseName(bone), "Q", true);
    }
    for (int32_t i = 0; i < kHumanBodyMuscleCount; ++i)
        names.push_back(core::string(GetHumanBodyMuscleBaseName(i), kMemAnimation));
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int32_t finger = 0; finger < kHumanFingerCount; ++finger)
            for (int32_t muscle = 0; muscle < kHumanFingerMuscleCount; ++muscle)
            {
                core::string name(hand, kMemAnimation);
                name += GetHumanFingerBaseName(finger);
                name += ".";
                name += GetHumanFingerMuscleBaseName(muscle);
                names.push_back(name);
            }
    for (int8_t bone : kTDoFBones)
        AddWithAxes(names, GetHumanBodyBoneBaseName(bone), "TDOF", false);

    gTable.entries.reserve(names.size());
    for (uint32_t slot = 0; slot < names.size(); ++slot)
        gTable.entries.push_back(HumanAttributeEntry{slot, Crc32Of(names[slot])});
    // The slot was stored in each entry beforehand, so sorting by hash does not lose the link to
    // the name.
    std::sort(gTable.entries.begin(), gTable.entries.end(), [](const HumanAttributeEntry& a, const HumanAttributeEntry& b) { return a.hash < b.hash; });
}

void ReleaseHumanAttributeTable()
{
    gTable.names.clear_dealloc();
    gTable.entries.clear_dealloc();
}

const char* GetAnimatorAttributeName(int32_t index)
{
    // A name from the table is valid until the table is next built or released; the fallback names
    // are constants.
    if (index >= 0 && uint32_t(index) < gTable.names.size())
        return gTable.names[index].c_str();
    return index >= 0 && index < kKnownAnimatorAttributeCount ? kKnownNames[index] : nullptr;
}

int32_t FindAnimatorAttribute(uint32_t attributeHash)
{
    for (const HumanAttributeEntry& entry : gTable.entries)
        if (entry.hash == attributeHash)
            return int32_t(entry.slot);
    // With a table built, a miss is final, as the fixed names are part of it.
    if (!gTable.entries.empty())
        return -1;
    // Hashed once, on the first lookup that finds no table, and then reused.
    static const KnownHashes known;
    for (int32_t i = 0; i < kKnownAnimatorAttributeCount; ++i)
        if (known.hashes[i] == attributeHash)
            return i;
    return -1;
}

int32_t GetTDoFBone(int32_t channel)
{
    // The unsigned cast covers both bounds in one test: -1 becomes 4294967295 and fails.
    return uint32_t(channel) < uint32_t(kHumanTDoFChannelCount) ? kTDoFBones[channel] : -1;
}

int32_t GetGoalBone(int32_t goal)
{
    return uint32_t(goal) < uint32_t(kHumanGoalCount) ? kGoalBones[goal] : -1;
}

const HumanAttributeEntry* GetHumanAttributeTable(uint32_t& count)
{
    // Gives 0 before the table is built; the entries come in hash order, not slot order.
    count = uint32_t(gTable.entries.size());
    return gTable.entries.data();
}
} // namespace kinora
