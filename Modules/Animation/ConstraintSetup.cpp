/*
 * Copies a constraint component into a ConstraintJobData record. SetupConstraint picks the
 * function for the concrete class. That function takes kind and axis masks from
 * BuildConstraintJobData, lets ReadApplied decide which stored values count, and calls SetupCommon
 * to resolve the constrained transform and the sources. Values that do not count are replaced by
 * neutral ones: zero, or one for scale.
 */
#include "Modules/Animation/ConstraintSetup.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// What the evaluation mode and the settings flag leave of the component's values.
struct Applied
{
    bool rest;
    bool offsets;
    bool axes;
    float weight;
};

// Rest values count in normal mode alone. Offsets need normal mode with settings applied, or
// kConstraintKeepOffsets, which ignores the settings flag. With settings off in normal mode, rest
// values thus stay while offsets go. The weight is 1 in kConstraintFullWeight and clamped
// otherwise: 1.5 becomes 1, -0.2 becomes 0.
Applied ReadApplied(const Constraint& constraint)
{
    const int32_t mode = constraint.GetEvaluationMode();
    const bool applied = constraint.AreSettingsApplied();
    const float weight = mode == kConstraintFullWeight ? 1.0f : std::clamp(constraint.GetWeight(), 0.0f, 1.0f);
    return {mode == kConstraintNormal, (applied && mode == kConstraintNormal) || mode == kConstraintKeepOffsets,
            applied && mode == kConstraintNormal, weight};
}

TransformAccess AccessOf(Transform* transform)
{
    return transform ? transform->GetTransformAccess() : TransformAccess{nullptr, 0};
}

// The constrained transform and the sources that resolve, with their weights.
void SetupCommon(const Constraint& constraint, ConstraintJobData& job)
{
    GameObject* gameObject = constraint.GetGameObjectPtr();
    job.m_Constrained =
        AccessOf(gameObject ? static_cast<Transform*>(gameObject->QueryComponentByType(Transform::GetClassType())) : nullptr);
    const dynamic_array<ConstraintSource>& sources = constraint.GetSources();
    job.m_Sources.reserve(sources.size());
    job.m_SourceWeights.reserve(sources.size());
    for (const ConstraintSource& source : sources)
    {
        Transform* transform = source.sourceTransform;
        // An unresolved source is left out together with its weight, so the two arrays stay
        // parallel but may be shorter than the component's list.
        if (!transform)
            continue;
        job.m_Sources.push_back(transform->GetTransformAccess());
        job.m_SourceWeights.push_back(source.weight);
    }
    // Sized to the resolved sources and zeroed. SetupParentConstraint overwrites entries
    // afterwards, so it has to call this function first.
    job.m_TranslationOffsets.resize_filled(job.m_Sources.size(), Vector3f::zero);
    job.m_RotationOffsets.resize_filled(job.m_Sources.size(), Vector3f::zero);
}
} // namespace

ConstraintJobData SetupPositionConstraint(const PositionConstraint& constraint)
{
    // The record starts from its defaults, so the channels a position constraint does not drive
    // keep a mask of 0.
    ConstraintJobData job;
    BuildConstraintJobData(constraint, job);
    const Applied applied = ReadApplied(constraint);
    job.m_Weight = applied.weight;
    job.m_RestTranslation = applied.rest ? constraint.m_RestTranslation : Vector3f::zero;
    job.m_OffsetTranslation = applied.offsets ? constraint.m_OffsetTranslation : Vector3f::zero;
    SetupCommon(constraint, job);
    return job;
}

ConstraintJobData SetupRotationConstraint(const RotationConstraint& constraint)
{
    ConstraintJobData job;
    BuildConstraintJobData(constraint, job);
    const Applied applied = ReadApplied(constraint);
    job.m_Weight = applied.weight;
    job.m_RestEuler = applied.rest ? constraint.m_RestEuler : Vector3f::zero;
    job.m_OffsetEuler = applied.offsets ? constraint.m_OffsetEuler : Vector3f::zero;
    SetupCommon(constraint, job);
    return job;
}

ConstraintJobData SetupScaleConstraint(const ScaleConstraint& constraint)
{
    ConstraintJobData job;
    BuildConstraintJobData(constraint, job);
    const Applied applied = ReadApplied(constraint);
    job.m_Weight = applied.weight;
    job.m_RestScale = applied.rest ? constraint.m_RestScale : Vector3f::one;
    job.m_OffsetScale = applied.offsets ? constraint.m_OffsetScale : Vector3f::one;
    SetupCommon(constraint, job);
    return job;
}

ConstraintJobData SetupParentConstraint(const ParentConstraint& constraint)
{
    ConstraintJobData job;
    BuildConstraintJobData(constraint, job);
    const Applied applied = ReadApplied(constraint);
    job.m_Weight = applied.weight;
    job.m_RestTranslation = applied.rest ? constraint.m_RestTranslation : Vector3f::zero;
    job.m_RestEuler = applied.rest ? constraint.m_RestEuler : Vector3f::zero;
    SetupCommon(constraint, job);
    // The job pairs the j-th gathered source with the j-th offset: each
    // gathered source takes its own entry's offsets, a missing entry is zero.
    const dynamic_array<ConstraintSource>& sources = constraint.GetSources();
    // Counts resolved sources, while i counts the component's entries. If sources 0 and 2 resolve
    // and 1 does not, offsets 0 and 2 land in slots 0 and 1.
    uint64_t gathered = 0;
    for (uint64_t i = 0; i < sources.size(); ++i)
    {
        // This has to be the same test as in SetupCommon, or the slots would drift away from
        // m_Sources or run past the end of the offset arrays.
        if (!static_cast<Transform*>(sources[i].sourceTransform))
            continue;
        if (i < constraint.m_TranslationOffsets.size())
            job.m_TranslationOffsets[gathered] = constraint.m_TranslationOffsets[i];
        if (i < constraint.m_RotationOffsets.size())
            job.m_RotationOffsets[gathered] = constraint.m_RotationOffsets[i];
        ++gathered;
    }
    return job;
}

ConstraintJobData SetupAimConstraint(const AimConstraint& constraint)
{
    ConstraintJobData job;
    BuildConstraintJobData(constraint, job);
    const Applied applied = ReadApplied(constraint);
    job.m_Weight = applied.weight;
    job.m_RestEuler = applied.rest ? constraint.m_RestEuler : Vector3f::zero;
    job.m_OffsetEuler = applied.offsets ? constraint.m_OffsetEuler : Vector3f::zero;
    job.m_AimAxis = constraint.m_AimAxis;
    job.m_UpAxis = constraint.m_UpAxis;
    job.m_WorldUpDirection = constraint.m_WorldUpDirection;
    job.m_WorldUpKind = constraint.m_WorldUpKind;
    SetupCommon(constraint, job);
    job.m_WorldUpTarget = AccessOf(constraint.m_WorldUpTarget);
    return job;
}

ConstraintJobData SetupLookAtConstraint(const LookAtConstraint& constraint)
{
    ConstraintJobData job;
    BuildConstraintJobData(constraint, job);
    // Supplies just the rest and offset switches here. Its weight is not used, so
    // kConstraintFullWeight does not raise a look-at's weight to 1.
    const Applied applied = ReadApplied(constraint);
    // A look-at's weight is used as stored.
    job.m_Weight = constraint.GetWeight();
    // Unlike in the other classes, turning the settings off drops the rest rotation too, even in
    // normal mode.
    job.m_RestEuler = applied.rest && constraint.AreSettingsApplied() ? constraint.m_RestEuler : Vector3f::zero;
    job.m_OffsetEuler = applied.offsets ? constraint.m_OffsetEuler : Vector3f::zero;
    job.m_AimAxis = Vector3f::zAxis;
    job.m_UpAxis = constraint.m_UpAxis;
    // The flag maps onto two of the aim constraint's up kinds. Neither is kWorldUpVector, so
    // m_WorldUpDirection is left at its default.
    job.m_WorldUpKind = constraint.m_UseWorldUpTarget ? kWorldUpObjectUp : kWorldUpSceneUp;
    SetupCommon(constraint, job);
    job.m_WorldUpTarget = AccessOf(constraint.m_WorldUpTarget);
    return job;
}

// A match replaces the whole record, so nothing from an earlier use remains. When no class
// matches, out is left untouched and the caller has to skip it.
bool SetupConstraint(const Constraint& constraint, ConstraintJobData& out)
{
    if (constraint.Is<PositionConstraint>())
        out = SetupPositionConstraint(static_cast<const PositionConstraint&>(constraint));
    else if (constraint.Is<RotationConstraint>())
        out = SetupRotationConstraint(static_cast<const RotationConstraint&>(constraint));
    else if (constraint.Is<ScaleConstraint>())
        out = SetupScaleConstraint(static_cast<const ScaleConstraint&>(constraint));
    else if (constraint.Is<AimConstraint>())
        out = SetupAimConstraint(static_cast<const AimConstraint&>(constraint));
    else if (constraint.Is<ParentConstraint>())
        out = SetupParentConstraint(static_cast<const ParentConstraint&>(constraint));
    else if (constraint.Is<LookAtConstraint>())
        out = SetupLookAtConstraint(static_cast<const LookAtConstraint&>(constraint));
    else
        return false;
    return true;
}
