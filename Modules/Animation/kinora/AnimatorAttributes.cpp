#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include "Runtime/Core/Animation/AnimationBinding.h"

namespace kinora
{
namespace
{
const char* const kAttributeNames[kKnownAnimatorAttributeCount] = {
    "MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
    "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w",
};

struct AttributeHashes
{
    uint32_t hashes[kKnownAnimatorAttributeCount];
    AttributeHashes()
    {
        for (int32_t i = 0; i < kKnownAnimatorAttributeCount; ++i)
            hashes[i] = ComputeAnimationPathHash(kAttributeNames[i]);
    }
};
} // namespace

const char* GetAnimatorAttributeName(int32_t index)
{
    return index >= 0 && index < kKnownAnimatorAttributeCount ? kAttributeNames[index] : nullptr;
}

int32_t FindAnimatorAttribute(uint32_t attributeHash)
{
    static const AttributeHashes table;
    for (int32_t i = 0; i < kKnownAnimatorAttributeCount; ++i)
    {
        if (table.hashes[i] == attributeHash)
            return i;
    }
    return -1;
}
} // namespace kinora
