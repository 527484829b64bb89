#pragma once
// The transform constraints: behaviours that drive their own game object's
// transform from a weighted list of source transforms. Each class keeps which
// axes of its channel it drives (bits 0-2 = X, Y, Z; the parent constraint
// keeps its rotation axes in bits 3-5), its rest values and offsets. While
// enabled on an active game object a constraint is registered with the
// ConstraintManager, which copies it into a job record once per frame and
// never writes to it.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourListNode.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;

using ConstraintAxisMask = uint32_t;
inline constexpr ConstraintAxisMask kAllConstraintAxes = 7;

// How a constraint applies its settings.
enum ConstraintEvaluationMode : int32_t
{
    kConstraintNormal = 0,
    // Weight 1, no rest values or offsets, every axis.
    kConstraintFullWeight = 2,
    // No rest values, offsets kept, every axis.
    kConstraintKeepOffsets = 3,
};

struct ConstraintSource
{
    PPtr<Transform> sourceTransform;
    float weight = 1.0f;

    static const char* GetTypeString() { return "ConstraintSource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Constraint : public Behaviour
{
public:
    Constraint(MemLabelId label, ObjectCreationMode mode);
    ~Constraint() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void InitializeClass();
    static void CleanupClass();

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    // Whether the constraint takes part in evaluation at all.
    bool IsConstraintActive() const { return m_Active != 0; }
    void SetConstraintActive(bool active) { m_Active = active ? 1 : 0; }
    // When false, offsets count as zero and every axis is driven (a look-at
    // drops its rest rotation too).
    bool AreSettingsApplied() const { return m_SettingsApplied != 0; }
    void SetSettingsApplied(bool applied) { m_SettingsApplied = applied ? 1 : 0; }
    // A ConstraintEvaluationMode; other values drop rest values and offsets.
    int32_t GetEvaluationMode() const { return m_EvaluationMode; }
    void SetEvaluationMode(int32_t mode) { m_EvaluationMode = mode; }
    const dynamic_array<ConstraintSource>& GetSources() const { return m_Sources; }
    dynamic_array<ConstraintSource>& GetSources() { return m_Sources; }
    // The ConstraintManager's gathering pass calls this on each registered constraint.
    void AppendToGather();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;
    void VirtualTransfer(BinaryReadTransfer& transfer) override;
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;
    void VirtualTransfer(SafeBinaryRead& transfer) override;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    BehaviourListNode m_ManagerNode;
    float m_Weight = 1.0f;
    uint8_t m_Active = 1;
    uint8_t m_SettingsApplied = 1;
    int32_t m_EvaluationMode = kConstraintNormal;
    dynamic_array<ConstraintSource> m_Sources;
};

// A constraint that keeps axis flags (a u8, widened when read).
class AxisFlagsConstraint : public Constraint
{
public:
    AxisFlagsConstraint(MemLabelId label, ObjectCreationMode mode, uint8_t defaultFlags)
        : Constraint(label, mode), m_AxisFlags(defaultFlags)
    {
    }

    uint8_t m_AxisFlags;

protected:
    template <class TransferFunction>
    void TransferAxisFlags(TransferFunction& transfer);
};

// Declares the registration and transfer members every concrete constraint has.
#define QUARN_DECLARE_CONSTRAINT_CLASS(Class)                          \
    static const Type* GetClassType();                                 \
    const Type* GetType() const override;                              \
    static void RegisterClass(const char* moduleName);                 \
    template <class TransferFunction>                                  \
    void Transfer(TransferFunction& transfer);                         \
    void VirtualTransfer(BinaryWriteTransfer& transfer) override;      \
    void VirtualTransfer(BinaryReadTransfer& transfer) override;       \
    void VirtualTransfer(PPtrRemapTransfer& transfer) override;        \
    void VirtualTransfer(TypeTreeBuildTransfer& transfer) override;    \
    void VirtualTransfer(SafeBinaryRead& transfer) override;

class PositionConstraint final : public AxisFlagsConstraint
{
public:
    explicit PositionConstraint(MemLabelId label = kMemAnimation, ObjectCreationMode mode = kCreateUnregistered)
        : AxisFlagsConstraint(label, mode, 7)
    {
    }
    QUARN_DECLARE_CONSTRAINT_CLASS(PositionConstraint)

    ConstraintAxisMask GetTranslationAxisMask() const { return m_AxisFlags & 7u; }

    Vector3f m_RestTranslation = Vector3f::zero;
    Vector3f m_OffsetTranslation = Vector3f::zero;
};

class RotationConstraint final : public AxisFlagsConstraint
{
public:
    explicit RotationConstraint(MemLabelId label = kMemAnimation, ObjectCreationMode mode = kCreateUnregistered)
        : AxisFlagsConstraint(label, mode, 7)
    {
    }
    QUARN_DECLARE_CONSTRAINT_CLASS(RotationConstraint)

    ConstraintAxisMask GetRotationAxisMask() const { return m_AxisFlags & 7u; }

    // Degrees.
    Vector3f m_RestEuler = Vector3f::zero;
    Vector3f m_OffsetEuler = Vector3f::zero;
};

class ScaleConstraint final : public AxisFlagsConstraint
{
public:
    explicit ScaleConstraint(MemLabelId label = kMemAnimation, ObjectCreationMode mode = kCreateUnregistered)
        : AxisFlagsConstraint(label, mode, 7)
    {
    }
    QUARN_DECLARE_CONSTRAINT_CLASS(ScaleConstraint)

    ConstraintAxisMask GetScaleAxisMask() const { return m_AxisFlags & 7u; }

    Vector3f m_RestScale = Vector3f::one;
    Vector3f m_OffsetScale = Vector3f::one;
};

class ParentConstraint final : public AxisFlagsConstraint
{
public:
    explicit ParentConstraint(MemLabelId label = kMemAnimation, ObjectCreationMode mode = kCreateUnregistered)
        : AxisFlagsConstraint(label, mode, 0x3F), m_TranslationOffsets(kMemAnimation), m_RotationOffsets(kMemAnimation)
    {
    }
    QUARN_DECLARE_CONSTRAINT_CLASS(ParentConstraint)

    ConstraintAxisMask GetTranslationAxisMask() const { return m_AxisFlags & 7u; }
    ConstraintAxisMask GetRotationAxisMask() const { return (uint32_t(m_AxisFlags) >> 3) & 7u; }

    Vector3f m_RestTranslation = Vector3f::zero;
    Vector3f m_RestEuler = Vector3f::zero;
    // One entry per source, by the source list's index; rotations in degrees.
    dynamic_array<Vector3f> m_TranslationOffsets;
    dynamic_array<Vector3f> m_RotationOffsets;
};

// Where an aim constraint takes the world's up direction from.
enum ConstraintWorldUpKind : int32_t
{
    kWorldUpSceneUp = 0,
    kWorldUpObjectUp = 1,
    kWorldUpObjectRotationUp = 2,
    kWorldUpVector = 3,
    kWorldUpNone = 4,
};

class AimConstraint final : public AxisFlagsConstraint
{
public:
    explicit AimConstraint(MemLabelId label = kMemAnimation, ObjectCreationMode mode = kCreateUnregistered)
        : AxisFlagsConstraint(label, mode, 7)
    {
    }
    QUARN_DECLARE_CONSTRAINT_CLASS(AimConstraint)

    ConstraintAxisMask GetRotationAxisMask() const { return m_AxisFlags & 7u; }

    Vector3f m_RestEuler = Vector3f::zero;
    Vector3f m_OffsetEuler = Vector3f::zero;
    Vector3f m_AimAxis = Vector3f::zAxis;
    Vector3f m_UpAxis = Vector3f::yAxis;
    Vector3f m_WorldUpDirection = Vector3f::yAxis;
    PPtr<Transform> m_WorldUpTarget;
    int32_t m_WorldUpKind = kWorldUpSceneUp;
};

// Keeps no axis flags: it always drives every rotation axis and aims its Z axis.
class LookAtConstraint final : public Constraint
{
public:
    explicit LookAtConstraint(MemLabelId label = kMemAnimation, ObjectCreationMode mode = kCreateUnregistered) : Constraint(label, mode) {}
    QUARN_DECLARE_CONSTRAINT_CLASS(LookAtConstraint)

    Vector3f m_RestEuler = Vector3f::zero;
    Vector3f m_OffsetEuler = Vector3f::zero;
    Vector3f m_UpAxis = Vector3f::yAxis;
    PPtr<Transform> m_WorldUpTarget;
    // 0: the scene's up; 1: towards the world-up target.
    uint8_t m_UseWorldUpTarget = 0;
};

#undef QUARN_DECLARE_CONSTRAINT_CLASS

// One constraint's job record for one frame: everything the evaluation job
// reads, copied from the component and resolved on the main thread.
struct alignas(16) ConstraintJobData
{
    int32_t m_Kind = 0;
    Vector3f m_RestTranslation = Vector3f::zero;
    Vector3f m_RestEuler = Vector3f::zero;
    Vector3f m_RestScale = Vector3f::one;
    Vector3f m_OffsetTranslation = Vector3f::zero;
    Vector3f m_OffsetEuler = Vector3f::zero;
    Vector3f m_OffsetScale = Vector3f::one;
    float m_Weight = 0.0f;
    ConstraintAxisMask m_TranslationMask = 0;
    ConstraintAxisMask m_RotationMask = 0;
    ConstraintAxisMask m_ScaleMask = 0;
    Vector3f m_AimAxis = Vector3f::zero;
    Vector3f m_UpAxis = Vector3f::zero;
    Vector3f m_WorldUpDirection = Vector3f::zero;
    // A null hierarchy means none.
    TransformAccess m_WorldUpTarget{nullptr, 0};
    int32_t m_WorldUpKind = kWorldUpSceneUp;
    // One per resolved source, in the component's source order.
    dynamic_array<TransformAccess> m_Sources{kMemDynamicArray};
    dynamic_array<float> m_SourceWeights{kMemDynamicArray};
    // Parallel to the sources (read by the parent kind only).
    dynamic_array<Vector3f> m_TranslationOffsets{kMemDynamicArray};
    dynamic_array<Vector3f> m_RotationOffsets{kMemDynamicArray};
    TransformAccess m_Constrained{nullptr, 0};
};

// Its arrays hold no pointer into the record.
template <>
struct IsTriviallyRelocatable<ConstraintJobData> : std::true_type
{
};

// The kind and axis masks of the record: the accessor's mask while the
// constraint is active, applies its settings and is in mode 0, else every axis.
void BuildConstraintJobData(const PositionConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const RotationConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const ScaleConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const ParentConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const AimConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const LookAtConstraint& constraint, ConstraintJobData& job);
