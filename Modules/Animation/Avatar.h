#pragma once
// The Avatar asset: the rig an Animator animates. It keeps its compiled
// constant, whether it is a humanoid and the human description it was
// imported with; Animators that use it are told when it changes.
#include <cstdint>
#include <memory>
#include <vector>
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/DependentList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

namespace kinora
{
struct AvatarConstant;
}

// Which transform plays which body part, and the part's rotation limits (degrees).
struct HumanBone
{
    core::string m_TransformName;
    core::string m_BodyPartName;
    Vector3f m_LimitMin{0.0f, 0.0f, 0.0f};
    Vector3f m_LimitMax{0.0f, 0.0f, 0.0f};
    Vector3f m_LimitCenter{0.0f, 0.0f, 0.0f};
    float m_LimitAxisLength = 0.0f;
    bool m_UseLimits = false;

    static const char* GetTypeString() { return "HumanBone"; }
    static constexpr uint64_t kMinimumSerializedSize = 52;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A transform's reference pose, by name.
struct SkeletonBone
{
    core::string m_TransformName;
    core::string m_ParentTransformName;
    Vector3f m_Position{0.0f, 0.0f, 0.0f};
    Quaternionf m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};

    static const char* GetTypeString() { return "SkeletonBone"; }
    static constexpr uint64_t kMinimumSerializedSize = 48;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The strings point to nothing inside the records.
template <>
struct IsTriviallyRelocatable<HumanBone> : std::true_type
{
};
template <>
struct IsTriviallyRelocatable<SkeletonBone> : std::true_type
{
};

struct HumanDescription
{
    std::vector<HumanBone> m_HumanBones;
    std::vector<SkeletonBone> m_SkeletonBones;
    // Arm twist, forearm twist, upper leg twist, leg twist, arm stretch, leg stretch, feet spacing.
    float m_HumanTuning[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0.0f};
    float m_ExtraScale = 1.0f;
    core::string m_RootMotionBone;
    bool m_TranslationFlag = false;
    bool m_SkeletonHasParents = true;
};

// What the builders read of an avatar.
struct AvatarData
{
    core::string m_Name;
    kinora::AvatarConstant* m_Constant = nullptr;
    bool m_IsHuman = false;
    HumanDescription m_HumanDescription;
};

class Avatar : public NamedObject
{
public:
    Avatar(MemLabelId label, ObjectCreationMode mode);
    ~Avatar() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // Null until a constant is set.
    const kinora::AvatarConstant* GetAvatarConstant() const { return m_Data.m_Constant; }
    bool IsValid() const { return m_Data.m_Constant != nullptr; }
    // A constant whose human has a skeleton with nodes.
    bool IsHuman() const;
    const HumanDescription& GetHumanDescription() const { return m_Data.m_HumanDescription; }
    HumanDescription& GetHumanDescriptionForEditing() { return m_Data.m_HumanDescription; }
    bool IsHumanoidRig() const { return m_Data.m_IsHuman; }
    void SetHumanoidRig(bool human) { m_Data.m_IsHuman = human; }
    // The record the builders read, named after the asset.
    const AvatarData& GetData();

    // The constant's memory: a new constant is built from it.
    RuntimeBaseAllocator& GetAllocator() { return *m_Allocator; }
    // Takes a constant built from GetAllocator (null drops it; the memory of
    // the previous one is kept until the avatar goes) and tells the
    // Animators that use the avatar.
    void SetAvatarConstant(kinora::AvatarConstant* constant);
    // The Animators set up with it; told "OnDidModifyAvatar".
    DependentList& GetDependents() { return m_Dependents; }
    void NotifyModified();
    // The Animators that borrow its constant let go of it first.
    void CleanupBeforeDelete() override;

    DECLARE_OBJECT_TRANSFER();

private:
    AvatarData m_Data;
    std::unique_ptr<kinora::memory::ChainedAllocator> m_Allocator;
    DependentList m_Dependents;
};
