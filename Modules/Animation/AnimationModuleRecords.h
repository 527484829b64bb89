#pragma once
// Small records the animation module's classes share: an override
// controller's clip pair and a controller parameter as the controller lists it.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"

class AnimationClip;

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    // Two references of 12 bytes each.
    static constexpr uint64_t kMinimumSerializedSize = 24;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t GetOverrideClipID() const;
    // The override when it still resolves, else the original.
    int32_t GetEffectiveClipID() const;
};

struct AnimatorControllerParameter
{
    // An empty name, type 1 (float), every default and the hash zero.
    AnimatorControllerParameter();

    core::string m_Name;
    int32_t m_Type;
    float m_DefaultFloat;
    int32_t m_DefaultInt;
    bool m_DefaultBool;
    int32_t m_NameHash;
};

// The name points to nothing inside the record.
template <>
struct IsTriviallyRelocatable<AnimatorControllerParameter> : std::true_type
{
};
