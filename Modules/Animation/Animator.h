#pragma once
// The component that plays a state machine on its object. Until controllers
// and avatars are in the build it answers from what it is given: the
// parameters declared on it (each by the CRC-32 of its name), fixed state and
// transition records, and an avatar skeleton given as a table of bone name
// hashes. An id that no parameter declares is taken as a trigger, so the
// triggers scripts set are kept (as they would be until a transition
// consumed them).
#include <cstdint>
#include "Modules/Animation/AnimatorParameterTypes.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct SkinPoseJobInput;

// One parameter declared on an animator, with its value.
struct AnimatorParameter
{
    core::string name;
    int32_t nameHash = 0;
    int32_t type = kAnimatorParameterFloat;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    bool boolValue = false;
    bool controlledByCurve = false;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

// The name points to nothing inside the record.
template <>
struct IsTriviallyRelocatable<AnimatorParameter> : std::true_type
{
};

class AnimationPlayableOutput;

class Animator : public Behaviour
{
public:
    using Parameter = AnimatorParameter;

    Animator(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    // The standard CRC-32 of the UTF-8 bytes, as a signed value.
    static int32_t StringToHash(const char* text, uint64_t length);
    static int32_t StringToHash(const core::string& name) { return StringToHash(name.c_str(), name.size()); }

    // Declares a parameter (its value starts at the default).
    void AddParameter(const core::string& name, int32_t type, float defaultFloat = 0.0f, int32_t defaultInt = 0, bool defaultBool = false);
    const dynamic_array<Parameter>& GetParameters() const { return m_Parameters; }
    // A curve of the controller drives it; setters then fail.
    void SetParameterControlledByCurve(int32_t id, bool controlled);

    AnimatorParameterStatus SetFloat(int32_t id, float value);
    AnimatorParameterStatus GetFloat(int32_t id, float& value) const;
    AnimatorParameterStatus SetBool(int32_t id, bool value);
    AnimatorParameterStatus GetBool(int32_t id, bool& value) const;
    AnimatorParameterStatus SetInteger(int32_t id, int32_t value);
    AnimatorParameterStatus GetInteger(int32_t id, int32_t& value) const;
    AnimatorParameterStatus SetTrigger(int32_t id);
    AnimatorParameterStatus ResetTrigger(int32_t id);
    void SetTrigger(const core::string& name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(const core::string& name) { ResetTrigger(StringToHash(name)); }
    bool IsTriggerSet(int32_t id) const;
    bool IsTriggerSet(const core::string& name) const { return IsTriggerSet(StringToHash(name)); }
    // How many times a trigger was set, over all ids.
    int32_t GetTriggerSetCount() const { return m_TriggerSetCount; }

    // Layer 0 and 1 of a controller that plays nothing: zero records.
    void GetAnimatorStateInfo(int32_t layer, int32_t selector, AnimatorStateInfo& out) const;
    void GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& out) const;
    bool IsInTransition(int32_t layer) const;
    // Plays the state on every controller playable; with none it only
    // remembers the request.
    void Play(int32_t layer, int32_t stateNameHash, float normalizedTime);
    int32_t GetLastPlayedStateHash() const { return m_LastPlayedStateHash; }
    bool HasBoundPlayables() const { return m_HasBoundPlayables; }
    void SetHasBoundPlayables(bool bound) { m_HasBoundPlayables = bound; }

    // 1: the Animator updates with physics.
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    // The animation outputs that target this Animator, in attach order.
    void AddBoundOutput(AnimationPlayableOutput& output);
    void RemoveBoundOutput(AnimationPlayableOutput& output);
    const dynamic_array<AnimationPlayableOutput*>& GetBoundOutputs() const { return m_BoundOutputs; }
    // An output's tree changed: its bindings are redone when a node of the
    // new subtree had its inputs connected since its last snapshot.
    void RefreshBoundOutput(AnimationPlayableOutput& output);
    bool GetBoundOutputsNeedRebind() const { return m_BoundOutputsNeedRebind; }
    void ClearBoundOutputsNeedRebind() { m_BoundOutputsNeedRebind = false; }
    // The outputs that target it let go of it.
    void CleanupBeforeDelete() override;

    // The avatar: an animator with a transform hierarchy animates its bone
    // transforms; an optimized one only has its skeleton.
    bool HasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    // The skeleton's node name hashes and the avatar's name (empty: the
    // avatar does not resolve).
    void SetAvatarSkeleton(const core::string& avatarName, const uint32_t* nodeNameHashes, uint64_t count);
    void ClearAvatarSkeleton();
    // Null without a skeleton.
    const dynamic_array<uint32_t>* GetSkeletonNameHashes() const { return m_HasSkeleton ? &m_SkeletonNameHashes : nullptr; }
    const core::string& GetAvatarName() const { return m_AvatarName; }
    JobFence& GetPendingJobFence() { return m_PendingJobFence; }

    // The skinned-mesh hook: the pose of an optimized hierarchy's skeleton
    // into the job's matrices. No pose is evaluated yet: false.
    static bool SkinningHook(const SkinPoseJobInput& input);

    DECLARE_OBJECT_TRANSFER();

protected:
    // Nothing plays yet, so there is no manager to join.
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    Parameter* FindParameter(int32_t id);
    const Parameter* FindParameter(int32_t id) const;
    // The declared parameter of that type to write; the status otherwise.
    AnimatorParameterStatus Writable(int32_t id, int32_t type, Parameter*& out);
    template <class T>
    AnimatorParameterStatus SetValue(int32_t id, int32_t type, T Parameter::*field, T value);
    template <class T>
    AnimatorParameterStatus GetValue(int32_t id, int32_t type, T Parameter::*field, T& value) const;

    dynamic_array<Parameter> m_Parameters;
    dynamic_array<int32_t> m_SetTriggers;
    int32_t m_TriggerSetCount;
    int32_t m_LastPlayedStateHash;
    bool m_HasBoundPlayables;
    bool m_HasTransformHierarchy;
    bool m_HasSkeleton;
    dynamic_array<uint32_t> m_SkeletonNameHashes;
    core::string m_AvatarName;
    JobFence m_PendingJobFence;
    int32_t m_UpdateMode = 0;
    dynamic_array<AnimationPlayableOutput*> m_BoundOutputs{kMemAnimation};
    bool m_BoundOutputsNeedRebind = false;
};
