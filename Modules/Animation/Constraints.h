#pragma once
// The transform constraints as far as their job records need them: which
// axes of its channel each one drives (bits 0-2 = X, Y, Z; the parent
// constraint keeps its rotation axes in bits 3-5), whether it is active, and
// its state. Each job-data builder copies the masks into the record's mask
// words: an inactive constraint, or one whose state is not 0, drives all
// three axes.
#include <cstdint>

using ConstraintAxisMask = uint32_t;
inline constexpr ConstraintAxisMask kAllConstraintAxes = 7;

class TransformConstraint
{
public:
    bool IsConstraintActive() const { return m_Active; }
    int32_t GetConstraintState() const { return m_State; }
    void SetConstraintActive(bool active) { m_Active = active; }
    void SetConstraintState(int32_t state) { m_State = state; }

protected:
    ~TransformConstraint() = default;

private:
    bool m_Active = true;
    int32_t m_State = 0;
};

// A constraint that keeps axis flags.
class AxisFlagsConstraint : public TransformConstraint
{
public:
    uint8_t m_AxisFlags = 0;

protected:
    ~AxisFlagsConstraint() = default;
};

class PositionConstraint final : public AxisFlagsConstraint
{
public:
    ConstraintAxisMask GetTranslationAxisMask() const { return m_AxisFlags & 7u; }
};

class RotationConstraint final : public AxisFlagsConstraint
{
public:
    ConstraintAxisMask GetRotationAxisMask() const { return m_AxisFlags & 7u; }
};

class ScaleConstraint final : public AxisFlagsConstraint
{
public:
    ConstraintAxisMask GetScaleAxisMask() const { return m_AxisFlags & 7u; }
};

class ParentConstraint final : public AxisFlagsConstraint
{
public:
    ConstraintAxisMask GetTranslationAxisMask() const { return m_AxisFlags & 7u; }
    ConstraintAxisMask GetRotationAxisMask() const { return (uint32_t(m_AxisFlags) >> 3) & 7u; }
};

class AimConstraint final : public AxisFlagsConstraint
{
public:
    ConstraintAxisMask GetRotationAxisMask() const { return m_AxisFlags & 7u; }
};

// Keeps no axis flags: it always drives every rotation axis.
class LookAtConstraint final : public TransformConstraint
{
};

// The part of a constraint's job record the builders fill here.
struct ConstraintJobData
{
    int32_t m_Kind = 0;
    ConstraintAxisMask m_TranslationMask = 0;
    ConstraintAxisMask m_RotationMask = 0;
    ConstraintAxisMask m_ScaleMask = 0;
};

void BuildConstraintJobData(const PositionConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const RotationConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const ScaleConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const ParentConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const AimConstraint& constraint, ConstraintJobData& job);
void BuildConstraintJobData(const LookAtConstraint& constraint, ConstraintJobData& job);
