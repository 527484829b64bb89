#pragma once
// The asset that holds animation curves: rotation, Euler, position and scale
// curves of transforms addressed by their path below the animated object,
// float curves of any animatable property, object-reference curves, and the
// clip's events. The legacy Animation component samples the curves directly
// (clips marked legacy); the Animator samples the compiled clip, which is
// stored with the asset or built from the curves at run time.
//
// Main thread only; the Animator's jobs read the compiled clip while no build runs.
#include <cstdint>
#include <utility>
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/Motion.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class AnimationState;
class Component;
class KavexScript;
struct AnimationClipEventInfo;
namespace kinora
{
struct ClipMuscleConstant;
}

enum AnimationWrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapStopAtEnd = 1,
    kWrapRepeat = 2,
    kWrapMirror = 4,
    kWrapHoldLast = 8,
};

struct Vector3Curve
{
    core::string path{kMemAnimation};
    AnimationCurveVec3 curve{kMemAnimation};

    static const char* GetTypeString() { return "Vector3Curve"; }
    static constexpr uint64_t kMinimumSerializedSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct FloatCurve
{
    AnimationCurve curve{kMemAnimation};
    core::string attribute{kMemAnimation};
    core::string path{kMemAnimation};
    // The animated component's class; null for none.
    const Type* classID = nullptr;
    PPtr<KavexScript> script;

    static const char* GetTypeString() { return "FloatCurve"; }
    static constexpr uint64_t kMinimumSerializedSize = 40;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    static constexpr uint64_t kMinimumSerializedSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PPtrCurve
{
    dynamic_array<PPtrKeyframe> curve{kMemAnimation};
    core::string attribute{kMemAnimation};
    core::string path{kMemAnimation};
    const Type* classID = nullptr;
    PPtr<KavexScript> script;

    static const char* GetTypeString() { return "PPtrCurve"; }
    static constexpr uint64_t kMinimumSerializedSize = 28;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One binding per value of the compiled clip, in value order, and the
// objects its object-reference curves switch between.
struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<Vector3Curve> : std::true_type
{
};
template <>
struct IsTriviallyRelocatable<FloatCurve> : std::true_type
{
};
template <>
struct IsTriviallyRelocatable<PPtrCurve> : std::true_type
{
};

// Settings copied into every compiled clip built at run time. Not stored.
struct AnimationClipSettings
{
    PPtr<AnimationClip> m_ReferencePoseClip;
    float m_ReferencePoseTime = 0.0f;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_HasReferencePose = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
    bool m_Mirror = false;
};

// A node of the list of legacy states that play a clip; the list's head is
// a node without a state.
struct AnimationClipStateNode
{
    AnimationClipStateNode* prev = nullptr;
    AnimationClipStateNode* next = nullptr;
    AnimationState* state = nullptr;
};

// (first key time, last key time); (+infinity, -infinity) without keys.
template <class T>
std::pair<float, float> GetCurveTimeRange(const AnimationCurveTpl<T>& curve)
{
    return curve.GetRange();
}

class AnimationClip final : public Motion
{
public:
    using QuaternionCurves = dynamic_array<QuaternionCurve>;
    using Vector3Curves = dynamic_array<Vector3Curve>;
    using FloatCurves = dynamic_array<FloatCurve>;
    using PPtrCurves = dynamic_array<PPtrCurve>;
    using Events = dynamic_array<AnimationEvent>;
    // Legacy states re-read a clip's range and events through this hook: the
    // clip (null while it is being destroyed) and its list of states.
    using StateRefreshCallback = void (*)(AnimationClip* clip, AnimationClipStateNode* states);

    static constexpr int32_t kSerializedVersion = 6;
    static constexpr uint64_t kClipBlockSize = 4096;
    // Transfer option: compressed clips store no rotation data at all.
    static constexpr uint32_t kSkipCompressedRotationData = 1u << 25;

    AnimationClip(MemLabelId label, ObjectCreationMode mode);
    ~AnimationClip() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void SetStateRefreshCallback(StateRefreshCallback callback);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override {}
    void Reset() override;
    void SetName(const char* name) override;

    float GetClipDuration() const override;
    float GetMeanAngularSpeed() const override;
    Vector3f GetMeanVelocity() const override;
    float GetApparentMotionSpeed() const override;
    bool HasHumanoidCurves() const override;
    bool IsLoopTime() const override;
    dynamic_array<int32_t> CollectReferencedClips() const override;
    bool IsLegacyClip() const override { return m_Legacy; }

    // Tells users and states of a change, after dropping the compiled clip
    // when asked.
    void NotifyModified(bool releaseMuscleClip);
    // Tells listeners the compiled clip goes, then frees it and the binding table.
    void ReleaseMuscleClip();
    // Every curve goes (events stay); then NotifyModified(true).
    void ClearAllCurves();
    // Copies of the curves join the clip; nobody is told (a batch ends with
    // ReleaseMuscleClip and EnsureMuscleClip).
    void AddRotationCurve(const AnimationCurveQuat& curve, const core::string& path);
    void AddPositionCurve(const AnimationCurveVec3& curve, const core::string& path);
    void AddScaleCurve(const AnimationCurveVec3& curve, const core::string& path);
    void AddFloatCurve(const AnimationCurve& curve, const core::string& path, const Type* type, const core::string& attribute,
                       PPtr<KavexScript> script);
    void AddPPtrCurve(const dynamic_array<PPtrKeyframe>& keys, const core::string& path, const Type* type, const core::string& attribute,
                      PPtr<KavexScript> script);

    // Builds the compiled clip when there is none.
    void EnsureMuscleClip();
    void BuildMuscleClip();
    bool HasBuiltMuscleClip() const { return m_MuscleClip && m_MuscleClipSize != 0; }
    const kinora::ClipMuscleConstant* GetMuscleClipIfBuilt() const { return HasBuiltMuscleClip() ? m_MuscleClip : nullptr; }
    // The compiled clip as it is, the empty constant of a clip without curves included.
    const kinora::ClipMuscleConstant* GetMuscleClip() const { return m_MuscleClip; }
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    const AnimationClipBindingConstant& GetBindingConstant() const { return m_ClipBindingConstant; }
    // The settings into the constant: flags and times, then the values the
    // animation runtime computes from the curves.
    void ApplyClipSettings(const AnimationClipSettings& settings, bool humanoid, kinora::ClipMuscleConstant& constant);

    // Cached; unset again by every change.
    std::pair<float, float> GetTimeRange();
    // Fires the events the Animator's window passed, for the target component.
    void FireEventsInWindow(const AnimationClipEventInfo& window, Component& target);

    // Writing a compressed clip: the rotation curves packed, with one warning
    // at most of curves that start before 0 (packed times cannot).
    void BuildCompressedRotationCurves(dynamic_array<CompressedAnimationCurve>& out);
    // Reading one: the rotation curves unpacked from the packed ones.
    void LoadCompressedRotationCurves(const dynamic_array<CompressedAnimationCurve>& packed);

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool IsCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetUseHighQualityCurve(bool highQuality) { m_UseHighQualityCurve = highQuality; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    AnimationClipSettings& GetAnimationClipSettings() { return m_AnimationClipSettings; }
    bool HasGenericRootTransform() const { return m_HasGenericRootTransform; }
    bool HasMotionFloatCurves() const { return m_HasMotionFloatCurves; }

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    // In ascending time order; firing relies on it.
    Events& GetEvents() { return m_Events; }
    AnimationClipStateNode& GetAnimationStates() { return m_AnimationStates; }
    kinora::memory::ChainedAllocator& GetClipAllocator() { return m_ClipAllocator; }

    // The stored fields; the rotation curves of a compressed clip go packed.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

private:
    // False when the packed rotation curves read cannot be unpacked.
    template <class TransferFunction>
    bool TransferRotationCurves(TransferFunction& transfer);
    // A read that failed leaves no half-read curves behind.
    void DropReadData();
    void RefreshStates(AnimationClip* clip);

    kinora::memory::ChainedAllocator m_ClipAllocator;
    AnimationClipStateNode m_AnimationStates;
    float m_SampleRate;
    bool m_Compressed;
    bool m_UseHighQualityCurve;
    int32_t m_WrapMode;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy;
    AnimationClipSettings m_AnimationClipSettings;
    bool m_HasGenericRootTransform;
    bool m_HasMotionFloatCurves;
    kinora::ClipMuscleConstant* m_MuscleClip;
    uint32_t m_MuscleClipSize;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedTimeRange;
    AABB m_Bounds;
};

// Old clips named the root motion of non-humanoid Animator curves "Motion":
// "MotionT.x" .. "MotionQ.w" become "RootT.x" .. "RootQ.w".
void ConvertMotionCurvesToRootCurves(AnimationClip::FloatCurves& curves);
