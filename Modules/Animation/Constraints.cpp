#include "Modules/Animation/Constraints.h"

namespace
{
// The accessor's mask while the constraint runs normally, else every axis.
bool UsesAxisFlags(const TransformConstraint& constraint)
{
    return constraint.IsConstraintActive() && constraint.GetConstraintState() == 0;
}
} // namespace

void BuildConstraintJobData(const PositionConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 1;
    job.m_TranslationMask = UsesAxisFlags(constraint) ? constraint.GetTranslationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const RotationConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 2;
    job.m_RotationMask = UsesAxisFlags(constraint) ? constraint.GetRotationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const ScaleConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 3;
    job.m_ScaleMask = UsesAxisFlags(constraint) ? constraint.GetScaleAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const ParentConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 4;
    const bool flags = UsesAxisFlags(constraint);
    job.m_TranslationMask = flags ? constraint.GetTranslationAxisMask() : kAllConstraintAxes;
    job.m_RotationMask = flags ? constraint.GetRotationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const AimConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 6;
    job.m_RotationMask = UsesAxisFlags(constraint) ? constraint.GetRotationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const LookAtConstraint&, ConstraintJobData& job)
{
    job.m_Kind = 6;
    job.m_RotationMask = kAllConstraintAxes;
}
